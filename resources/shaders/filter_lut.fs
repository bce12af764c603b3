#version 330 core
// Lookup-table filter: a 512x512 Hald-style 64^3 table mixed by u_lutIntensity.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

// The scratch texel under this fragment: GL filled the texture bottom-up.
vec2 scratchUv(vec2 uv) {
    return vec2(uv.x, 1.0 - uv.y) * u_texScale;
}
uniform sampler2D tex_rgba;
uniform sampler2D tex_lut;
uniform float u_lutIntensity;
uniform float u_opacity;

vec3 lookup(vec3 c) {
    float blue = c.b * 63.0;
    vec2 q1 = vec2(mod(floor(blue), 8.0), floor(floor(blue) / 8.0));
    vec2 q2 = vec2(mod(ceil(blue), 8.0), floor(ceil(blue) / 8.0));
    vec2 inner = (0.5 + c.rg * 63.0) / 512.0;
    vec3 a = texture(tex_lut, q1 * 0.125 + inner).rgb;
    vec3 b = texture(tex_lut, q2 * 0.125 + inner).rgb;
    return mix(a, b, fract(blue));
}

void main() {
    vec4 src = texture(tex_rgba, scratchUv(v_uv));
    vec3 straight = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    vec3 graded = mix(straight, lookup(clamp(straight, 0.0, 1.0)), clamp(u_lutIntensity, 0.0, 1.0));
    fragColor = vec4(graded * src.a, src.a) * u_opacity;
}
