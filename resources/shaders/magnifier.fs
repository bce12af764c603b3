#version 330 core
// Magnifier lens: the captured backdrop enlarged u_zoomScale times about the
// region's centre, inside the mask shape, with an optional zoomed border.
in vec2 v_uv;
uniform sampler2D u_backdrop;
uniform sampler2D u_maskTex;
uniform int u_useMaskTex;
uniform int u_useZoomBorder;
uniform float u_zoomScale;
uniform vec4 u_borderColor;
uniform float u_borderScaleRatio;
uniform vec2 u_texScale;
uniform float u_opacity;
out vec4 fragColor;

void main() {
    vec2 p = (v_uv - 0.5) / max(u_zoomScale, 1.0) + 0.5;
    vec4 colour = texture(u_backdrop, vec2(p.x, 1.0 - p.y) * u_texScale);
    float m = 1.0;
    if (u_useMaskTex != 0) {
        m = texture(u_maskTex, v_uv).a;
        if (u_useZoomBorder != 0) {
            vec2 q = (v_uv - 0.5) / max(u_borderScaleRatio, 0.0001) + 0.5;
            float inner = texture(u_maskTex, q).a;
            colour = mix(u_borderColor * u_borderColor.a, colour, inner);
        }
    }
    fragColor = colour * m * u_opacity;
}
