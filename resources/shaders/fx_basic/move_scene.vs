#version 330 core
// Places a picture in the viewport, moved by the effect's transformMatrix. The picture's centre sits at the anchor,
// it turns by u_rotRad about the pivot and mirrors by the flips; it samples
// the source crop u_srcRect (left, top, right, bottom) turned by
// u_cropAngleRad about the crop's centre. With an unrotated size the viewport
// is the turned picture's bounding box, otherwise the picture fills it.
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texCoord;
uniform int u_flipX;
uniform int u_flipY;
uniform float u_rotRad;
uniform vec2 u_dstSize;
uniform vec2 u_unrotSize;
uniform vec2 u_rotPivot01;
uniform vec2 u_anchorPoint01;
uniform vec4 u_srcRect;
uniform float u_cropAngleRad;
uniform mat4 transformMatrix;    // the effect's placement in clip space
uniform mat4 orthographicMatrix;
uniform float hwRatio;
out vec2 v_picture; // 0..1 over the picture; outside means not covered
out vec2 v_source;  // texture coordinate in the source picture

// From screen space back into the unturned picture (y points down).
vec2 unturn(vec2 d, float a) {
    float c = cos(a);
    float s = sin(a);
    return vec2(c * d.x + s * d.y, -s * d.x + c * d.y);
}

void main() {
    bool sized = u_unrotSize.x > 0.0 && u_unrotSize.y > 0.0 && u_dstSize.x > 0.0 && u_dstSize.y > 0.0;
    vec2 box = sized ? u_dstSize : vec2(1.0);
    vec2 picture = sized ? u_unrotSize : vec2(1.0);
    vec2 p = a_texCoord * box;
    vec2 pivot = u_rotPivot01 * box;
    vec2 local = unturn(p - pivot, u_rotRad) + pivot;
    vec2 uv = (local - u_anchorPoint01 * box) / picture + 0.5;
    v_picture = uv;
    if (u_flipX != 0) uv.x = 1.0 - uv.x;
    if (u_flipY != 0) uv.y = 1.0 - uv.y;
    vec2 src = mix(u_srcRect.xy, u_srcRect.zw, uv);
    vec2 centre = 0.5 * (u_srcRect.xy + u_srcRect.zw);
    v_source = unturn(src - centre, u_cropAngleRad) + centre;
    gl_Position = orthographicMatrix * transformMatrix * vec4(a_position, 0.0, 1.0);
}
