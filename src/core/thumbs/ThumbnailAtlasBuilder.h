#pragma once
// Makes the filmstrip atlas of one video file: chooses anchor times (a fixed
// interval, or the file's keyframes), decodes one frame per anchor in batched
// passes of a private media reader, turns each frame into a cell and hands
// partial results out while it decodes (a placeholder-filled progressive
// atlas, the hero frame, each cell). Frames are converted and packed chunk by
// chunk as they arrive, so memory stays bounded by the atlas itself plus one
// chunk of decoded frames whatever the source's length.

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/VideoFrameYuv420.h"

namespace jx {

class MediaSourceReader;
class ThumbnailAtlas;

class ThumbnailAtlasBuilder {
public:
    enum Mode : int { Dense = 0, Sparse = 1 };

    struct Options {
        uint32_t thumbWidth = 80;
        uint32_t thumbHeight = 80;
        int64_t anchorUs = 1000000;
        int mode = Sparse;
        int rotation90Step = 0;  // quarter turns clockwise, any integer
    };

    struct BuildResult {
        std::unique_ptr<ThumbnailAtlas> atlas;  // null when the build failed or was cancelled
        int padded = 0;                         // slots left opaque black (no usable frame)
        int mode = Dense;                       // the mode used (Dense after a sparse fall-back)
    };

    using HeroCallback = std::function<void(const QImage &)>;
    using ProgressiveCallback = std::function<void(std::shared_ptr<ThumbnailAtlas>)>;
    using SlotCallback = std::function<void(uint32_t slot, const QImage &cell)>;

    // Frames decoded per batched read: the most full-size frames held at once.
    static constexpr std::size_t kChunkAnchors = 16;

    explicit ThumbnailAtlasBuilder(Options options) : options_(options) {}

    BuildResult build(const QString &assetPath, const QString &hash, const std::atomic<bool> *cancel,
                      const HeroCallback &onHero, int64_t knownDurUs, const ProgressiveCallback &onProgressiveStarted,
                      const SlotCallback &onSlotReady) const;
    // build, then the sidecar; a failed write or a cancel discards the atlas.
    BuildResult buildAndWrite(const QString &assetPath, const QString &hash, const std::filesystem::path &sidecarPath,
                              const std::atomic<bool> *cancel, const HeroCallback &onHero, int64_t knownDurUs,
                              const ProgressiveCallback &onProgressiveStarted, const SlotCallback &onSlotReady) const;
    // Stores an atlas as its sidecar file, atomically.
    static bool writeSidecar(const ThumbnailAtlas &atlas, const std::filesystem::path &path);

    // Anchor selection, exposed for tests.
    struct SparseAnchors {
        std::vector<int64_t> anchors;
        int64_t medianUs = 0;
        bool fellBack = false;
    };
    static std::vector<int64_t> selectDenseAnchors(int64_t durationUs, int64_t anchorUs, const std::string &path);
    static SparseAnchors selectSparseAnchors(std::vector<int64_t> keyframesUs, int64_t durationUs,
                                             const std::string &path);
    static int64_t medianPositiveDeltaUs(const std::vector<int64_t> &timesUs);
    static uint32_t gridSideFor(uint32_t count);

private:
    Options options_;
};

// A frame scaled to cover w x h (area averaging, BT.709 limited range in) and
// cut to its centre, as premultiplied ARGB32; null on bad input.
QImage yuvFrameToBgraImage(const VideoFrameYuv420 &frame, int w, int h);
// The image turned clockwise by n quarter turns (any integer).
QImage rotateByQuarterTurns(const QImage &image, int n);

} // namespace jx
