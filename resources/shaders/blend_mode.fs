#version 330 core
// A clip plate composited over the captured backdrop in a blend mode. Both were
// rendered by GL, so their rows run bottom-up; the backdrop texture may be
// larger than the canvas (u_backdropTexScale).
in vec2 v_uv;
uniform sampler2D u_backdrop;
uniform sampler2D u_plate;
uniform int u_blendMode;
uniform vec2 u_backdropTexScale;
out vec4 fragColor;

// Separable and non-separable blend modes on straight colour (b backdrop, s source).
float lum(vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
vec3 clipColor(vec3 c) {
    float l = lum(c);
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    if (n < 0.0) c = l + (c - l) * l / max(l - n, 1e-6);
    if (x > 1.0) c = l + (c - l) * (1.0 - l) / max(x - l, 1e-6);
    return c;
}
vec3 setLum(vec3 c, float l) { return clipColor(c + (l - lum(c))); }
float sat(vec3 c) { return max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b); }
vec3 setSat(vec3 c, float s) {
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    return x > n ? (c - n) * s / (x - n) : vec3(0.0);
}
float softLight(float b, float s) {
    float d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
    return s <= 0.5 ? b - (1.0 - 2.0 * s) * b * (1.0 - b) : b + (2.0 * s - 1.0) * (d - b);
}
vec3 softLight3(vec3 b, vec3 s) { return vec3(softLight(b.r, s.r), softLight(b.g, s.g), softLight(b.b, s.b)); }
vec3 hardLight(vec3 b, vec3 s) { return mix(b * 2.0 * s, 1.0 - (1.0 - b) * (1.0 - (2.0 * s - 1.0)), step(0.5, s)); }
vec3 blendColor(int mode, vec3 b, vec3 s) {
    if (mode == 1) return min(b, s);                                          // darken
    if (mode == 2) return b * s;                                              // multiply
    if (mode == 3) return mix(1.0 - min(vec3(1.0), (1.0 - b) / max(s, 1e-6)), vec3(1.0), step(0.999, b)); // colour burn
    if (mode == 4) return max(b, s);                                          // lighten
    if (mode == 5) return b + s - b * s;                                      // screen
    if (mode == 6) return mix(min(vec3(1.0), b / max(1.0 - s, 1e-6)), vec3(0.0), step(b, vec3(0.0))); // colour dodge
    if (mode == 7) return hardLight(s, b);                                    // overlay
    if (mode == 8) return softLight3(b, s);                                   // soft light
    if (mode == 9) return hardLight(b, s);                                    // hard light
    if (mode == 10) return abs(b - s);                                        // difference
    if (mode == 11) return b + s - 2.0 * b * s;                               // exclusion
    if (mode == 12) return setLum(setSat(s, sat(b)), lum(b));                 // hue
    if (mode == 13) return setLum(setSat(b, sat(s)), lum(b));                 // saturation
    if (mode == 14) return setLum(s, lum(b));                                 // colour
    if (mode == 15) return setLum(b, lum(s));                                 // luminosity
    return s;                                                                 // normal
}
// Premultiplied composite of s over b with the blended colour where both cover.
vec4 composite(int mode, vec4 b, vec4 s) {
    vec3 bs = b.a > 0.0 ? b.rgb / b.a : vec3(0.0);
    vec3 ss = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
    vec3 mixed = (1.0 - b.a) * ss + b.a * clamp(blendColor(mode, bs, ss), 0.0, 1.0);
    return vec4(s.a * mixed + (1.0 - s.a) * b.rgb, s.a + b.a * (1.0 - s.a));
}

void main() {
    vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y);
    fragColor = composite(u_blendMode, texture(u_backdrop, uv * u_backdropTexScale), texture(u_plate, uv));
}
