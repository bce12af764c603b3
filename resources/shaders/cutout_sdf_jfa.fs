#version 330 core
// One jump-flood step of u_step texels: keep the nearest seed among nine neighbours.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D u_field;
uniform sampler2D u_matte;
uniform float u_step;
uniform vec2 u_texelStep;
uniform vec2 u_pxPerTexel;

void main() {
    vec2 uv = scratchUv(v_uv);
    vec2 best = vec2(-1.0);
    float bestD = 1e20;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec2 seed = texture(u_field, uv + vec2(x, y) * u_step * u_texelStep).rg;
            if (seed.x < 0.0) continue;
            float d = distance(seed / u_texelStep, uv / u_texelStep);
            if (d < bestD) { bestD = d; best = seed; }
        }
    }
    fragColor = vec4(best, 0.0, 1.0);
}
