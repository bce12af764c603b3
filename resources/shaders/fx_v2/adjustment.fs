#version 330 core
// Gamma, contrast, saturation and per-channel gain on straight colour.
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform float u_gamma;
uniform float u_contrast;
uniform float u_saturation;
uniform vec3 u_gain;

void main() {
    vec4 s = source(v_uv);
    vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
    c = pow(max(c, 0.0), vec3(1.0 / max(u_gamma, 0.01)));
    c = (c - 0.5) * u_contrast + 0.5;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = clamp(mix(vec3(luma), c, u_saturation) * u_gain, 0.0, 1.0);
    fragColor = vec4(c * s.a, s.a);
}
