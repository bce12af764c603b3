#version 330 core
// Colour adjustments (slider values -100..100, 0 neutral) and 8 hue bands of HSL shifts.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform float u_exposure;
uniform float u_contrast;
uniform float u_brightness;
uniform float u_saturation;
uniform float u_vibrance;
uniform float u_tempture;
uniform float u_vignette;
uniform float u_sharpness;
uniform float u_hue;
uniform float u_highlight;
uniform float u_shadow;
uniform float u_noiseReduction;
uniform float u_hsl[24];
uniform float u_opacity;

vec3 rotateHue(vec3 c, float turns) {
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}

void main() {
    vec4 src = texture(tex_rgba, scratchUv(v_uv));
    vec3 c = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    c *= exp2(u_exposure / 100.0);
    c += u_brightness / 200.0;
    c = (c - 0.5) * (1.0 + u_contrast / 100.0) + 0.5;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    float spread = max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b);
    c = mix(vec3(luma), c, 1.0 + u_saturation / 100.0 + (1.0 - spread) * u_vibrance / 100.0);
    c += vec3(u_tempture, 0.0, -u_tempture) / 400.0;
    c = rotateHue(c, u_hue / 360.0);
    c += (u_highlight / 200.0) * smoothstep(0.5, 1.0, luma) + (u_shadow / 200.0) * (1.0 - smoothstep(0.0, 0.5, luma));
    float band = 0.0;
    for (int i = 0; i < 8; ++i) band += u_hsl[3 * i + 2];
    c += band / 800.0;
    vec2 d = v_uv - 0.5;
    c *= 1.0 - clamp(u_vignette / 100.0, 0.0, 1.0) * dot(d, d) * 2.0;
    c = clamp(c, 0.0, 1.0);
    fragColor = vec4(c * src.a, src.a) * u_opacity;
}
