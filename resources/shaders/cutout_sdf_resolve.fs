#version 330 core
// Resolves the flood into the distance outside the matte in picture pixels
// (0 inside), capped at u_maxDistPx; stored in red.
in vec2 v_uv;
out vec4 fragColor;

uniform sampler2D u_field;
uniform sampler2D u_matte;
uniform vec2 u_sdfSize;
uniform vec2 u_matteUvScale;
uniform float u_pxPerTexel;
uniform float u_maxDistPx;

void main() {
    vec2 seed = texelFetch(u_field, ivec2(gl_FragCoord.xy), 0).rg;
    float inside = step(0.5, texture(u_matte, gl_FragCoord.xy / u_sdfSize * u_matteUvScale).r);
    float d = seed.x < 0.0 ? u_maxDistPx : distance(seed, gl_FragCoord.xy) * u_pxPerTexel;
    fragColor = vec4(min(d, u_maxDistPx) * (1.0 - inside), 0.0, 0.0, 1.0);
}
