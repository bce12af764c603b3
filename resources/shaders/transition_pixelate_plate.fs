#version 330 core
// Pixelate: blocks grow to u_blockMax pixels at the middle while A turns into B.
in vec2 v_uv;
uniform sampler2D u_planeA;
uniform sampler2D u_planeB;
uniform float u_progress;
out vec4 fragColor;

// Plates were rendered by GL: rows run bottom-up. p is 0..1 with y down.
vec4 plateA(vec2 p) { return texture(u_planeA, vec2(p.x, 1.0 - p.y)); }
vec4 plateB(vec2 p) { return texture(u_planeB, vec2(p.x, 1.0 - p.y)); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
uniform float u_blockMax;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    vec2 size = vec2(textureSize(u_planeA, 0));
    float block = max(1.0, u_blockMax * (1.0 - abs(2.0 * t - 1.0)));
    vec2 p = (floor(v_uv * size / block) + 0.5) * block / size;
    fragColor = t < 0.5 ? plateA(p) : plateB(p);
}
