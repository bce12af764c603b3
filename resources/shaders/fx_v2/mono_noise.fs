#version 330 core
// Grey noise added per pixel, changing with time.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform float u_time;
uniform vec2 u_resolution;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void main() {
    vec4 c = source(v_uv);
    vec2 p = floor(v_uv * u_resolution) + floor(u_time * 30.0);
    float n = hash(p) - 0.5;
    fragColor = vec4(clamp(c.rgb + n * 0.2 * c.a, 0.0, c.a), c.a);
}
