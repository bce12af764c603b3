#version 330 core
// Chroma key: pixels near u_keyColor in chroma become transparent; u_spill pulls the key colour out of edges.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform vec3 u_keyColor;
uniform float u_intensity;
uniform float u_spill;
uniform float u_opacity;

vec2 chroma(vec3 c) {
    return vec2(-0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b, 0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b);
}

void main() {
    vec4 src = texture(tex_rgba, scratchUv(v_uv));
    vec3 c = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    float d = distance(chroma(c), chroma(u_keyColor));
    float threshold = 0.4 * clamp(u_intensity, 0.0, 1.0);
    float keep = smoothstep(threshold, threshold + 0.08, d);
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(c, vec3(luma), clamp(u_spill, 0.0, 1.0) * (1.0 - keep));
    float a = src.a * keep;
    fragColor = vec4(c * a, a) * u_opacity;
}
