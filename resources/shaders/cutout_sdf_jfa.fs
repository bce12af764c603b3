#version 330 core
// One jump-flood step of u_step texels: keep the nearest seed among the nine
// neighbours at that distance.
in vec2 v_uv;
out vec4 fragColor;

uniform sampler2D u_field;
uniform vec2 u_sdfSize;
uniform int u_step;

void main() {
    ivec2 here = ivec2(gl_FragCoord.xy);
    ivec2 size = ivec2(u_sdfSize);
    vec2 best = vec2(-1.0);
    float bestD = 1e20;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            ivec2 q = here + ivec2(x, y) * u_step;
            if (q.x < 0 || q.y < 0 || q.x >= size.x || q.y >= size.y) continue;
            vec2 seed = texelFetch(u_field, q, 0).rg;
            if (seed.x < 0.0) continue;
            float d = distance(seed, gl_FragCoord.xy);
            if (d < bestD) {
                bestD = d;
                best = seed;
            }
        }
    }
    fragColor = vec4(best, 0.0, 1.0);
}
