#version 330 core
// Rotate-zoom, step 2: a red-tinted ghost offset by u_direction (the soul
// shift, in 0..1 of the picture) over the picture.
in vec2 v_uv;
uniform sampler2D u_input;
uniform vec2 u_texScale;
out vec4 fragColor;

// A chain target rendered by GL: rows run bottom-up, content in the u_texScale corner.
vec4 chainInput(vec2 p) {
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    return texture(u_input, vec2(p.x, 1.0 - p.y) * scale);
}
uniform vec2 u_direction;

void main() {
    vec4 base = chainInput(v_uv);
    vec4 ghost = chainInput(v_uv + u_direction);
    fragColor = base + vec4(ghost.r, 0.0, 0.0, 0.0) * 0.5 * (1.0 - base.a * 0.5);
}
