#version 330 core
// Transform: scales about the anchor, translates, and fades by the opacity.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform vec2 u_scale;
uniform vec2 u_anchor;      // y from the bottom
uniform vec2 u_translation; // y up
uniform float u_opacity;

void main() {
    vec2 p = vec2(v_uv.x, 1.0 - v_uv.y);
    vec2 q = (p - u_anchor - u_translation) / max(abs(u_scale), vec2(1e-6)) * sign(u_scale) + u_anchor;
    float inside = step(0.0, q.x) * step(q.x, 1.0) * step(0.0, q.y) * step(q.y, 1.0);
    fragColor = source(vec2(q.x, 1.0 - q.y)) * inside * u_opacity;
}
