#version 330 core
// Distance field seed: edge texels of the matte store their own position, others none.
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

void main() {
    vec2 uv = scratchUv(v_uv);
    float m = texture(u_matte, uv).r;
    float n = texture(u_matte, uv + vec2(u_texelStep.x, 0.0)).r + texture(u_matte, uv - vec2(u_texelStep.x, 0.0)).r +
              texture(u_matte, uv + vec2(0.0, u_texelStep.y)).r + texture(u_matte, uv - vec2(0.0, u_texelStep.y)).r;
    bool edge = m >= 0.5 && n < 3.5;
    fragColor = edge ? vec4(uv, 0.0, 1.0) : vec4(-1.0, -1.0, 0.0, 0.0);
}
