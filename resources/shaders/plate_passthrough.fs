#version 330 core
// A clip plate as it is (premultiplied); its rows run bottom-up.
in vec2 v_uv;
uniform sampler2D u_plate;
out vec4 fragColor;

void main() {
    fragColor = texture(u_plate, vec2(v_uv.x, 1.0 - v_uv.y));
}
