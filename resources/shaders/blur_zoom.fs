#version 330 core
// Zoom (radial) blur towards u_center, in scratch texture coordinates.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform float u_intensity;
uniform vec2 u_center;
uniform float u_opacity;

void main() {
    vec2 uv = scratchUv(v_uv);
    vec2 toCentre = (u_center - uv) * clamp(u_intensity, 0.0, 1.0);
    vec4 sum = vec4(0.0);
    const int kTaps = 24;
    for (int i = 0; i < kTaps; ++i) sum += texture(tex_rgba, uv + toCentre * (float(i) / float(kTaps)));
    fragColor = sum / float(kTaps) * u_opacity;
}
