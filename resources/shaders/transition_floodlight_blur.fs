#version 330 core
// Floodlight, step 2: a gaussian pass of the highlights along u_dir.
in vec2 v_uv;
uniform sampler2D u_input;
uniform vec2 u_texScale;
out vec4 fragColor;

// A chain target rendered by GL: rows run bottom-up, content in the u_texScale corner.
vec4 chainInput(vec2 p) {
    vec2 scale = u_texScale == vec2(0.0) ? vec2(1.0) : u_texScale;
    return texture(u_input, vec2(p.x, 1.0 - p.y) * scale);
}
uniform float u_sigmaPx;
uniform vec2 u_dir;
uniform vec2 u_srcSize;

void main() {
    float sigma = max(u_sigmaPx, 0.001);
    int radius = int(min(ceil(3.0 * sigma), 64.0));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        float w = exp(-0.5 * float(i * i) / (sigma * sigma));
        sum += w * chainInput(v_uv + float(i) * u_dir / max(u_srcSize, vec2(1.0)));
        total += w;
    }
    fragColor = sum / total;
}
