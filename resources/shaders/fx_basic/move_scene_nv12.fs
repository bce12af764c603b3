#version 330 core
// Basic effect picture from an NV12 frame, premultiplied at the opacity.
in vec2 v_picture;
in vec2 v_source;
uniform sampler2D tex_y;
uniform sampler2D tex_uv;
uniform float u_opacity;
out vec4 fragColor;

// 1 inside the picture and inside the source, 0 elsewhere.
float inside01(vec2 p) {
    vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0));
    return s.x * s.y;
}

// Video-range BT.709 to RGB.
vec3 yuvToRgb(float y, float u, float v) {
    float l = (y - 16.0 / 255.0) * (255.0 / 219.0);
    float cb = (u - 128.0 / 255.0) * (255.0 / 224.0);
    float cr = (v - 128.0 / 255.0) * (255.0 / 224.0);
    return clamp(vec3(l + 1.5748 * cr, l - 0.1873 * cb - 0.4681 * cr, l + 1.8556 * cb), 0.0, 1.0);
}

void main() {
    float a = u_opacity * inside01(v_picture) * inside01(v_source);
    vec2 uv = texture(tex_uv, v_source).rg;
    fragColor = vec4(yuvToRgb(texture(tex_y, v_source).r, uv.x, uv.y) * a, a);
}
