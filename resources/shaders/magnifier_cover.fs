#version 330 core
// Magnifier cover picture (straight RGBA from SVG) over the region, premultiplied.
in vec2 v_uv;
uniform sampler2D u_coverTex;
uniform float u_opacity;
out vec4 fragColor;

void main() {
    vec4 c = texture(u_coverTex, v_uv);
    float a = c.a * u_opacity;
    fragColor = vec4(c.rgb * a, a);
}
