#version 330 core
// Floodlight, step 3: clip A brightened by its blurred highlights as the
// transition peaks.
in vec2 v_uv;
uniform sampler2D u_highlight;
uniform sampler2D tex_aY;
uniform sampler2D tex_aU;
uniform sampler2D tex_aV;
uniform float u_progress;
uniform float u_selectEase;
uniform vec2 u_texScale;
out vec4 fragColor;

// Video-range BT.709 to RGB.
vec3 yuvToRgb(float y, float u, float v) {
    float l = (y - 16.0 / 255.0) * (255.0 / 219.0);
    float cb = (u - 128.0 / 255.0) * (255.0 / 224.0);
    float cr = (v - 128.0 / 255.0) * (255.0 / 224.0);
    return clamp(vec3(l + 1.5748 * cr, l - 0.1873 * cb - 0.4681 * cr, l + 1.8556 * cb), 0.0, 1.0);
}

void main() {
    vec3 a = yuvToRgb(texture(tex_aY, v_uv).r, texture(tex_aU, v_uv).r, texture(tex_aV, v_uv).r);
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    vec3 glow = texture(u_highlight, vec2(v_uv.x, 1.0 - v_uv.y) * scale).rgb;
    float k = (1.0 - abs(2.0 * clamp(u_progress, 0.0, 1.0) - 1.0)) * max(u_selectEase, 1.0);
    fragColor = vec4(min(a + glow * k, vec3(1.0)), 1.0);
}
