#version 330 core
// Shake: the picture offset by u_shakeOffset (canvas fractions), bars left transparent.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform vec2 u_shakeOffset;

void main() {
    vec2 q = v_uv - vec2(u_shakeOffset.x, -u_shakeOffset.y);
    float inside = step(0.0, q.x) * step(q.x, 1.0) * step(0.0, q.y) * step(q.y, 1.0);
    fragColor = source(q) * inside;
}
