#version 330 core
// Rotate-zoom, step 4: a swirl of u_slabbyRadian about u_center, fading out
// at u_radius pixels.
in vec2 v_uv;
uniform sampler2D u_input;
uniform vec2 u_texScale;
out vec4 fragColor;

// A chain target rendered by GL: rows run bottom-up, content in the u_texScale corner.
vec4 chainInput(vec2 p) {
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    return texture(u_input, vec2(p.x, 1.0 - p.y) * scale);
}
uniform vec2 u_center;      // 0..1, y down
uniform float u_radius;     // pixels of the output viewport
uniform float u_slabbyRadian;
uniform vec2 u_realSize;    // the output viewport in pixels

void main() {
    vec2 d = (v_uv - u_center) * u_realSize;  // pixels, so the swirl stays round
    float r = length(d);
    float k = max(0.0, 1.0 - r / max(u_radius, 1e-4));
    float a = u_slabbyRadian * k * k;
    float c = cos(a);
    float s = sin(a);
    fragColor = chainInput(vec2(c * d.x - s * d.y, s * d.x + c * d.y) / max(u_realSize, vec2(1.0)) + u_center);
}
