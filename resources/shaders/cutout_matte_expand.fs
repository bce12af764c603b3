#version 330 core
// Grows (u_dilate > 0) or shrinks the matte by a max/min over a disc of u_radius texels.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_matte;
uniform float u_radius;
uniform float u_dilate;
uniform vec2 u_texelStep;

void main() {
    vec2 uv = scratchUv(v_uv);
    int radius = int(clamp(u_radius, 0.0, 16.0));
    float m = texture(tex_matte, uv).r;
    for (int y = -radius; y <= radius; ++y) {
        for (int x = -radius; x <= radius; ++x) {
            if (x * x + y * y > radius * radius) continue;
            float s = texture(tex_matte, uv + vec2(x, y) * u_texelStep).r;
            m = u_dilate > 0.0 ? max(m, s) : min(m, s);
        }
    }
    fragColor = vec4(m, m, m, 1.0);
}
