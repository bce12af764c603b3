#version 330 core
// Blur or glass mosaic: the blurred region through the optional mask.
in vec2 v_uv;
uniform sampler2D u_blurred;
uniform sampler2D u_maskTex;
uniform int u_useMaskTex;
uniform vec2 u_texScale;
uniform float u_opacity;
out vec4 fragColor;

void main() {
    vec4 colour = texture(u_blurred, vec2(v_uv.x, 1.0 - v_uv.y) * u_texScale);
    float m = u_useMaskTex != 0 ? texture(u_maskTex, v_uv).a : 1.0;
    fragColor = colour * m * u_opacity;
}
