#version 330 core
// Keeps the subject's core solid: the feathered matte never drops below the original inside.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_original;
uniform sampler2D tex_blurred;

void main() {
    vec2 uv = scratchUv(v_uv);
    float original = texture(tex_original, uv).r;
    float blurred = texture(tex_blurred, uv).r;
    float m = original >= 0.999 ? max(original, blurred) : blurred;
    fragColor = vec4(m, m, m, 1.0);
}
