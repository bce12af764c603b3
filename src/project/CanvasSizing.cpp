#include "project/CanvasSizing.h"

#include <algorithm>

namespace jx {

std::optional<std::pair<int, int>> originalCanvasSizeOf(const PageState &page) {
    if (page.videoTracks.empty())
        return std::nullopt;
    for (const VideoSlice &s : page.videoTracks.front().items) {
        const MediaInfo &m = s.mediaInfo;
        if (m.type != kMediaTypeVideo && m.type != kMediaTypePhoto)
            continue;
        if (m.imageWidth <= 0 || m.imageHeight <= 0)
            continue;
        if (m.originalFileName == "clear.png" || m.originalFileName == "white.png" ||
            m.originalFileName == "black.png")
            return std::make_pair(1000, 1000);
        return std::make_pair(m.imageWidth, m.imageHeight);
    }
    return std::nullopt;
}

std::pair<int, int> followedCanvasSize(int width, int height) {
    long long w = width;
    long long h = height;
    if (w > 0 && h > 0 && std::min(w, h) < kMinFollowedCanvasSide) {
        if (w <= h) {
            h = (h * kMinFollowedCanvasSide + w / 2) / w;
            w = kMinFollowedCanvasSide;
        } else {
            w = (w * kMinFollowedCanvasSide + h / 2) / h;
            h = kMinFollowedCanvasSide;
        }
    }
    w = (w + 1) & ~1LL;
    h = (h + 1) & ~1LL;
    return {static_cast<int>(w), static_cast<int>(h)};
}

} // namespace jx
