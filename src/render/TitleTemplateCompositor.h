#pragma once
// Composes a title template's text fields into one premultiplied RGBA image.
// The layout is static: the fields are stacked top to bottom in their select
// order, each drawn with its own style from the item's template JSON (font
// size, colours, outline, shadow, background box, alignment, letter case).
// Results are cached by their inputs (least recently used first out).
// Uses QPainter on a QImage: any thread with a QGuiApplication alive, one
// thread per instance.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>

#include "render/PhotoLoader.h"
#include "render/TitleTemplateSpec.h"

namespace jx::tpl {

struct ComposedTemplateImage {
    RgbaPremulImage image;
    int contentWidth = 0; // 0 when not set; callers use them only when at least 1
    int contentHeight = 0;
};

// One drawn text field: its title index and its box in the composed image.
struct TitleFieldRect {
    int32_t titleIndex = 0;
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

// Reads the template's image and animated-image layers: (file path, time in
// microseconds, loop flag) -> image.
using TemplateImageLoader = std::function<QImage(const std::string &path, int64_t timeUs, bool loop)>;

class TitleTemplateCompositor {
public:
    explicit TitleTemplateCompositor(size_t capacity = 64);
    ~TitleTemplateCompositor();

    // The composed image of the template with that md5 on a canvas of
    // canvasW x canvasH at localUs; null when the template cannot be found or
    // read, or has no text to draw. The pointer stays valid while the caller
    // holds it.
    std::shared_ptr<const ComposedTemplateImage> compose(const std::string &md5, int canvasW, int canvasH,
                                                         int64_t localUs, const TemplateImageLoader &imageLoader,
                                                         const std::vector<std::string> &fieldTexts,
                                                         const std::string &templateJson);

    // One rect per text field the composition drew, in select order; empty
    // when nothing was composed.
    std::vector<TitleFieldRect> titleFieldRects(const std::string &md5, const std::string &templateJson,
                                                int canvasW, int canvasH, const std::vector<std::string> &fieldTexts);

private:
    struct Entry {
        std::shared_ptr<const ComposedTemplateImage> image;
        std::vector<TitleFieldRect> rects;
    };
    const Entry *composeEntry(const std::string &md5, int canvasW, int canvasH,
                              const std::vector<std::string> &fieldTexts, const std::string &templateJson);
    const TitleTemplateSpec *specFor(const std::string &md5);

    size_t capacity_;
    std::list<std::pair<std::string, Entry>> entries_; // most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, Entry>>::iterator> index_;
    std::unordered_map<std::string, std::optional<TitleTemplateSpec>> specs_; // by md5; nullopt = unreadable
};

} // namespace jx::tpl
