#version 330 core
// Cutout outline: a band of u_sizePx pixels at u_distancePx outside the matte edge, from the distance field.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_matte;
uniform sampler2D tex_sdf;
uniform float u_sizePx;
uniform float u_distancePx;
uniform vec4 u_strokeRgba;
uniform int u_usesSdf;
uniform vec2 u_sdfUvScale;
uniform float u_opacity;

void main() {
    vec2 uv = scratchUv(v_uv);
    float outside;
    if (u_usesSdf != 0) {
        outside = texture(tex_sdf, uv * (u_sdfUvScale == vec2(0.0) ? vec2(1.0) : u_sdfUvScale)).r;
    } else {
        outside = (1.0 - texture(tex_matte, uv).r) * u_sizePx;
    }
    float band = step(u_distancePx, outside) * step(outside, u_distancePx + u_sizePx);
    float a = u_strokeRgba.a * band * u_opacity;
    fragColor = vec4(u_strokeRgba.rgb * a, a);
}
