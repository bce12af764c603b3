#pragma once
// The look of a text: font, colours and effects, and the layout of the text
// block. Text items store it, the style panel edits it as one value, and text
// layers carry it to the compositor.

#include <cstdint>
#include <string>

namespace jx {

inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

struct SubtitleTextStyle {
    std::string fontFamily;
    std::string fontStyle;
    double fontPointSize = 36.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    uint32_t fillColor = kOpaqueWhite;
    uint32_t strokeColor = kOpaqueBlack;
    double strokeWidth = 6.0;
    bool borderEnabled = false;
    bool shadowEnabled = false;
    uint32_t shadowColor = kOpaqueBlack;
    int shadowBlur = 50;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 1.2;
    bool backgroundEnabled = false;
    uint32_t backgroundColor = kOpaqueBlack;
    int backgroundRadius = 0;
    double backgroundPaddingX = 0.6;
    double backgroundPaddingY = 0.6;
    double backgroundOffsetX = 0.0;
    double backgroundOffsetY = 0.0;

    int alignment = 1;     // 0 left, 1 centre, 2 right
    int listStyle = 0;     // 0 none, 1 bulleted, 2 numbered
    int textCase = 0;      // 0 as typed, 1 upper, 2 lower, 3 capitalised words
    int anchorBox = 1;     // edge kept in place on relayout: 0 top, 1 centre, 2 bottom
    int widthBehavior = 0; // 0 grows with the text, 1 fixed widthNorm and wraps
    double widthNorm = 0.0;
    int letterSpacing = 0; // pixels
    int lineHeight = 0;    // percent offset from the font's line spacing

    bool operator==(const SubtitleTextStyle &) const = default;
};

} // namespace jx
