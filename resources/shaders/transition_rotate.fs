#version 330 core
// Rotate: the frames turn about u_rotPivot by their angles and scales.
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

// An angular blur: samples spread over blurAngle about the blur centre.
vec4 spun(vec2 p, float scale, float angle, float blurAngle, bool useA) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 6; ++i) {
        float a = angle + blurAngle * (float(i) / 5.0 - 0.5);
        vec2 q = turned(p, scale, a);
        sum += useA ? clipA(q) : clipB(q);
    }
    return sum / 6.0;
}

void main() {
    float t = clamp(u_progress, 0.0, 1.0);
    fragColor = t < 0.5 ? spun(v_uv, u_aScale, u_aAngleRad, u_aBlurAngleRad, true)
                        : spun(v_uv, u_bScale, u_bAngleRad, u_bBlurAngleRad, false);
}
