#version 330 core
// Magnifier outline from the lens's distance texture: a ring of
// u_strokeHalfWidthPx around the edge. The shape fills u_sdfShapeScale of the
// texture at u_sdfShapeOffset; stored distances span +-u_sdfNormalizeRangePx.
in vec2 v_uv;
uniform sampler2D u_sdfTex;
uniform float u_strokeHalfWidthPx;
uniform float u_sdfNormalizeRangePx;
uniform float u_sdfShapeScale;
uniform float u_sdfShapeOffset;
uniform vec4 u_borderColor;
uniform float u_opacity;
out vec4 fragColor;

void main() {
    vec2 t = v_uv * u_sdfShapeScale + u_sdfShapeOffset;
    float d = (texture(u_sdfTex, t).r - 0.5) * 2.0 * u_sdfNormalizeRangePx;
    float ring = 1.0 - smoothstep(u_strokeHalfWidthPx - 1.0, u_strokeHalfWidthPx + 1.0, abs(d));
    float a = u_borderColor.a * ring * u_opacity;
    fragColor = vec4(u_borderColor.rgb * a, a);
}
