#version 330 core
// Mask: the picture times the mask's coverage. Analytic shapes (line, mirror
// band, circle, rounded rectangle) are measured in the layer's normalised
// space (shorter side 1, y up); shape pictures (types 5 and above) are looked
// up through maskShapeMatrix. maskGradualRadius softens the edge,
// maskForward inverts, an enabled animMask multiplies in a second line.
in vec2 v_uv;
uniform vec2 u_texScale;
out vec4 fragColor;

uniform sampler2D inputImageTexture;
uniform sampler2D maskShapeTex;
uniform mat3 maskShapeMatrix;
uniform mat3 u_maskUvFix;
uniform mat3 u_animMaskUvFix;
uniform vec4 u_regionUv; // where the drawn region lies in the destination: offset, size (top-down)
uniform float maskShapeBlur;
uniform float sourceWidth;
uniform float sourceHeight;
uniform int maskType;
uniform float maskCenterX;
uniform float maskCenterY;
uniform float maskAngle;
uniform float maskA;
uniform float maskB;
uniform float maskRadius;
uniform float maskGradualRadius;
uniform float maskMirrorDenominator;
uniform int maskForward;
uniform float texture_alpha;
uniform int animMaskEnabled;
uniform float animMaskCenterX;
uniform float animMaskCenterY;
uniform float animMaskAngle;
uniform float animMaskGradualRadius;
uniform int animMaskForward;
uniform float maskRectHalfW;
uniform float maskRectHalfH;
uniform float maskCornerRadius;

// 1 inside (d < 0), 0 outside, a ramp of width 2g across the edge.
float edge(float d, float g) {
    float w = max(g, 0.002);
    return clamp(0.5 - d / (2.0 * w), 0.0, 1.0);
}

// Signed distance to the line through the centre at `angle` degrees (y up),
// positive above it.
float lineDistance(vec2 p, float a, float b, float denom, float angle, float cx) {
    if (abs(angle - 90.0) < 1.0 || abs(angle - 270.0) < 1.0) return cx - p.x;
    return (p.y - a * p.x - b) / denom;
}

float coverage(vec2 layerUv) {
    vec2 p = layerUv * vec2(sourceWidth, sourceHeight);
    vec2 c = vec2(maskCenterX, maskCenterY);
    if (maskType == 1) {
        return edge(lineDistance(p, maskA, maskB, maskMirrorDenominator, maskAngle, maskCenterX), maskGradualRadius);
    }
    if (maskType == 2) {
        float d = abs(lineDistance(p, maskA, maskB, maskMirrorDenominator, maskAngle, maskCenterX));
        return edge(d - maskRadius, maskGradualRadius);
    }
    if (maskType == 3) return edge(length(p - c) - maskRadius, maskGradualRadius);
    if (maskType == 4) {
        float a = radians(maskAngle);
        vec2 d = p - c;
        vec2 local = vec2(cos(a) * d.x + sin(a) * d.y, -sin(a) * d.x + cos(a) * d.y);
        float r = min(maskCornerRadius, min(maskRectHalfW, maskRectHalfH));
        vec2 q = abs(local) - vec2(maskRectHalfW, maskRectHalfH) + r;
        float sd = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        return edge(sd, maskGradualRadius);
    }
    vec2 s = (maskShapeMatrix * vec3(layerUv, 1.0)).xy;
    if (s.x < 0.0 || s.x > 1.0 || s.y < 0.0 || s.y > 1.0) return 0.0;
    float cover = texture(maskShapeTex, s).a;
    if (maskShapeBlur > 0.0) {
        float o = clamp(maskShapeBlur, 0.0, 1.0) * 0.05;
        cover = (cover + texture(maskShapeTex, s + vec2(o, 0.0)).a + texture(maskShapeTex, s - vec2(o, 0.0)).a +
                 texture(maskShapeTex, s + vec2(0.0, o)).a + texture(maskShapeTex, s - vec2(0.0, o)).a) / 5.0;
    }
    return cover;
}

void main() {
    vec4 src = texture(inputImageTexture, vec2(v_uv.x, 1.0 - v_uv.y) * u_texScale);
    vec2 dstUv = u_regionUv.xy + v_uv * u_regionUv.zw;
    vec3 up = vec3(dstUv.x, 1.0 - dstUv.y, 1.0); // v up
    float cover = coverage((u_maskUvFix * up).xy);
    if (maskForward != 0) cover = 1.0 - cover;
    if (animMaskEnabled != 0) {
        vec2 p = (u_animMaskUvFix * up).xy * vec2(sourceWidth, sourceHeight);
        float a = tan(radians(animMaskAngle));
        bool vertical = abs(animMaskAngle - 90.0) < 1.0 || abs(animMaskAngle - 270.0) < 1.0;
        float b = animMaskCenterY - a * animMaskCenterX;
        float d = lineDistance(p, vertical ? 0.0 : a, vertical ? 0.0 : b, sqrt(a * a + 1.0), animMaskAngle,
                               animMaskCenterX);
        float anim = edge(d, animMaskGradualRadius);
        cover *= animMaskForward != 0 ? 1.0 - anim : anim;
    }
    fragColor = src * cover * texture_alpha;
}
