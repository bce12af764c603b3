#version 330 core
// Floodlight, steps 2, 3 and 5: a blur of the highlights (and at the end of
// the lit picture) with taps u_blurStep apart.
in vec2 v_uv;
uniform sampler2D u_input;
uniform vec2 u_texScale;
out vec4 fragColor;

// A chain target rendered by GL: rows run bottom-up, content in the u_texScale corner.
vec4 chainInput(vec2 p) {
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    return texture(u_input, vec2(p.x, 1.0 - p.y) * scale);
}
uniform vec2 u_blurStep;  // one tap's offset, 0..1 of the picture per axis

void main() {
    // A 5 x 5 binomial kernel whose taps lie u_blurStep apart: a soft glow
    // that widens with the step and is the identity at a zero step.
    const float w[5] = float[5](1.0, 4.0, 6.0, 4.0, 1.0);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            sum += w[i] * w[j] * chainInput(v_uv + vec2(float(i - 2), float(j - 2)) * u_blurStep);
    fragColor = sum / 256.0;
}
