#version 330 core
// Dissolve between two plates; variant 1 dips through black.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform sampler2D u_planeB;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
vec4 plateB(vec2 p) { return texture(u_planeB, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform int u_variant;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    if (u_variant == 1) {
        fragColor = t < 0.5 ? plateA(v_uv) * (1.0 - 2.0 * t) : plateB(v_uv) * (2.0 * t - 1.0);
    } else {
        fragColor = mix(plateA(v_uv), plateB(v_uv), t);
    }
}
