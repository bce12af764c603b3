#version 330 core
// Rotate-zoom, step 4: a swirl of u_slabbyRadian inside u_slabbyRadiusUV of the centre.
in vec2 v_uv;
uniform sampler2D u_input;
uniform vec2 u_texScale;
out vec4 fragColor;

// A chain target rendered by GL: rows run bottom-up, content in the u_texScale corner.
vec4 chainInput(vec2 p) {
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    return texture(u_input, vec2(p.x, 1.0 - p.y) * scale);
}
uniform float u_slabbyRadian;
uniform float u_slabbyRadiusUV;

void main() {
    vec2 d = v_uv - 0.5;
    float r = length(d);
    float k = max(0.0, 1.0 - r / max(u_slabbyRadiusUV, 1e-4));
    float a = u_slabbyRadian * k * k;
    float c = cos(a);
    float s = sin(a);
    fragColor = chainInput(vec2(c * d.x - s * d.y, s * d.x + c * d.y) + 0.5);
}
