#version 330 core
// Scan-line jitter: rows (or columns) whose noise exceeds the threshold shift sideways.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform int u_directionType;
uniform float u_intensity;
uniform float u_threshold;

float hash(float n) { return fract(sin(n) * 43758.5453); }

void main() {
    float line = u_directionType == 0 ? floor(v_uv.y * 360.0) : floor(v_uv.x * 360.0);
    float n = hash(line) * 2.0 - 1.0;
    float shift = abs(n) > u_threshold ? n * u_intensity : 0.0;
    vec2 uv = u_directionType == 0 ? vec2(fract(v_uv.x + shift), v_uv.y) : vec2(v_uv.x, fract(v_uv.y + shift));
    fragColor = source(uv);
}
