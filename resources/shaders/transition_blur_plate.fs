#version 330 core
// Blur: both plates blur towards the middle while A fades into B.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform sampler2D u_planeB;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
vec4 plateB(vec2 p) { return texture(u_planeB, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform float u_blurStrength;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    float r = u_blurStrength * (1.0 - abs(2.0 * t - 1.0));
    vec4 a = vec4(0.0);
    vec4 b = vec4(0.0);
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec2 o = vec2(x, y) * r * 0.5;
            a += plateA(v_uv + o);
            b += plateB(v_uv + o);
        }
    }
    fragColor = mix(a, b, t) / 25.0;
}
