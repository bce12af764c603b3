#version 330 core
// Rotate: each plate turns about u_rotPivot by its angle and scale.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform sampler2D u_planeB;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
vec4 plateB(vec2 p) { return texture(u_planeB, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform float u_aScale;
uniform float u_aAngleRad;
uniform float u_aBlurAngleRad;
uniform float u_bScale;
uniform float u_bAngleRad;
uniform float u_bBlurAngleRad;
uniform vec2 u_rotPivot;
uniform vec2 u_blurCenter;

vec2 turned(vec2 p, float scale, float angle) {
    vec2 d = (p - u_rotPivot) / max(scale, 1e-4);
    float c = cos(angle);
    float s = sin(angle);
    return vec2(c * d.x + s * d.y, -s * d.x + c * d.y) + u_rotPivot;
}

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    vec4 a = vec4(0.0);
    vec4 b = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        float f = float(i) / 7.0 - 0.5;
        vec2 pa = turned(v_uv, u_aScale, u_aAngleRad + f * u_aBlurAngleRad);
        vec2 pb = turned(v_uv, u_bScale, u_bAngleRad + f * u_bBlurAngleRad);
        a += plateA(pa) * inside01(pa);
        b += plateB(pb) * inside01(pb);
    }
    fragColor = (t < 0.5 ? a : b) / 8.0;
}
