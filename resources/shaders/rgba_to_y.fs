#version 330 core
// Luma plane of the NV12 read-back: limited-range BT.709 Y' of each canvas
// pixel (the pipeline's one colour convention). The canvas is premultiplied,
// so a transparent pixel reads as black. Its rows run bottom-up while the
// quad delivers v = 0 at the top, hence the flipped t: the plane comes out
// top row first after the read-back's row reversal.
in vec2 v_uv;
uniform sampler2D tex_rgba;
out vec4 fragColor;

void main() {
    vec3 rgb = clamp(texture(tex_rgba, vec2(v_uv.x, 1.0 - v_uv.y)).rgb, 0.0, 1.0);
    float y = (0.2126 * rgb.r + 0.7152 * rgb.g + 0.0722 * rgb.b) * 219.0 + 16.0;
    fragColor = vec4(y / 255.0, 0.0, 0.0, 1.0);
}
