#version 330 core
// Overlay transition on one plate: a flash through black, white, a light or a blink.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform int u_variant;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    float k = 1.0 - abs(2.0 * t - 1.0);
    vec4 a = plateA(v_uv);
    if (u_variant == 0) fragColor = a * (1.0 - k);
    else if (u_variant == 1) fragColor = mix(a, vec4(1.0), k);
    else if (u_variant == 2) fragColor = vec4(min(a.rgb + k * 0.8 * a.a, vec3(1.0)), a.a);
    else fragColor = a * step(0.5, fract(t * 4.0));
}
