#version 330 core
// Cutout: the subject times its processed matte (matte value in red).
in vec2 v_uv;
uniform vec2 u_texScale;
uniform vec2 u_matteTexScale;
out vec4 fragColor;

uniform sampler2D tex_rgba;
uniform sampler2D tex_matte;
uniform float u_opacity;

void main() {
    vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y);
    vec2 matteScale = u_matteTexScale == vec2(0.0) ? u_texScale : u_matteTexScale;
    vec4 src = texture(tex_rgba, uv * u_texScale);
    float matte = texture(tex_matte, uv * matteScale).r;
    fragColor = src * matte * u_opacity;
}
