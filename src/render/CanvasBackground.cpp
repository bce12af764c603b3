#include "render/CanvasBackground.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QImage>

#include <spdlog/spdlog.h>

#include "core/ColorMatrix.h"
#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlApi.h"

namespace jx {

const std::array<GradientPreset, 28> kGradientPresets{{
    {"g01", 0x000000, 0x434343}, {"g02", 0xF5F7FA, 0xC3CFE2}, {"g03", 0xC9FFBF, 0xFFAFBD},
    {"g04", 0x20E2D7, 0xF9FEA5}, {"g05", 0xC2E59C, 0x64B3F4}, {"g06", 0x74EBD5, 0x9FACE6},
    {"g07", 0xFFE29F, 0xFF719A}, {"g08", 0xFED6E3, 0xA8EDEA}, {"g09", 0xC7EAFD, 0xE8198B},
    {"g10", 0xB1F4CF, 0x9890E3}, {"g11", 0xD1FDFF, 0xFDDB92}, {"g12", 0xFEF9D7, 0xD299C2},
    {"g13", 0xFFF853, 0x16A085}, {"g14", 0xFCCB90, 0xD57EEB}, {"g15", 0x00ECBC, 0x007ADF},
    {"g16", 0xA6C0FE, 0xF68084}, {"g17", 0x80D0C7, 0x13547A}, {"g18", 0x6B8CCE, 0x0C3483},
    {"g19", 0xBAC8E0, 0x6A85B6}, {"g20", 0x9BC5C3, 0x616161}, {"g21", 0x5D4157, 0xA8CABA},
    {"g22", 0x4E4376, 0x2B5876}, {"g23", 0x453A94, 0xF43B47}, {"g24", 0x17A15F, 0xB6E499},
    {"g25", 0xFBC8D4, 0x9795F0}, {"g26", 0x8C7CEE, 0xC0B8F2}, {"g27", 0x7579FF, 0xB224EF},
    {"g28", 0xEA6565, 0xEBD588},
}};

namespace {

constexpr int kImageCap = 1920;
constexpr int kBlurredEdge = 192;
constexpr int kUnblurredEdge = 960;
constexpr int kRampHeight = 64;

int edgeCapFor(int blurRadius) { return blurRadius > 0 ? kBlurredEdge : kUnblurredEdge; }

// One row or column of n samples, stride apart, blurred from src into dst.
void boxBlur1d(const uint8_t *src, uint8_t *dst, int n, int stride, int r) {
    if (r <= 0) {
        for (int k = 0; k < n; ++k) dst[k * stride] = src[k * stride];
        return;
    }
    int sum = 0;
    const int firstEnd = std::min(n - 1, r);
    for (int k = 0; k <= firstEnd; ++k) sum += src[k * stride];
    for (int k = 0; k < n; ++k) {
        const int lo = std::max(0, k - r);
        const int hi = std::min(n - 1, k + r);
        dst[k * stride] = uint8_t(sum / (hi - lo + 1));
        // Slide the window to k + 1.
        if (k + r + 1 <= n - 1) sum += src[(k + r + 1) * stride];
        if (k - r >= 0) sum -= src[(k - r) * stride];
    }
}

bool frameReadable(const VideoFrameYuv420 &f) {
    if (f.width <= 0 || f.height <= 0 || f.planes[0].empty()) return false;
    const auto need = [](int stride, int rows, int rowBytes) {
        return stride >= rowBytes ? std::size_t(stride) * std::size_t(rows - 1) + std::size_t(rowBytes) : SIZE_MAX;
    };
    const int cw = (f.width + 1) / 2;
    const int ch = (f.height + 1) / 2;
    if (f.planes[0].size() < need(f.strides[0], f.height, f.width)) return false;
    if (f.isNv12) return f.planes[1].size() >= need(f.strides[1], ch, 2 * cw);
    return f.planes[1].size() >= need(f.strides[1], ch, cw) && f.planes[2].size() >= need(f.strides[2], ch, cw);
}

} // namespace

int backgroundBoxRadius(int edgeCap, int blurRadius) {
    return (edgeCap * std::clamp(blurRadius, 0, 100) * 24) / 96000;
}

bool loadBackgroundImage(const std::string &path, std::vector<uint8_t> &out, int &width, int &height) {
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        SPDLOG_WARN("loadBackgroundImage: load failed for {}", path);
        return false;
    }
    if (image.width() > kImageCap || image.height() > kImageCap) {
        image = image.scaled(kImageCap, kImageCap, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.format() != QImage::Format_RGBA8888_Premultiplied) {
        image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    const RgbaPremulImage copy = rgbaPremulImageFromQImage(image);
    if (!copy.isValid()) return false;
    out = copy.bytes;
    width = copy.width;
    height = copy.height;
    return true;
}

bool rasterizeGradientPreset(const std::string &id, std::vector<uint8_t> &out, int &width, int &height) {
    const auto it = std::find_if(kGradientPresets.begin(), kGradientPresets.end(),
                                 [&](const GradientPreset &p) { return id == p.id; });
    if (it == kGradientPresets.end()) return false;
    constexpr float startPos = 0.0f;
    constexpr float endPos = 1.0f;
    width = 1;
    height = kRampHeight;
    out.assign(std::size_t(kRampHeight) * 4u, 255);
    for (int i = 0; i < kRampHeight; ++i) {
        const float t = float(i) / float(kRampHeight - 1);
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            const float c0 = float((it->top >> shift) & 0xFF);
            const float c1 = float((it->bottom >> shift) & 0xFF);
            float v;
            if (startPos >= t) {
                v = c0;
            } else if (t >= endPos) {
                v = c1;
            } else {
                const float a = endPos > startPos ? (t - startPos) / (endPos - startPos) : 0.0f;
                v = std::trunc((c1 - c0) * a + c0);
            }
            out[std::size_t(i) * 4u + std::size_t(c)] = uint8_t(v);
        }
    }
    return true;
}

void boxBlurRgb(std::vector<uint8_t> &pixels, int width, int height, int radius, std::vector<uint8_t> &scratch) {
    if (width <= 0 || height <= 0 || radius <= 0) return;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4u;
    if (pixels.size() < bytes) return;
    if (scratch.size() < bytes) scratch.resize(bytes);
    const int rowStride = width * 4;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = std::size_t(y) * std::size_t(rowStride) + std::size_t(c);
                boxBlur1d(pixels.data() + at, scratch.data() + at, width, 4, radius);
            }
        }
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = std::size_t(x) * 4u + std::size_t(c);
                boxBlur1d(scratch.data() + at, pixels.data() + at, height, rowStride, radius);
            }
        }
    }
}

bool downscaleBlurRgba(const uint8_t *pixels, int width, int height, int blurRadius, std::vector<uint8_t> &out,
                       int &outWidth, int &outHeight, std::vector<uint8_t> &scratch) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const int cap = edgeCapFor(blurRadius);
    const float x = float(width) / float(height);
    int ow, oh;
    if (x >= 1.0f) {
        ow = std::min(cap, width);
        oh = std::max(2, int(lroundf(float(ow) / x)));
    } else {
        oh = std::min(cap, height);
        ow = std::max(2, int(lroundf(float(oh) * x)));
    }
    out.resize(std::size_t(ow) * std::size_t(oh) * 4u);
    for (int row = 0; row < oh; ++row) {
        const int64_t sy = std::min<int64_t>(int64_t(row) * height / oh, height - 1);
        for (int col = 0; col < ow; ++col) {
            const int64_t sx = std::min<int64_t>(int64_t(col) * width / ow, width - 1);
            std::memcpy(out.data() + (std::size_t(row) * std::size_t(ow) + std::size_t(col)) * 4u,
                        pixels + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4u, 4);
        }
    }
    outWidth = ow;
    outHeight = oh;
    const int r = backgroundBoxRadius(cap, blurRadius);
    if (r > 0) boxBlurRgb(out, ow, oh, r, scratch);
    return true;
}

bool yuvFrameToBlurredRgba(const VideoFrameYuv420 &frame, int blurRadius, std::vector<uint8_t> &out, int &outWidth,
                           int &outHeight, std::vector<uint8_t> &scratch) {
    if (!frameReadable(frame)) return false;
    const int cap = edgeCapFor(blurRadius);
    const float x = float(frame.width) / float(frame.height);
    int ow, oh;
    if (x >= 1.0f) {
        ow = cap;
        oh = std::max(2, int(lroundf(float(cap) / x)));
    } else {
        oh = cap;
        ow = std::max(2, int(lroundf(float(cap) * x)));
    }
    out.resize(std::size_t(ow) * std::size_t(oh) * 4u);
    const int w = frame.width;
    const int h = frame.height;
    for (int row = 0; row < oh; ++row) {
        const int sy = int(std::min<int64_t>(int64_t(row) * h / oh, h - 1));
        const uint8_t *yRow = frame.planes[0].data() + std::size_t(sy) * std::size_t(frame.strides[0]);
        const std::size_t cRow = std::size_t(sy / 2);
        for (int col = 0; col < ow; ++col) {
            const int sx = int(std::min<int64_t>(int64_t(col) * w / ow, w - 1));
            const std::size_t cx = std::size_t(std::min(sx / 2, (w + 1) / 2 - 1));
            int u, v;
            if (frame.isNv12) {
                const uint8_t *uv = frame.planes[1].data() + cRow * std::size_t(frame.strides[1]) + cx * 2u;
                u = uv[0];
                v = uv[1];
            } else {
                u = frame.planes[1][cRow * std::size_t(frame.strides[1]) + cx];
                v = frame.planes[2][cRow * std::size_t(frame.strides[2]) + cx];
            }
            const colour::Rgb8 rgb = colour::yuvToRgb8(yRow[sx], u, v);
            uint8_t *p = out.data() + (std::size_t(row) * std::size_t(ow) + std::size_t(col)) * 4u;
            p[0] = rgb.r;
            p[1] = rgb.g;
            p[2] = rgb.b;
            p[3] = 255;
        }
    }
    outWidth = ow;
    outHeight = oh;
    const int r = backgroundBoxRadius(cap, blurRadius);
    if (r > 0) boxBlurRgb(out, ow, oh, r, scratch);
    return true;
}

CanvasBackgroundDesc &resolveCanvasBackground(CanvasBackgroundCache &cache, CanvasBackgroundDesc &out, int type,
                                              uint32_t color, int blurRadius, const std::string &imagePath,
                                              const std::string &gradientId, const VideoFrameYuv420 *liveFrame,
                                              const uint8_t *basePixels, int baseWidth, int baseHeight,
                                              int64_t frameKey, const std::string *sourceKey) {
    out = CanvasBackgroundDesc{};
    out.type = type == 2 ? 4 : type;
    out.color = color;
    if (out.type == 1) {
        if (gradientId.empty()) return out;
        auto it = cache.gradients.find(gradientId);
        if (it == cache.gradients.end()) {
            RgbaPremulImage ramp;
            if (!rasterizeGradientPreset(gradientId, ramp.bytes, ramp.width, ramp.height)) return out;
            it = cache.gradients.emplace(gradientId, std::move(ramp)).first;
        }
        out.rgba = it->second.bytes.data();
        out.rgbaWidth = it->second.width;
        out.rgbaHeight = it->second.height;
        return out;
    }
    if (out.type == 3) {
        if (imagePath.empty()) return out;
        auto it = cache.images.find(imagePath);
        if (it == cache.images.end()) {
            RgbaPremulImage image;
            if (!loadBackgroundImage(imagePath, image.bytes, image.width, image.height)) return out;
            it = cache.images.emplace(imagePath, std::move(image)).first;
        }
        const RgbaPremulImage &image = it->second;
        if (blurRadius > 0 && downscaleBlurRgba(image.bytes.data(), image.width, image.height, blurRadius,
                                                cache.imageBytes, cache.imageWidth, cache.imageHeight,
                                                cache.imageScratch)) {
            out.rgba = cache.imageBytes.data();
            out.rgbaWidth = cache.imageWidth;
            out.rgbaHeight = cache.imageHeight;
        } else {
            out.rgba = image.bytes.data();
            out.rgbaWidth = image.width;
            out.rgbaHeight = image.height;
        }
        return out;
    }
    if (out.type != 4) return out;
    const auto pointAtLive = [&] {
        if (cache.liveBytes.empty()) return;
        out.rgba = cache.liveBytes.data();
        out.rgbaWidth = cache.liveWidth;
        out.rgbaHeight = cache.liveHeight;
    };
    if (liveFrame && liveFrame->usable()) {
        if (blurRadius <= 0) {
            out.frame = liveFrame;
            out.fitMode = 1;
            cache.liveFrameKey = -1;
            cache.liveSourceKey.clear();
            return out;
        }
        const bool reuse = frameKey != -1 && sourceKey && !sourceKey->empty() && frameKey == cache.liveFrameKey &&
                           *sourceKey == cache.liveSourceKey && blurRadius == cache.liveBlur &&
                           !cache.liveBytes.empty();
        if (!reuse && yuvFrameToBlurredRgba(*liveFrame, blurRadius, cache.liveBytes, cache.liveWidth,
                                            cache.liveHeight, cache.liveScratch)) {
            cache.liveFrameKey = frameKey;
            cache.liveSourceKey = sourceKey ? *sourceKey : std::string();
            cache.liveBlur = blurRadius;
            cache.liveBasePixels = nullptr;
        }
        pointAtLive();
        return out;
    }
    if (basePixels && baseWidth > 0 && baseHeight > 0) {
        const bool reuse = basePixels == cache.liveBasePixels && baseWidth == cache.liveBaseWidth &&
                           baseHeight == cache.liveBaseHeight && blurRadius == cache.liveBlur &&
                           !cache.liveBytes.empty();
        if (!reuse && downscaleBlurRgba(basePixels, baseWidth, baseHeight, blurRadius, cache.liveBytes,
                                        cache.liveWidth, cache.liveHeight, cache.liveScratch)) {
            cache.liveBasePixels = basePixels;
            cache.liveBaseWidth = baseWidth;
            cache.liveBaseHeight = baseHeight;
            cache.liveBlur = blurRadius;
            cache.liveFrameKey = -1;
            cache.liveSourceKey.clear();
        }
        pointAtLive();
    }
    return out;
}

PixelRect backgroundCoverRect(int canvasW, int canvasH, int pictureW, int pictureH, DrawTransform &transform) {
    const long turns = std::lround(double(transform.rotationDeg) / 90.0);
    const int q = int(((turns % 4) + 4) % 4);
    // The draws' own fill placement, with the sides swapped for a quarter turn.
    const GlViewport v = fittedViewport(pictureW, pictureH, canvasW, canvasH, kScaleFill, float(q) * 90.0f);
    if (q % 2 == 1) {
        transform.unrotatedWidth = v.height;
        transform.unrotatedHeight = v.width;
    }
    return {v.x, v.y, v.width, v.height};
}

int paintCanvasBackground(GpuRasterPrimitive &primitive, int canvasW, int canvasH, const CanvasBackgroundDesc &desc) {
    if (canvasW <= 0 || canvasH <= 0) return 0;
    glViewport(0, 0, canvasW, canvasH);
    if (desc.type == 0) {
        glClearColor(float((desc.color >> 16) & 0xFF) / 255.0f, float((desc.color >> 8) & 0xFF) / 255.0f,
                     float(desc.color & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return 0;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clip's colour filter (filterEnabled) is applied by the filtered
    // draws once the primitives offer them; until then the background is drawn
    // as the filter's no-op answer asks: plainly.
    if (desc.type == 4 && desc.frame && desc.frame->usable()) {
        const int rc = primitive.drawYuvFullscreen(*desc.frame, desc.fitMode, canvasW, canvasH, desc.transform);
        if (rc != 0) SPDLOG_WARN("paintCanvasBackground: yuv fullscreen failed rc={}", rc);
        return rc;
    }
    const bool picture = desc.rgba && desc.rgbaWidth > 0 && desc.rgbaHeight > 0;
    if (!picture || (desc.type != 1 && desc.type != 3 && desc.type != 4)) return 0;
    DrawTransform transform = desc.type == 4 ? desc.transform : DrawTransform{};
    const PixelRect dst = desc.type == 1 ? PixelRect{0, 0, canvasW, canvasH}
                                         : backgroundCoverRect(canvasW, canvasH, desc.rgbaWidth, desc.rgbaHeight,
                                                               transform);
    const int rc = primitive.drawRgbaPremulOverlay(desc.rgba, desc.rgbaWidth, desc.rgbaHeight, dst.x, dst.y,
                                                   dst.width, dst.height, canvasW, canvasH, transform);
    if (rc != 0) SPDLOG_WARN("paintCanvasBackground: rgba overlay failed rc={}", rc);
    return rc;
}

} // namespace jx
