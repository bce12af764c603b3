#version 330 core
// Cutout outline under the subject. Distance-field styles draw a band of
// u_sizePx pixels starting u_distancePx outside the matte edge (tex_sdf holds
// the distance outside in pixels); style 5 draws the matte shifted by
// u_offsetUv in the stroke colour. Output is premultiplied.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

uniform sampler2D tex_matte;
uniform sampler2D tex_sdf;
uniform vec2 u_sdfUvScale;
uniform vec4 u_strokeRgba;
uniform vec2 u_offsetUv;
uniform int u_style;
uniform int u_usesSdf;
uniform float u_sizePx;
uniform float u_distancePx;
uniform float u_opacity;

void main() {
    vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y);
    float cover;
    if (u_usesSdf != 0) {
        float outside = texture(tex_sdf, uv * u_sdfUvScale).r;
        float start = u_distancePx;
        float end = u_distancePx + max(u_sizePx, 0.0);
        // Soft by half a pixel on both sides of the band.
        cover = clamp(outside - start + 0.5, 0.0, 1.0) * clamp(end - outside + 0.5, 0.0, 1.0);
        if (u_distancePx <= 0.0) cover = clamp(end - outside + 0.5, 0.0, 1.0);
    } else {
        cover = texture(tex_matte, uv * u_texScale - u_offsetUv).r;
    }
    float a = u_strokeRgba.a * cover * u_opacity;
    fragColor = vec4(u_strokeRgba.rgb * a, a);
}
