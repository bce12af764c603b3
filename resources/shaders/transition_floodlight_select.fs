#version 330 core
// Floodlight, step 3: clip A brightened by its blurred highlights as the
// transition peaks.
in vec2 v_uv;
uniform sampler2D u_highlight;
uniform sampler2D tex_aY;
uniform sampler2D tex_aU;
uniform sampler2D tex_aV;
uniform int u_aFlipX;
uniform int u_aFlipY;
uniform float u_selectEase;  // 0 at both ends of the transition, 1 at its peak
uniform vec2 u_texScale;
out vec4 fragColor;

// Video-range BT.709 to RGB.
vec3 yuvToRgb(float y, float u, float v) {
    float l = (y - 16.0 / 255.0) * (255.0 / 219.0);
    float cb = (u - 128.0 / 255.0) * (255.0 / 224.0);
    float cr = (v - 128.0 / 255.0) * (255.0 / 224.0);
    return clamp(vec3(l + 1.5748 * cr, l - 0.1873 * cb - 0.4681 * cr, l + 1.8556 * cb), 0.0, 1.0);
}

vec2 flipped(vec2 p, int fx, int fy) { return vec2(fx != 0 ? 1.0 - p.x : p.x, fy != 0 ? 1.0 - p.y : p.y); }

void main() {
    vec2 q = flipped(v_uv, u_aFlipX, u_aFlipY);
    vec3 a = yuvToRgb(texture(tex_aY, q).r, texture(tex_aU, q).r, texture(tex_aV, q).r);
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    vec3 glow = texture(u_highlight, vec2(v_uv.x, 1.0 - v_uv.y) * scale).rgb;
    fragColor = vec4(min(a + glow * 2.0 * u_selectEase, vec3(1.0)), 1.0);
}
