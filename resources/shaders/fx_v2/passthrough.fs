#version 330 core
// Copies the source unchanged.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}

void main() {
    fragColor = source(v_uv);
}
