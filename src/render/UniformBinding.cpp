// Uniform helpers, the blur pass shared by the blurred draws, and the pixel
// sizes of cutout outlines.

#include "render/GpuRasterPrimitiveImpl.h"

#include <cmath>

#include "core/cutout/CutoutStrokeSpec.h"

namespace jx {

namespace {

GLint location(const GLuint *program, const std::string &name) {
    return glGetUniformLocation(*program, name.c_str());
}

bool hasProgram(const GLuint *program) {
    return program != nullptr && *program != 0;
}

// Outline lengths are authored on a 375-unit wide reference picture.
float referenceScale(int layerWidth) {
    return float(layerWidth) / 375.0f;
}

} // namespace

void setUniform1i(const GLuint *program, const std::string &name, int value) {
    if (hasProgram(program)) glUniform1i(location(program, name), value);
}

void setUniform1f(const GLuint *program, const std::string &name, float value) {
    if (hasProgram(program)) glUniform1f(location(program, name), value);
}

void setUniform2f(const GLuint *program, const std::string &name, float a, float b) {
    if (hasProgram(program)) glUniform2f(location(program, name), a, b);
}

void setUniform3f(const GLuint *program, const std::string &name, float a, float b, float c) {
    if (hasProgram(program)) glUniform3f(location(program, name), a, b, c);
}

void setUniform4f(const GLuint *program, const std::string &name, float a, float b, float c, float d) {
    if (hasProgram(program)) glUniform4f(location(program, name), a, b, c, d);
}

void useProgram(const GLuint *program) {
    if (hasProgram(program)) glUseProgram(*program);
}

void GpuRasterPrimitive::Impl::drawBlurPass(const GLuint *program, GLuint vertexArray, GLuint sourceTexture,
                                            int blurType, const BlurPassParams &params, float dirX, float dirY,
                                            int contentWidth, int contentHeight, int textureWidth,
                                            int textureHeight, float opacity) {
    useProgram(program);
    setUniform1i(program, "tex_rgba", 0);
    const float sx = float(contentWidth) / float(textureWidth);
    const float sy = float(contentHeight) / float(textureHeight);
    setUniform2f(program, "u_texScale", sx, sy);
    switch (blurType) {
    case kBlurGaussian:
        setUniform1f(program, "u_sigmaPx", params.sigmaPx);
        setUniform2f(program, "u_dir", dirX, dirY);
        setUniform2f(program, "u_srcSize", float(textureWidth), float(textureHeight));
        break;
    case kBlurMotionH:
    case kBlurMotionV:
        setUniform1f(program, "u_blurSize", params.blurSize);
        setUniform2f(program, "u_dir", dirX, dirY);
        setUniform2f(program, "u_srcSize", float(textureWidth), float(textureHeight));
        break;
    case kBlurZoom:
        setUniform1f(program, "u_intensity", params.intensity);
        setUniform2f(program, "u_center", sx * params.centerX, sy * (1.0f - params.centerY));
        break;
    default: break;
    }
    setUniform1f(program, "u_opacity", opacity);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    glBindVertexArray(vertexArray);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

float cutoutStrokeSizePx(int type, float size, int layerWidth) {
    const auto spec = core::cutout::strokeSpecForType(type);
    return size * referenceScale(layerWidth) * spec.sizeScale;
}

float cutoutStrokeDistancePx(int type, float distance, int layerWidth, float feather, float expand) {
    const auto spec = core::cutout::strokeSpecForType(type);
    return (distance + 5.0f * feather + 10.0f * expand) * referenceScale(layerWidth) * spec.distanceScale;
}

float cutoutStrokeReachPx(int type, int layerWidth) {
    // The farthest a stroke of this type can reach from the matte edge: its
    // largest distance with feather and expand at 1, plus its largest size.
    const auto spec = core::cutout::strokeSpecForType(type);
    const float s = referenceScale(layerWidth);
    return std::fabs((spec.distanceMax + 5.0f + 10.0f) * s * spec.distanceScale) +
           std::fabs(s * spec.sizeMax * spec.sizeScale);
}

} // namespace jx
