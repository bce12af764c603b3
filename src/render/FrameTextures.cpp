// Frame-plane textures, the RGBA texture utilities, the overlay picture cache
// and the release of cached textures.

#include "render/GpuRasterPrimitiveImpl.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include <QImage>
#include <QString>

#include "utils/Log.h"

namespace jx {

namespace {

void deleteTexture(GLuint &texture) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}

void setLinearClamp(bool mipmapped) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Bytes a plane of `rows` rows of `rowBytes` used bytes needs at `stride`.
bool planeCovers(const std::vector<uint8_t> &plane, int32_t stride, int32_t rowBytes, int32_t rows) {
    if (rows <= 0 || rowBytes <= 0) return true;
    if (stride < rowBytes) return false;
    return plane.size() >= std::size_t(stride) * std::size_t(rows - 1) + std::size_t(rowBytes);
}

void uploadPlane(int unit, GLuint texture, int32_t rowLengthTexels, int width, int height, GLenum format,
                 const std::vector<uint8_t> &bytes) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLengthTexels);
    if (width > 0 && height > 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, bytes.data());
    }
}

// The key of a picture file: path, size and modification time, so a replaced
// file gets a new texture.
std::string overlayImageKey(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    const auto size = std::filesystem::file_size(p, ec);
    const uint64_t sizeValue = ec ? std::numeric_limits<uint64_t>::max() : uint64_t(size);
    const auto mtime = std::filesystem::last_write_time(p, ec);
    const int64_t timeValue = ec ? std::numeric_limits<int64_t>::min() : int64_t(mtime.time_since_epoch().count());
    return path + "|" + std::to_string(sizeValue) + "|" + std::to_string(timeValue);
}

} // namespace

GLuint createTexture2D(GLint internalFormat, int width, int height, GLenum format, const void *data, bool mipmapped) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setLinearClamp(mipmapped);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, data);
    if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

bool framePlanesCoverSize(const VideoFrameYuv420 &f) {
    if (!planeCovers(f.planes[0], f.strides[0], f.width, f.height)) return false;
    const int32_t cw = f.width / 2;
    const int32_t ch = f.height / 2;
    if (f.isNv12) {
        // The chroma row length is given to GL in two-byte texels.
        return f.strides[1] % 2 == 0 && planeCovers(f.planes[1], f.strides[1], 2 * cw, ch);
    }
    return planeCovers(f.planes[1], f.strides[1], cw, ch) && planeCovers(f.planes[2], f.strides[2], cw, ch);
}

const GLuint *GpuRasterPrimitive::Impl::acquireFrameTextures(const VideoFrameYuv420 &frame) {
    auto it = std::find_if(frameTextures.begin(), frameTextures.end(), [&](const FrameTextureEntry &e) {
        return e.width == frame.width && e.height == frame.height && e.nv12 == frame.isNv12;
    });
    if (it != frameTextures.end()) {
        std::rotate(frameTextures.begin(), it, it + 1);
    } else {
        if (frameTextures.size() >= kMaxFrameTextureSets) {
            FrameTextureEntry &last = frameTextures.back();
            for (GLuint *t : {&last.texY, &last.texU, &last.texV, &last.texUV}) deleteTexture(*t);
            frameTextures.pop_back();
        }
        FrameTextureEntry e;
        e.width = frame.width;
        e.height = frame.height;
        e.nv12 = frame.isNv12;
        const int cw = frame.width / 2;
        const int ch = frame.height / 2;
        e.texY = createTexture2D(GL_R8, frame.width, frame.height, GL_RED, nullptr, false);
        if (e.nv12) {
            e.texUV = createTexture2D(GL_RG8, cw, ch, GL_RG, nullptr, false);
        } else {
            e.texU = createTexture2D(GL_R8, cw, ch, GL_RED, nullptr, false);
            e.texV = createTexture2D(GL_R8, cw, ch, GL_RED, nullptr, false);
        }
        frameTextures.insert(frameTextures.begin(), e);
    }
    currentFrame = frameTextures.front();
    const FrameTextureEntry &e = currentFrame;
    const int cw = frame.width / 2;
    const int ch = frame.height / 2;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadPlane(0, e.texY, frame.strides[0], frame.width, frame.height, GL_RED, frame.planes[0]);
    if (e.nv12) {
        uploadPlane(1, e.texUV, frame.strides[1] / 2, cw, ch, GL_RG, frame.planes[1]);
    } else {
        uploadPlane(1, e.texU, frame.strides[1], cw, ch, GL_RED, frame.planes[1]);
        uploadPlane(2, e.texV, frame.strides[2], cw, ch, GL_RED, frame.planes[2]);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!frame.isNv12) return &yuvShader;
    return nv12Shader != 0 ? &nv12Shader : nullptr;
}

void GpuRasterPrimitive::Impl::releaseFrameTextures() {
    for (FrameTextureEntry &e : frameTextures) {
        for (GLuint *t : {&e.texY, &e.texU, &e.texV, &e.texUV}) deleteTexture(*t);
    }
    frameTextures.clear();
    currentFrame = FrameTextureEntry{};
}

void GpuRasterPrimitive::Impl::releaseSingleTextures() {
    deleteTexture(rgbaUploadTex);
    rgbaUploadWidth = rgbaUploadHeight = 0;
    deleteTexture(alphaTex);
    alphaTexWidth = alphaTexHeight = 0;
}

void GpuRasterPrimitive::Impl::releaseTextureCaches() {
    for (auto &[type, texture] : shapeTextures) deleteTexture(texture);
    shapeTextures.clear();
    for (auto *cache : {&svgShapeTextures, &svgMaskTextures, &svgCoverTextures, &svgSdfTextures,
                        &overlayImageTextures}) {
        for (auto &[key, texture] : *cache) deleteTexture(texture);
        cache->clear();
    }
}

void recreatePlaneTexture(GLuint &texture, int width, int height) {
    if (texture != 0) glDeleteTextures(1, &texture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    setLinearClamp(false);
}

void uploadYuv420Planes(GLuint texY, GLuint texU, GLuint texV, const VideoFrameYuv420 &frame, int firstUnit) {
    const int cw = frame.width / 2;
    const int ch = frame.height / 2;
    uploadPlane(firstUnit, texY, frame.strides[0], frame.width, frame.height, GL_RED, frame.planes[0]);
    uploadPlane(firstUnit + 1, texU, frame.strides[1], cw, ch, GL_RED, frame.planes[1]);
    uploadPlane(firstUnit + 2, texV, frame.strides[2], cw, ch, GL_RED, frame.planes[2]);
}

GLuint createRgbaTexture(const uint8_t *rgba, int width, int height) {
    if (rgba == nullptr || width < 1 || height < 1) return 0;
    const GLuint texture = createTexture2D(GL_RGBA8, width, height, GL_RGBA, rgba, true);
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture;
}

int reuploadRgbaTexture(GLuint texture, const uint8_t *rgba, int width, int height) {
    if (texture == 0 || rgba == nullptr || width < 1 || height < 1) return -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return 0;
}

uint32_t GpuRasterPrimitive::resolveOverlayImageTexture(const std::string &path) {
    if (path.empty()) return 0;
    const std::string key = overlayImageKey(path);
    auto &cache = impl_->overlayImageTextures;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const QImage loaded(QString::fromStdString(path));
    if (loaded.isNull()) {
        SPDLOG_WARN("GpuRasterPrimitive: mockup decoration '{}' failed to load", path);
        return 0;
    }
    const QImage rgba = loaded.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.constBits() == nullptr || rgba.width() < 1 || rgba.height() < 1) return 0;
    // QImage rows are 4-byte aligned already for RGBA, so they are tight.
    const GLuint texture = createTexture2D(GL_RGBA8, rgba.width(), rgba.height(), GL_RGBA, rgba.constBits(), true);
    if (texture != 0) cache.emplace(key, texture);
    return texture;
}

} // namespace jx
