#pragma once
// The one text rasteriser of the program: a text drawn into premultiplied
// RGBA at a canvas scale, with the font, fill, outline, shadow and background
// box of its style, and the word animation of a caption (its styled runs).
// The preview, the export, the cover and the inspector's measurements all
// draw texts through it, so a caption has one size and one look everywhere.
// Results are kept in a least-recently-used cache keyed by every input that
// changes the pixels. Uses QPainter on a QImage: any thread with a
// QGuiApplication alive; one instance per thread.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "project/CompositionLayer.h"
#include "render/PhotoLoader.h"

namespace jx {

// The pixel size of a stored point size on a canvas canvasWidth wide: point
// sizes are authored for a 375-unit reference width (1..1000).
int scaledFontPointSize(double storedPointSize, int canvasWidth);

// A text's style at one canvas scale. The authored fields are kept as they
// are (colours, flags, the reference-unit stroke and radius); fontPointSize
// holds the scaled pixel size and the fields below are canvas pixels.
struct TextRasterStyle : SubtitleTextStyle {
    double unit = 1.0;    // canvas pixels per reference unit
    double paddingX = 0.0; // background box padding
    double paddingY = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    int wrapWidth = 0; // 0: no wrapping
};

// One animated stretch of a caption (a word, a letter or a line), as byte
// offsets into the UTF-8 text, with its look at the current time.
struct TextStyledRun {
    static constexpr uint8_t kHighlighted = 1;
    static constexpr uint8_t kFocused = 2;
    int32_t byteStart = 0;
    int32_t byteEnd = 0;
    uint8_t flag = 0;
    double opacity = 1.0;
    double scale = 1.0;
    double offsetYPx = 0.0;
    double revealFraction = 1.0;
    uint32_t highlightColor = 0;
    bool operator==(const TextStyledRun &) const = default;
};
using TextStyledRuns = std::vector<TextStyledRun>;

struct RasterizedText {
    RgbaPremulImage image;
    // Inclusive rows and columns of the first and last pixels holding ink
    // (-1 when the raster is blank).
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    int textWidth = 0; // laid-out text width, below wrapWidth when the text does not fill it
};

// The style of a text layer on a canvas canvasWidth wide; wrap width
// ceil(canvasWidth x widthNorm) when the width is fixed, offsets cleared.
TextRasterStyle textRasterStyleForSubtitle(const SubtitleTextStyle &style, int canvasWidth);
// The same, with the wrap width divided by max(previewScale, 0.01).
TextRasterStyle textRasterStyleForSubtitleScaled(const SubtitleTextStyle &style, int canvasWidth,
                                                 double previewScale);
// The caption's animated units as styled runs at a style scale (canvas
// pixels per reference unit); empty when the caption is not animated.
TextStyledRuns styledRunsForSubtitle(const CompositionLayer &layer, double styleScale);

// The smallest text box padding for a point size: (lround(pt x 0.22 x f),
// lround(pt x 0.28 x f)) with f = min(1, 36 / max(pt, 1)).
std::pair<int, int> minimumTextBoxPx(double pointSize);

// Kept for the owners that hold one raster: the raster and its content key.
struct TextRaster {
    std::shared_ptr<const RgbaPremulImage> image; // null for an empty text
    uint64_t key = 0; // content key: changes with everything that changes the pixels
};

class TextRasterizer {
public:
    static constexpr size_t kCapacity = 64;
    explicit TextRasterizer(size_t capacity = kCapacity);

    // The cached raster of text in style, with the runs' word animation; null
    // when nothing can be drawn (empty text). The line sweep state is taken
    // for the callers' sake, but the sweep moves and masks the placed layer
    // and leaves the raster as it is.
    std::shared_ptr<const RasterizedText> rasterize(const std::string &text, const TextRasterStyle &style,
                                                    const TextStyledRuns *runs = nullptr,
                                                    const CaptionAnimState *anim = nullptr);
    static uint64_t cacheKeyFor(const std::string &text, const TextRasterStyle &style, const TextStyledRuns *runs,
                                const CaptionAnimState *anim);

    // A text layer on a canvas canvasWidth wide: its style, its caption
    // runs and sweep state.
    TextRaster rasterize(const CompositionLayer &layer, int canvasWidth);
    static uint64_t cacheKeyFor(const CompositionLayer &layer, int canvasWidth);

    size_t size() const { return map_.size(); }
    size_t capacity() const { return capacity_; }
    void clearCache();

private:
    // The raster's own image shares the cached entry's lifetime.
    using Entry = std::shared_ptr<const RasterizedText>;
    size_t capacity_;
    std::list<std::pair<uint64_t, Entry>> lru_; // most recent first
    std::unordered_map<uint64_t, decltype(lru_)::iterator> map_;
};

// The size of a text layer's box: rasterises text in a copy of style and
// measures its ink (see the .cpp for the rule). False when nothing was drawn.
struct TextLayerSize {
    int width = 0;
    int height = 0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};
bool textLayerSizePx(TextRasterizer &rasterizer, const std::string &text, const TextRasterStyle &style,
                     double fontPointSize, TextLayerSize *out, bool noOffset);

// Full-canvas decorations of titles, premultiplied RGBA of width x height,
// drawn in colour (0xAARRGGBB).
// The canvas filled with the colour, the text raster cut out of it at rect
// (rotated by degrees about the rectangle's centre).
RgbaPremulImage paintKnockoutTextCanvas(const RgbaPremulImage &text, uint32_t color, int width, int height,
                                        int rectX, int rectY, int rectW, int rectH, double degrees);
// A frame of width max(1, 0.12 x the shorter side) around the canvas.
RgbaPremulImage paintFrameBorderCanvas(uint32_t color, int width, int height);
// Two bars of height max(0, (height - width / 2.5) / 2) at the top and bottom.
RgbaPremulImage paintLetterboxBarsCanvas(uint32_t color, int width, int height);

} // namespace jx
