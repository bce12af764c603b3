#version 330 core
// Chroma plane of the NV12 read-back: each fragment covers a 2 x 2 block of
// canvas pixels. Its centre falls on the block's middle corner, so the linear
// filter of the canvas texture averages the four pixels in one fetch. Cb goes
// to the first channel and Cr to the second, limited-range BT.709 around 128.
// Rows flipped as in rgba_to_y.fs.
in vec2 v_uv;
uniform sampler2D tex_rgba;
out vec4 fragColor;

void main() {
    vec3 rgb = clamp(texture(tex_rgba, vec2(v_uv.x, 1.0 - v_uv.y)).rgb, 0.0, 1.0);
    float cb = (-0.114572 * rgb.r - 0.385428 * rgb.g + 0.5 * rgb.b) * 224.0 + 128.0;
    float cr = (0.5 * rgb.r - 0.454153 * rgb.g - 0.045847 * rgb.b) * 224.0 + 128.0;
    fragColor = vec4(cb / 255.0, cr / 255.0, 0.0, 1.0);
}
