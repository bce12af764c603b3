#pragma once
// The ticks of the timeline's time ruler: whole seconds at the default scale,
// frames (at 30 fps) when zoomed in, power-of-two seconds when zoomed out, a
// labelled step always at least 41 px wide. Pure.

#include <QString>
#include <QVariantList>

namespace jx {

struct RulerInput {
    double pxPerMs = 0;
    double viewportWidthPx = 0;
    double viewportContentX = 0;
    double originMs = 0;   // the main track's leading offset
    double durationMs = 0; // the page's length; 3 s is assumed when not above 0
};

// One map per tick, in increasing time: "ms" (absolute), "isMajor", "label".
QVariantList rulerTicks(const RulerInput &in);
// "0", "01:05", "1:02:03".
QString formatRulerTime(double ms);

} // namespace jx
