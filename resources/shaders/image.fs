#version 330 core
// A premultiplied RGBA picture at the staged opacity.
in vec2 v_picture;
in vec2 v_source;
uniform sampler2D tex_rgba;
uniform float u_opacity;
out vec4 fragColor;

// 1 inside the picture and inside the source, 0 elsewhere.
float inside01(vec2 p) {
    vec2 s = step(vec2(0.0), p) * step(p, vec2(1.0));
    return s.x * s.y;
}

void main() {
    float cover = inside01(v_picture) * inside01(v_source);
    fragColor = texture(tex_rgba, v_source) * (u_opacity * cover);
}
