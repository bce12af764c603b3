#version 330 core
// Shake: the visible plate shifted by u_translateUV with a motion blur along u_motionBlurOffsetUV.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform sampler2D u_planeB;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
vec4 plateB(vec2 p) { return texture(u_planeB, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform vec2 u_translateUV;
uniform vec2 u_motionBlurOffsetUV;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        vec2 p = v_uv - u_translateUV + u_motionBlurOffsetUV * (float(i) / 7.0 - 0.5);
        sum += (t < 0.5 ? plateA(p) : plateB(p)) * inside01(p);
    }
    fragColor = sum / 8.0;
}
