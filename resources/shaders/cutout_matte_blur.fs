#version 330 core
// Feathers the matte: one separable box pass of u_radius texels along u_texelStep.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

uniform sampler2D tex_matte;
uniform int u_radius;
uniform vec2 u_texelStep;

void main() {
    vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y) * u_texScale;
    int radius = clamp(u_radius, 0, 32);
    float sum = 0.0;
    for (int i = -radius; i <= radius; ++i) sum += texture(tex_matte, uv + float(i) * u_texelStep).r;
    float m = sum / float(2 * radius + 1);
    fragColor = vec4(m, m, m, 1.0);
}
