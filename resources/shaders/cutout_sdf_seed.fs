#version 330 core
// Distance field seed: texels inside the matte store their own position (in
// field texels); the others store "none" (-1).
in vec2 v_uv;
out vec4 fragColor;

uniform sampler2D u_matte;
uniform vec2 u_sdfSize;
uniform vec2 u_matteUvScale;

void main() {
    vec2 uv = gl_FragCoord.xy / u_sdfSize * u_matteUvScale;
    float m = texture(u_matte, uv).r;
    fragColor = m >= 0.5 ? vec4(gl_FragCoord.xy, 0.0, 1.0) : vec4(-1.0, -1.0, 0.0, 1.0);
}
