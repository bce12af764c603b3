#pragma once
// Plain text of a text segment rasterised into premultiplied RGBA at the
// export canvas scale: font, fill, outline, shadow and background box of the
// segment's style. Results are cached (64 entries) so a static text costs one
// rasterisation per export. Uses QPainter on a QImage: any thread with a
// QGuiApplication alive.

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/ExportConfig.h"
#include "render/PhotoLoader.h"

namespace jx {

class ExportTextRaster {
public:
    static constexpr size_t kCapacity = 64;

    // The raster of the segment's textContent on a canvas of canvasWidth;
    // an invalid image for empty text. The reference stays valid until the
    // next call.
    const RgbaPremulImage &rasterize(const ExportSegment &segment, int canvasWidth);
    void clearCache();

private:
    std::list<std::pair<std::string, RgbaPremulImage>> entries_; // most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, RgbaPremulImage>>::iterator> index_;
    RgbaPremulImage empty_;
};

} // namespace jx
