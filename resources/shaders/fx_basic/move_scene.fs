#version 330 core
// Basic effect picture: a planar frame placed by the effect, with an optional
// alpha plane on unit 3, premultiplied at the opacity.
in vec2 v_picture;
in vec2 v_source;
uniform sampler2D tex_y;
uniform sampler2D tex_u;
uniform sampler2D tex_v;
uniform sampler2D tex_a;
uniform int u_hasAlpha;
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
    if (u_hasAlpha != 0) a *= texture(tex_a, v_source).r;
    vec3 rgb = yuvToRgb(texture(tex_y, v_source).r, texture(tex_u, v_source).r, texture(tex_v, v_source).r);
    fragColor = vec4(rgb * a, a);
}
