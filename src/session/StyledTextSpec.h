#pragma once
// The style the text panel fills in for a new styled text item; each field is
// copied to the subtitle item field of the same name.

#include <cstdint>

#include <QString>

namespace jx {

struct StyledTextSpec {
    QString content;
    QString placeholder;
    QString fontFamily;
    QString fontStyle;
    double fontPointSize = 36.0;
    uint32_t fillColor = 0xFFFFFFFFu; // ARGB
    uint32_t strokeColor = 0xFF000000u;
    double strokeWidth = 6.0;
    bool borderEnabled = false;
    bool underline = false;
    int32_t alignment = 1;
    int32_t letterSpacing = 0;
    bool backgroundEnabled = false;
    uint32_t backgroundColor = 0xFF000000u;
    int32_t backgroundRadius = 0;
    double backgroundPaddingX = 0.6;
    double backgroundPaddingY = 0.6;
    int32_t titleType = 7;
    double posXNorm = 0.5;
    double posYNorm = 0.85;
    int32_t gridPosition = -1;
    double anchorPointX01 = 0.5;
    double anchorPointY01 = 0.5;
    int64_t dateIntervalMs = 0;
    int32_t widthBehavior = 0;
    double widthNorm = 0.0;
};

} // namespace jx
