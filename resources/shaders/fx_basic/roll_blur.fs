#version 330 core
// Roll blur: samples along an arc about u_center spanning u_angle radians.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform vec2 u_center;
uniform float u_angle;
uniform float u_opacity;

void main() {
    vec2 uv = scratchUv(v_uv);
    vec2 d = uv - u_center;
    vec4 sum = vec4(0.0);
    const int kTaps = 16;
    for (int i = 0; i < kTaps; ++i) {
        float a = u_angle * (float(i) / float(kTaps - 1) - 0.5);
        float c = cos(a);
        float s = sin(a);
        sum += texture(tex_rgba, u_center + vec2(c * d.x - s * d.y, s * d.x + c * d.y));
    }
    fragColor = sum / float(kTaps) * u_opacity;
}
