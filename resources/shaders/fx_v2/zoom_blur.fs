#version 330 core
// Zoom blur of u_blurSize towards u_center (y from the bottom).
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform float u_blurSize;
uniform vec2 u_center;

void main() {
    vec2 p = vec2(v_uv.x, 1.0 - v_uv.y);
    vec2 toCentre = (u_center - p) * u_blurSize;
    vec4 sum = vec4(0.0);
    const int kTaps = 24;
    for (int i = 0; i < kTaps; ++i) {
        vec2 q = p + toCentre * float(i);
        sum += source(vec2(q.x, 1.0 - q.y));
    }
    fragColor = sum / float(kTaps);
}
