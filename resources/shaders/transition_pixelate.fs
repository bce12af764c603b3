#version 330 core
// Pixelate: blocks grow to u_blockMax pixels at the middle while A turns into B.
in vec2 v_uv;
uniform sampler2D tex_aY;
uniform sampler2D tex_aU;
uniform sampler2D tex_aV;
uniform sampler2D tex_bY;
uniform sampler2D tex_bU;
uniform sampler2D tex_bV;
uniform float u_progress;
uniform int u_aFlipX;
uniform int u_aFlipY;
uniform int u_bFlipX;
uniform int u_bFlipY;
out vec4 fragColor;

// Video-range BT.709 to RGB.
vec3 yuvToRgb(float y, float u, float v) {
    float l = (y - 16.0 / 255.0) * (255.0 / 219.0);
    float cb = (u - 128.0 / 255.0) * (255.0 / 224.0);
    float cr = (v - 128.0 / 255.0) * (255.0 / 224.0);
    return clamp(vec3(l + 1.5748 * cr, l - 0.1873 * cb - 0.4681 * cr, l + 1.8556 * cb), 0.0, 1.0);
}

uniform float u_aRotRad;
uniform float u_bRotRad;
// p turned by the clip's own rotation about the picture centre.
vec2 rotatedAbout(vec2 p, float r) {
    vec2 d = p - vec2(0.5);
    float c = cos(r);
    float s = sin(r);
    return vec2(c * d.x + s * d.y, -s * d.x + c * d.y) + vec2(0.5);
}
vec2 flipped(vec2 p, int fx, int fy) { return vec2(fx != 0 ? 1.0 - p.x : p.x, fy != 0 ? 1.0 - p.y : p.y); }
float inside01(vec2 p) { vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0)); return s.x * s.y; }
// Clip A and clip B at a position 0..1 with y down; opaque inside, clear outside.
vec4 clipA(vec2 p) {
    vec2 q = flipped(rotatedAbout(p, u_aRotRad), u_aFlipX, u_aFlipY);
    return vec4(yuvToRgb(texture(tex_aY, q).r, texture(tex_aU, q).r, texture(tex_aV, q).r), 1.0) * inside01(p);
}
vec4 clipB(vec2 p) {
    vec2 q = flipped(rotatedAbout(p, u_bRotRad), u_bFlipX, u_bFlipY);
    return vec4(yuvToRgb(texture(tex_bY, q).r, texture(tex_bU, q).r, texture(tex_bV, q).r), 1.0) * inside01(p);
}
uniform float u_blockMax;

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    vec2 size = vec2(textureSize(tex_aY, 0));
    float block = max(1.0, u_blockMax * (1.0 - abs(2.0 * t - 1.0)));
    vec2 p = min((floor(v_uv * size / block) + 0.5) * block / size, vec2(1.0));
    fragColor = t < 0.5 ? clipA(p) : clipB(p);
}
