#version 330 core
// Slide: B slides in along u_direction (y up) over A, or pushes A out.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform sampler2D u_planeB;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
vec4 plateB(vec2 p) { return texture(u_planeB, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform vec2 u_direction;
uniform int u_pushMode;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    vec2 d = vec2(u_direction.x, -u_direction.y);
    vec2 pb = v_uv + d * (1.0 - t);
    vec2 pa = u_pushMode != 0 ? v_uv - d * t : v_uv;
    vec4 a = plateA(pa) * inside01(pa);
    vec4 b = plateB(pb) * inside01(pb);
    fragColor = b + a * (1.0 - b.a);
}
