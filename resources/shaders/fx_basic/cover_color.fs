#version 330 core
// Flash: mixes the picture towards the cover colour u_cover (rgb, strength in a).
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform vec4 u_cover;
uniform float u_opacity;

void main() {
    vec4 src = texture(tex_rgba, scratchUv(v_uv));
    vec3 c = mix(src.rgb, u_cover.rgb * src.a, clamp(u_cover.a, 0.0, 1.0));
    fragColor = vec4(c, src.a) * u_opacity;
}
