#version 330 core
// Directional (motion) blur: a box average of u_blurSize texels along u_dir.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform float u_blurSize;
uniform vec2 u_dir;
uniform vec2 u_srcSize;
uniform float u_opacity;

void main() {
    vec2 uv = scratchUv(v_uv);
    vec2 stepUv = u_dir / u_srcSize;
    int radius = int(clamp(u_blurSize * 0.5, 0.0, 64.0));
    vec4 sum = vec4(0.0);
    for (int i = -radius; i <= radius; ++i) sum += texture(tex_rgba, uv + float(i) * stepUv);
    fragColor = sum / float(2 * radius + 1) * u_opacity;
}
