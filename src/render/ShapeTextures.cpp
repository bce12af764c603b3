// Textures of the built-in mask shapes and of SVG text (custom masks, magnifier
// lens, cover and border distance field), and the outline path of a shape.

#include "render/GpuRasterPrimitiveImpl.h"

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "render/SignedDistanceField.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kShapeTexSize = 512;
constexpr int kSdfTexSize = 1024;
// The lens shape fills 5/6 of the distance texture, centred, leaving a margin
// for the field outside it; the border draw decodes with the same figures.
constexpr double kShapeRasterSize = kSdfTexSize * 5.0 / 6.0;
constexpr double kShapeRasterOffset = (kSdfTexSize - kShapeRasterSize) / 2.0;
constexpr float kSdfRangePx = 160.0f;

QImage transparentImage(int size) {
    QImage image(size, size, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

GLuint uploadRgba(const QImage &image) {
    return createTexture2D(GL_RGBA8, image.width(), image.height(), GL_RGBA, image.constBits(), false);
}

GLuint loadShapeTexture(const std::string &folder, const char *stem) {
    const std::string path = folder + "/" + stem + ".svg";
    QSvgRenderer renderer(QString::fromStdString(path));
    if (!renderer.isValid()) {
        SPDLOG_WARN("GpuRasterPrimitive: failed to load mask shape SVG: {}", path);
        return 0;
    }
    QImage image = transparentImage(kShapeTexSize);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    const GLuint texture = uploadRgba(image.mirrored(false, true));
    SPDLOG_DEBUG("GpuRasterPrimitive: loaded mask shape tex '{}' -> GL {}", stem, texture);
    return texture;
}

GLuint loadShapeTextureFromSvgContent(const std::string &svg, bool flipVertically) {
    QSvgRenderer renderer;
    if (!renderer.load(QByteArray::fromStdString(svg)) || !renderer.isValid()) {
        SPDLOG_WARN("GpuRasterPrimitive: failed to parse mosaic mask SVG content ({} bytes)", svg.size());
        return 0;
    }
    QImage image = transparentImage(kShapeTexSize);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter, QRectF(0, 0, kShapeTexSize, kShapeTexSize));
    }
    const GLuint texture = uploadRgba(flipVertically ? image.mirrored(false, true) : image);
    SPDLOG_DEBUG("GpuRasterPrimitive: loaded mosaic mask tex from SVG content -> GL {}", texture);
    return texture;
}

uint8_t encodeDistance(float d) {
    const float clamped = std::clamp(d, -kSdfRangePx, kSdfRangePx);
    return uint8_t(std::lround((clamped / kSdfRangePx * 0.5f + 0.5f) * 255.0f));
}

GLuint loadMagnifierSdfTextureFromSvgContent(const std::string &svg) {
    QSvgRenderer renderer;
    if (!renderer.load(QByteArray::fromStdString(svg)) || !renderer.isValid()) {
        SPDLOG_WARN("GpuRasterPrimitive: failed to parse Magnifier sdf-border SVG content ({} bytes)", svg.size());
        return 0;
    }
    QImage image = transparentImage(kSdfTexSize);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter, QRectF(kShapeRasterOffset, kShapeRasterOffset, kShapeRasterSize, kShapeRasterSize));
    }
    std::vector<uint8_t> mask(std::size_t(kSdfTexSize) * kSdfTexSize);
    int insideCount = 0;
    for (int y = 0; y < kSdfTexSize; ++y) {
        const uint8_t *row = image.constScanLine(y);
        for (int x = 0; x < kSdfTexSize; ++x) {
            const uint8_t alpha = row[4 * x + 3];
            mask[std::size_t(y) * kSdfTexSize + std::size_t(x)] = alpha;
            if (alpha >= 128) ++insideCount;
        }
    }
    SPDLOG_TRACE("[MAGSDF] loadMagnifierSdfTextureFromSvgContent kSdfTexSize={} kShapeRasterSize={} "
                 "kShapeRasterOffset={} insideCount={}",
                 kSdfTexSize, kShapeRasterSize, kShapeRasterOffset, insideCount);
    const std::vector<float> field = buildSignedDistanceField(mask.data(), kSdfTexSize, kSdfTexSize);
    std::vector<uint8_t> bytes(field.size());
    std::transform(field.begin(), field.end(), bytes.begin(), encodeDistance);
    const GLuint texture = createTexture2D(GL_R8, kSdfTexSize, kSdfTexSize, GL_RED, bytes.data(), false);
    SPDLOG_DEBUG("GpuRasterPrimitive: baked Magnifier sdf-border tex from SVG content -> GL {}", texture);
    return texture;
}

// One texture per distinct SVG text; failures are not remembered, so a text
// that did not render is tried again on the next request.
template <typename Loader>
GLuint cachedSvgTexture(std::unordered_map<std::string, GLuint> &cache, const std::string &svg, Loader load) {
    if (svg.empty()) return 0;
    if (auto it = cache.find(svg); it != cache.end()) return it->second;
    const GLuint texture = load(svg);
    if (texture != 0) cache.emplace(svg, texture);
    return texture;
}

std::string readText(const std::filesystem::path &path, bool &ok) {
    std::ifstream in(path, std::ios::binary);
    ok = in.is_open();
    std::ostringstream text;
    if (ok) text << in.rdbuf();
    return text.str();
}

} // namespace

const char *maskShapeName(int maskType) {
    static constexpr const char *kNames[] = {"rectangle", "heart",    "star",     "triangle", "triangle2",
                                             "pentagon",  "octagon",  "octagram", "hexagram", "flower",
                                             "cloud",     "drop",     "bookmark", "vase",     "arch",
                                             "flower2",   "star12",   "burst",    "star4",    "cookie",
                                             "hourglass"};
    if (maskType < 4 || maskType > 24) return nullptr;
    return kNames[maskType - 4];
}

uint32_t GpuRasterPrimitive::shapeTextureFor(const std::string &svg) {
    return cachedSvgTexture(impl_->svgShapeTextures, svg,
                            [](const std::string &s) { return loadShapeTextureFromSvgContent(s, true); });
}

uint32_t GpuRasterPrimitive::maskTextureFor(const std::string &svg) {
    return cachedSvgTexture(impl_->svgMaskTextures, svg,
                            [](const std::string &s) { return loadShapeTextureFromSvgContent(s, false); });
}

uint32_t GpuRasterPrimitive::coverTextureFor(const std::string &svg) {
    return cachedSvgTexture(impl_->svgCoverTextures, svg,
                            [](const std::string &s) { return loadShapeTextureFromSvgContent(s, false); });
}

uint32_t GpuRasterPrimitive::sdfBorderTextureFor(const std::string &svg) {
    return cachedSvgTexture(impl_->svgSdfTextures, svg, loadMagnifierSdfTextureFromSvgContent);
}

uint32_t GpuRasterPrimitive::builtinShapeTexture(int maskType) {
    // Types 4 and below are drawn without a shape picture.
    if (maskType < 5) return 0;
    const char *stem = maskShapeName(maskType);
    if (stem == nullptr) return 0;
    auto &cache = impl_->shapeTextures;
    if (auto it = cache.find(maskType); it != cache.end()) return it->second;
    const GLuint texture = loadShapeTexture(impl_->maskShapesDir, stem);
    if (texture != 0) cache.emplace(maskType, texture);
    return texture;
}

std::string maskShapePathDataIn(const std::filesystem::path &maskShapesDir, int maskType) {
    const char *stem = maskShapeName(maskType);
    if (stem == nullptr) return {};
    const std::filesystem::path path = maskShapesDir / (std::string(stem) + ".svg");
    bool ok = false;
    const std::string text = readText(path, ok);
    if (!ok) {
        SPDLOG_WARN("maskShapePathData: failed to open {}", path.string());
        return {};
    }
    static const std::regex kPath(R"re(<path\b[^>]*\sd="([^"]+)")re");
    static const std::regex kRect(
        R"re(<rect\b[^>]*\bx="([\d.]+)"[^>]*\by="([\d.]+)"[^>]*\bwidth="([\d.]+)"[^>]*\bheight="([\d.]+)")re");
    std::smatch m;
    if (std::regex_search(text, m, kPath)) return m[1].str();
    if (!std::regex_search(text, m, kRect)) return {};
    double v[4]{};
    for (int i = 0; i < 4; ++i) {
        std::istringstream in(m[i + 1].str());
        if (!(in >> v[i])) return {};
    }
    const double x = v[0], y = v[1], w = v[2], h = v[3];
    if (w <= 0 || h <= 0) return {};
    std::ostringstream out;
    out << "M " << x << "," << y << " L " << x + w << "," << y << " L " << x + w << "," << y + h << " L " << x
        << "," << y + h << " Z";
    return out.str();
}

std::string maskShapePathData(int maskType) {
    if (maskShapeName(maskType) == nullptr) return {};
    const std::filesystem::path exeDir = QCoreApplication::applicationDirPath().toStdString();
    return maskShapePathDataIn(exeDir / "mask_shapes", maskType);
}

} // namespace jx
