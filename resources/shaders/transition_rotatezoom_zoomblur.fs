#version 330 core
// Rotate-zoom, step 3: a radial blur of u_blurStep towards the centre.
in vec2 v_uv;
uniform sampler2D u_input;
uniform vec2 u_texScale;
out vec4 fragColor;

// A chain target rendered by GL: rows run bottom-up, content in the u_texScale corner.
vec4 chainInput(vec2 p) {
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    return texture(u_input, vec2(p.x, 1.0 - p.y) * scale);
}
uniform float u_blurStep;

void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) sum += chainInput(mix(v_uv, vec2(0.5), u_blurStep * float(i) / 12.0));
    fragColor = sum / 12.0;
}
