#version 330 core
// Colour separation: each channel sampled at its own offset.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform vec3 u_xOffset;
uniform vec3 u_yOffset;

void main() {
    float r = source(v_uv + vec2(u_xOffset.r, u_yOffset.r)).r;
    float g = source(v_uv + vec2(u_xOffset.g, u_yOffset.g)).g;
    vec4 b = source(v_uv + vec2(u_xOffset.b, u_yOffset.b));
    fragColor = vec4(r, g, b.b, max(b.a, source(v_uv).a));
}
