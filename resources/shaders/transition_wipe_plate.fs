#version 330 core
// Wipe: B uncovers A along u_direction with a soft edge, or as a curtain.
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
uniform float u_softness;
uniform int u_curtainMode;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    float s = max(u_softness, 1e-4);
    float x;
    if (u_curtainMode == 1) x = abs(v_uv.x - 0.5) * 2.0;
    else if (u_curtainMode == 2) x = abs(v_uv.y - 0.5) * 2.0;
    else {
        vec2 d = length(u_direction) > 0.0 ? normalize(u_direction) : vec2(1.0, 0.0);
        vec2 p = vec2(v_uv.x, 1.0 - v_uv.y);
        float lo = min(0.0, d.x) + min(0.0, d.y);
        float hi = max(0.0, d.x) + max(0.0, d.y);
        x = (dot(p, d) - lo) / max(hi - lo, 1e-6);
    }
    float edge = t * (1.0 + s);
    float b = 1.0 - smoothstep(edge - s, edge, x);
    fragColor = mix(plateA(v_uv), plateB(v_uv), b);
}
