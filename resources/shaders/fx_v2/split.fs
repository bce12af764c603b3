#version 330 core
// Split: repeats the content rectangle u_horizontal x u_vertical times inside itself.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform float u_horizontal;
uniform float u_vertical;
uniform vec4 u_contentRect; // x, y from the bottom, width, height (normalised)

void main() {
    vec2 p = vec2(v_uv.x, 1.0 - v_uv.y);
    vec2 local = (p - u_contentRect.xy) / max(u_contentRect.zw, vec2(1e-6));
    vec2 tiled = fract(local * max(vec2(u_horizontal, u_vertical), vec2(1.0)));
    vec2 q = u_contentRect.xy + tiled * u_contentRect.zw;
    fragColor = source(vec2(q.x, 1.0 - q.y));
}
