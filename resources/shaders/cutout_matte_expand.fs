#version 330 core
// Grows (u_dilate 1) or shrinks (0) the matte: one separable max or min pass
// of u_radius texels along u_texelStep.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

uniform sampler2D tex_matte;
uniform int u_radius;
uniform int u_dilate;
uniform vec2 u_texelStep;

void main() {
    vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y) * u_texScale;
    int radius = clamp(u_radius, 0, 32);
    float m = texture(tex_matte, uv).r;
    for (int i = -radius; i <= radius; ++i) {
        float s = texture(tex_matte, uv + float(i) * u_texelStep).r;
        m = u_dilate != 0 ? max(m, s) : min(m, s);
    }
    fragColor = vec4(m, m, m, 1.0);
}
