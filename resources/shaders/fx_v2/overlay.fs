#version 330 core
// Image or mask kind: a picture placed over the content rectangle, drawn over (mode 0) or masking (mode 1).
in vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texScale;
out vec4 fragColor;

// The source texel under a canvas position (0..1, v from the top).
vec4 source(vec2 uv) {
    return texture(u_src, vec2(uv.x, 1.0 - uv.y) * u_texScale);
}
uniform sampler2D u_overlay;
uniform int u_mode;
uniform vec2 u_overlayScale;
uniform vec2 u_overlayAnchor;
uniform vec2 u_overlayTranslation;
uniform int u_fitMode;
uniform vec4 u_contentRect;
uniform vec2 u_overlayAspect;
uniform vec4 u_resize;
uniform vec2 u_resizeValid;

void main() {
    vec2 p = vec2(v_uv.x, 1.0 - v_uv.y);
    vec2 local = (p - u_contentRect.xy) / max(u_contentRect.zw, vec2(1e-6));
    vec2 size = vec2(1.0);
    if (u_fitMode == 1) size = u_overlayAspect / max(u_overlayAspect.x, u_overlayAspect.y);
    else if (u_fitMode == 2) size = u_overlayAspect / min(u_overlayAspect.x, u_overlayAspect.y);
    if (u_resizeValid.x > 0.5) size.x *= u_resize.x;
    if (u_resizeValid.y > 0.5) size.y *= u_resize.z;
    size *= u_overlayScale;
    vec2 q = (local - u_overlayAnchor - u_overlayTranslation) / max(abs(size), vec2(1e-6)) + 0.5;
    float inside = step(0.0, q.x) * step(q.x, 1.0) * step(0.0, q.y) * step(q.y, 1.0);
    vec4 o = texture(u_overlay, vec2(q.x, 1.0 - q.y)) * inside;
    vec4 base = source(v_uv);
    fragColor = u_mode == 1 ? base * o.a : o + base * (1.0 - o.a);
}
