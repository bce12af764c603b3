#pragma once
// Canvas size rules of a page: the "original" size taken from the first main-track clip, and the size a page
// whose preset is Original follows.

#include <optional>
#include <utility>

#include "project/PageState.h"

namespace jx {

// Canvas sides below 1 read as this size.
inline constexpr int kFallbackCanvasWidth = 1920;
inline constexpr int kFallbackCanvasHeight = 1080;
// Size used when the page has no original size.
inline constexpr int kNoOriginalCanvasSide = 1080;
// Shorter side below which a followed canvas is scaled up.
inline constexpr int kMinFollowedCanvasSide = 540;

// The first main-track video or photo slice with a known picture size gives
// it (1000 x 1000 for the built-in plain colour pictures); none without one.
std::optional<std::pair<int, int>> originalCanvasSizeOf(const PageState &page);

// The canvas a page following its first clip gets from an original size:
// the shorter side raised to 540 when below it (aspect kept, rounded), then
// each side made even by rounding an odd side up.
std::pair<int, int> followedCanvasSize(int width, int height);

} // namespace jx
