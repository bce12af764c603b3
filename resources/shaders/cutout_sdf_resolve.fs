#version 330 core
// Resolves the flood into a distance in pixels outside the matte (0 inside), capped at u_maxDistPx.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D u_field;
uniform sampler2D u_matte;
uniform vec2 u_texelStep;
uniform float u_maxDistPx;
uniform vec2 u_pxPerTexel;

void main() {
    vec2 uv = scratchUv(v_uv);
    vec2 seed = texture(u_field, uv).rg;
    float inside = step(0.5, texture(u_matte, uv).r);
    vec2 scale = u_pxPerTexel == vec2(0.0) ? vec2(1.0) : u_pxPerTexel;
    float d = seed.x < 0.0 ? u_maxDistPx : length((uv - seed) / u_texelStep * scale);
    fragColor = vec4(min(d, u_maxDistPx) * (1.0 - inside), 0.0, 0.0, 1.0);
}
