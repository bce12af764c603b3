#include "export/ExportFrameBuilder.h"

#include <algorithm>
#include <chrono>

#include "core/IMediaSourceCache.h"
#include "export/ExportTimings.h"
#include "render/PhotoLoader.h"
#include "render/PhotoPreviewCache.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr int64_t kSlotToleranceUs = 1000;

// One decoded still per source: the same file recoloured differently is another picture.
std::string stillKey(const CompositionLayer &s) { return photoVariantPath(s.sourcePath, s.svgColorMap); }
} // namespace

FrameDescription exportFrameDescription(const ExportConfig &config)
{
    FrameDescription d;
    if (!config.audioOnly) {
        d.width = config.width;
        d.height = config.height;
    }
    d.fitMode = config.fitMode;
    d.layers.assign(config.segments.begin(), config.segments.end());
    d.transitions = config.transitions;
    return d;
}

ExportFrameBuilder::ExportFrameBuilder(const ExportConfig &config, IMediaSourceCache *cache)
    : config_(config), cache_(cache), animated_(AnimatedImageCache::Limits{std::max(config.width, config.height)}),
      frames_(exportFrameDescription(config), this)
{
}

ExportFrameBuilder::~ExportFrameBuilder() = default;

void ExportFrameBuilder::release()
{
    slots_.clear();
    stills_.clear();
    stillYuv_.clear();
    stillAlpha_.clear();
    animatedAlpha_.clear();
    animatedNow_.clear();
    animatedYuv_.clear();
    animated_.clear();
    frames_.release();
}

void ExportFrameBuilder::build(int64_t tUs, const FrameLists &lists, LayerStack *stack)
{
    // One slot per video layer plus the hidden side of a transition.
    slots_.ensure(std::max<size_t>(lists.videos.size(), 1) + 1);
    frames_.build(tUs, lists, stack);
}

const VideoFrameYuv420 *ExportFrameBuilder::videoFrame(size_t slot, const CompositionLayer &s, int64_t sourceUs)
{
    slots_.ensure(slot + 1);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = slots_.hasFrameNear(slot, cache_, s.sourcePath, sourceUs, kSlotToleranceUs);
    decodeNs_ += elapsedNs(t0);
    // A failed decode near the end of a file keeps the slot's last picture of it.
    return ok || slots_.hasFrameFor(slot, s.sourcePath) ? &slots_.frames[slot] : nullptr;
}

const RgbaPremulImage *ExportFrameBuilder::photoImage(int32_t index, const CompositionLayer &s, int64_t tUs)
{
    if (s.isAnimated) {
        const int64_t local = std::max<int64_t>(0, tUs - s.startUs);
        const QImage frame = animated_.frameAt(s.sourcePath, local, true);
        if (frame.isNull()) {
            SPDLOG_ERROR("ExportPipeline: animated photo seg[{}] frame decode failed: {}", index, s.sourcePath);
            return nullptr;
        }
        RgbaPremulImage image = rgbaPremulImageFromQImage(frame);
        if (!image.isValid()) {
            SPDLOG_ERROR("ExportPipeline: animated photo seg[{}] invalid frame: {}", index, s.sourcePath);
            return nullptr;
        }
        RgbaPremulImage &slot = animatedNow_[index];
        slot = std::move(image);
        return &slot;
    }
    const std::string key = stillKey(s);
    auto it = stills_.find(key);
    if (it == stills_.end()) {
        RgbaPremulImage image;
        const SvgColorMap *colors = s.svgColorMap.empty() ? nullptr : &s.svgColorMap;
        // Decoded at most at the canvas's long edge (the loader never enlarges).
        if (loadPhotoToRgbaPremul(s.sourcePath, &image, std::max(config_.width, config_.height), colors) &&
            image.isValid()) {
            SPDLOG_INFO("ExportPipeline: cached seg[{}] photo {} {}x{}", index, s.sourcePath, image.width,
                        image.height);
        } else {
            SPDLOG_ERROR("ExportPipeline: photo seg[{}] load failed: {} (caching as bad)", index, s.sourcePath);
            image = RgbaPremulImage{};
        }
        it = stills_.emplace(key, std::move(image)).first;
    }
    return it->second.isValid() ? &it->second : nullptr;
}

const VideoFrameYuv420 *ExportFrameBuilder::photoYuv(int32_t index, const CompositionLayer &s, int64_t tUs)
{
    if (s.isAnimated) {
        const RgbaPremulImage *image = photoImage(index, s, tUs);
        VideoFrameYuv420 &yuv = animatedYuv_[index];
        if (!image || !convertRgbaPremulToYuv420(*image, &yuv)) return nullptr;
        return yuv.usable() ? &yuv : nullptr;
    }
    const std::string key = stillKey(s);
    auto it = stillYuv_.find(key);
    if (it == stillYuv_.end()) {
        VideoFrameYuv420 yuv;
        const RgbaPremulImage *image = photoImage(index, s, tUs);
        if (!image || !convertRgbaPremulToYuv420(*image, &yuv)) yuv = VideoFrameYuv420{};
        it = stillYuv_.emplace(key, std::move(yuv)).first;
    }
    return it->second.usable() ? &it->second : nullptr;
}

const VideoFrameYuv420 *ExportFrameBuilder::photoAlpha(int32_t index, const CompositionLayer &s, int64_t tUs)
{
    // Animated photos change their picture every frame.
    if (s.isAnimated) {
        VideoFrameYuv420 &alpha = animatedAlpha_[index];
        alpha = VideoFrameYuv420{};
        if (const RgbaPremulImage *image = photoImage(index, s, tUs)) alphaPlaneToYuv420(*image, &alpha);
        return alpha.usable() ? &alpha : nullptr;
    }
    // Stills are checked once (an opaque one keeps an empty entry).
    const std::string key = stillKey(s);
    auto it = stillAlpha_.find(key);
    if (it == stillAlpha_.end()) {
        VideoFrameYuv420 alpha;
        if (const RgbaPremulImage *image = photoImage(index, s, tUs)) alphaPlaneToYuv420(*image, &alpha);
        it = stillAlpha_.emplace(key, std::move(alpha)).first;
    }
    return it->second.usable() ? &it->second : nullptr;
}

} // namespace jx
