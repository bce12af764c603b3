#version 330 core
// Mosaic of the captured backdrop: square (style 0), triangle (1) or
// hexagon (2) cells of u_cellPx pixels, through an optional mask.
in vec2 v_uv;
uniform sampler2D u_backdrop;
uniform sampler2D u_maskTex;
uniform int u_useMaskTex;
uniform int u_style;
uniform float u_cellPx;
uniform vec2 u_dstSizePx;
uniform vec2 u_texScale;
uniform float u_opacity;
out vec4 fragColor;

vec2 cellCentre(vec2 px, float cell) {
    if (u_style == 2) {
        vec2 r = vec2(1.0, 1.7320508) * cell;
        vec2 a = mod(px, r) - r * 0.5;
        vec2 b = mod(px - r * 0.5, r) - r * 0.5;
        return dot(a, a) < dot(b, b) ? px - a : px - b;
    }
    vec2 c = (floor(px / cell) + 0.5) * cell;
    if (u_style == 1) {
        vec2 f = fract(px / cell);
        c += (f.x > f.y ? vec2(0.25, -0.25) : vec2(-0.25, 0.25)) * cell;
    }
    return c;
}

void main() {
    vec2 px = v_uv * u_dstSizePx;
    vec2 c = cellCentre(px, max(u_cellPx, 1.0)) / max(u_dstSizePx, vec2(1.0));
    vec4 colour = texture(u_backdrop, vec2(c.x, 1.0 - c.y) * u_texScale);
    float m = u_useMaskTex != 0 ? texture(u_maskTex, v_uv).a : 1.0;
    fragColor = colour * m * u_opacity;
}
