#version 330 core
// Mask: the picture times the shape's coverage (alpha of maskShapeTex), optionally inverted.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D inputImageTexture;
uniform sampler2D maskShapeTex;
uniform vec4 u_maskUvFix;
uniform int u_invert;
uniform float u_feather;
uniform float u_opacity;

void main() {
    vec4 src = texture(inputImageTexture, scratchUv(v_uv));
    vec4 fix = u_maskUvFix == vec4(0.0) ? vec4(0.0, 0.0, 1.0, 1.0) : u_maskUvFix;
    vec2 m = (v_uv - fix.xy) / fix.zw;
    float inside = step(0.0, m.x) * step(m.x, 1.0) * step(0.0, m.y) * step(m.y, 1.0);
    float cover = texture(maskShapeTex, vec2(m.x, 1.0 - m.y)).a * inside;
    if (u_invert != 0) cover = 1.0 - cover;
    fragColor = src * cover * u_opacity;
}
