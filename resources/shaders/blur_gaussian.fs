#version 330 core
// One separable gaussian pass along u_dir, sigma in texels.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform float u_sigmaPx;
uniform vec2 u_dir;
uniform vec2 u_srcSize;
uniform float u_opacity;

void main() {
    vec2 uv = scratchUv(v_uv);
    vec2 stepUv = u_dir / u_srcSize;
    float sigma = max(u_sigmaPx, 0.001);
    int radius = int(min(ceil(3.0 * sigma), 64.0));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        float w = exp(-0.5 * float(i * i) / (sigma * sigma));
        sum += w * texture(tex_rgba, uv + float(i) * stepUv);
        total += w;
    }
    fragColor = sum / total * u_opacity;
}
