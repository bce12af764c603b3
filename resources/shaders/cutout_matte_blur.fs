#version 330 core
// Feathers the matte: a separable box blur of u_radius texels along u_dir.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_matte;
uniform float u_radius;
uniform vec2 u_dir;
uniform vec2 u_texelStep;

void main() {
    vec2 uv = scratchUv(v_uv);
    int radius = int(clamp(u_radius, 0.0, 64.0));
    float sum = 0.0;
    for (int i = -radius; i <= radius; ++i) sum += texture(tex_matte, uv + float(i) * u_dir * u_texelStep).r;
    float m = sum / float(2 * radius + 1);
    fragColor = vec4(m, m, m, 1.0);
}
