#include "TimelineRuler.h"

#include <algorithm>
#include <cmath>

#include <QVariantMap>

namespace jx {
namespace {

constexpr double kMinMajorPx = 41.0;
constexpr double kFrameMs = 1000.0 / 30.0;
constexpr double kEps = 0.000001;

} // namespace

QString formatRulerTime(double ms) {
    const long long total = std::llround(ms);
    if (total <= 0)
        return QStringLiteral("0");
    const long long seconds = total / 1000;
    const auto two = [](long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QVariantList rulerTicks(const RulerInput &in) {
    QVariantList out;
    if (!(in.pxPerMs > 0) || !(in.viewportWidthPx > 0) || !std::isfinite(in.viewportContentX) ||
        !std::isfinite(in.originMs))
        return out;
    double pps = in.pxPerMs * 1000.0;
    double major = 1000.0, tick = 200.0;
    const bool frameMode = pps >= 82.0;
    if (frameMode) {
        int g = 30;
        for (int candidate : {2, 3, 5, 6, 10, 15, 30})
            if (pps / 30.0 * candidate >= kMinMajorPx) {
                g = candidate;
                break;
            }
        major = g * kFrameMs;
        tick = std::max(g / 5, 1) * kFrameMs;
    } else if (pps < kMinMajorPx) {
        double g = 1;
        for (int i = 0; i < 32 && pps < kMinMajorPx; ++i) {
            pps *= 2;
            g *= 2;
        }
        major = g * 1000.0;
        tick = major / 5.0;
    }
    const double o = in.originMs;
    const double w = in.viewportWidthPx / in.pxPerMs;
    const double t0 = in.viewportContentX / in.pxPerMs;
    const double limit = in.durationMs > 0 ? in.durationMs : 3000.0;
    double first = std::floor(std::max(t0 + o - w / 2, o) / tick) * tick;
    if (first < o - kEps)
        first += tick;
    if (first > limit + kEps)
        return out;
    const double last = std::max(std::min(t0 + w + o + w / 2, limit), first);
    const long long count = static_cast<long long>(std::ceil((last - first) / tick)) + 1;
    for (long long i = 0; i <= count; ++i) {
        const double v = first + static_cast<double>(i) * tick;
        if (v > last + kEps)
            break;
        const double r = std::fmod(v, major);
        const bool isMajor = std::abs(r) < tick / 2 || std::abs(major - r) < tick / 2;
        QString label;
        if (isMajor) {
            const double d = v - o;
            const long long frame = frameMode ? std::llround(d / kFrameMs) % 30 : 0;
            label = frame != 0 ? QStringLiteral("%1f").arg(frame) : formatRulerTime(d);
        }
        out.push_back(QVariantMap{{QStringLiteral("ms"), v}, {QStringLiteral("isMajor"), isMajor},
                                  {QStringLiteral("label"), label}});
    }
    return out;
}

} // namespace jx
