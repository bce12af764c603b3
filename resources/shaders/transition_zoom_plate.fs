#version 330 core
// Zoom: A scales by u_aScale, B by u_bScale about the centre, with a radial blur step.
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
uniform float u_bScale;
uniform float u_aBlurStep;
uniform float u_bBlurStep;
uniform float u_aRotRadFx;
uniform float u_bRotRadFx;
uniform float u_aSlabbyRad;
uniform float u_bSlabbyRad;
uniform vec2 u_aSoulShift;
uniform vec2 u_bSoulShift;
uniform float u_slabbyRadiusUV;

vec2 zoomed(vec2 p, float scale, float rot) {
    vec2 d = (p - 0.5) / max(scale, 1e-4);
    float c = cos(rot);
    float s = sin(rot);
    return vec2(c * d.x + s * d.y, -s * d.x + c * d.y) + 0.5;
}

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    vec4 a = vec4(0.0);
    vec4 b = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        float f = float(i) / 8.0;
        vec2 pa = zoomed(v_uv, u_aScale * (1.0 + f * u_aBlurStep), u_aRotRadFx) + u_aSoulShift;
        vec2 pb = zoomed(v_uv, u_bScale * (1.0 + f * u_bBlurStep), u_bRotRadFx) + u_bSoulShift;
        a += plateA(pa) * inside01(pa);
        b += plateB(pb) * inside01(pb);
    }
    fragColor = (t < 0.5 ? a : b) / 8.0;
}
