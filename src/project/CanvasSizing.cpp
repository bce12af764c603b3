#include "project/CanvasSizing.h"

#include <algorithm>
#include <numeric>

namespace jx {

int frameTypeFromDimensions(int width, int height) {
    if (width < 1 || height < 1)
        return static_cast<int>(FrameType::Original);
    const int g = std::gcd(width, height);
    const int w = width / g;
    const int h = height / g;
    struct Entry {
        int w, h;
        FrameType type;
    };
    static constexpr Entry kTable[] = {
        {16, 9, FrameType::R16x9}, {9, 16, FrameType::R9x16}, {1, 1, FrameType::R1x1},
        {4, 3, FrameType::R4x3},   {3, 4, FrameType::R3x4},   {4, 5, FrameType::R4x5},
        {2, 3, FrameType::R2x3},   {3, 2, FrameType::R3x2},
    };
    for (const Entry &e : kTable)
        if (e.w == w && e.h == h)
            return static_cast<int>(e.type);
    return static_cast<int>(FrameType::Original);
}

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
