#version 330 core
// Cutout: the subject times its matte (matte luma in the red channel).
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform sampler2D tex_matte;
uniform vec2 u_matteUvScale;
uniform float u_opacity;

void main() {
    vec4 src = texture(tex_rgba, scratchUv(v_uv));
    vec2 scale = u_matteUvScale == vec2(0.0) ? vec2(1.0) : u_matteUvScale;
    float matte = texture(tex_matte, v_uv * scale).r;
    fragColor = src * matte * u_opacity;
}
