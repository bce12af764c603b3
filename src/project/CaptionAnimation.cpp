#include "project/CaptionAnimation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "project/AnimationEval.h"

namespace jx {

namespace {

constexpr int kFrame = 1, kWordByWord = 2, kPoppingWordByWord = 3, kActiveWord = 4, kActiveWordZoom = 5,
              kFadeInFadeOut = 6, kLetterByLetter = 7, kPoppingWords = 8, kPoppingLines = 9, kLineByLine = 10,
              kExpandingLines = 11, kFallingLines = 12, kShake = 13, kZoom = 14;

constexpr int64_t kLinePauseUs = 500000;
constexpr uint32_t kDefaultHighlight = 0xFFFFCC01u;
constexpr BezierCurve kPopCurve{0.17, 0.89, 0.32, 1.27};
constexpr BezierCurve kZoomUpCurve{0.32, 0.94, 0.6, 1.0};
constexpr BezierCurve kZoomDownCurve{0.4, 0.0, 0.68, 0.06};

bool isAsciiSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isStandaloneWordCodePoint(uint32_t cp) {
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3);
}

bool isClusterExtend(uint32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
           (cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
           cp == 0x200D;
}

bool isRegionalIndicator(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

bool isUnicodeSpace(uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x3000;
}

int64_t micros(double seconds) { return std::llround(seconds * 1000000.0); }

uint32_t highlightColorOf(const std::string &hex) {
    if (hex.empty()) return kDefaultHighlight;
    if (hex.size() != 8) return 0;
    uint32_t rgba = 0;
    for (char ch : hex) {
        int d = -1;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        if (d < 0) return 0;
        rgba = (rgba << 4) | static_cast<uint32_t>(d);
    }
    return (rgba >> 8) | (rgba << 24);
}

struct BounceSegment {
    double t0, t1, val0, val1, c1x, c1y, c2x, c2y;
};

constexpr std::array<BounceSegment, 3> kBounce = {{
    {0.0, 0.28615384615384615, 0.0, 1.2359550561797752, 0.12876923076923077, 0.0, 0.15738461538461537,
     1.2359550561797752},
    {0.28615384615384615, 0.7261538461538461, 1.2359550561797752, 0.9056179775280899, 0.4841538461538462,
     1.2359550561797752, 0.5281538461538461, 0.9056179775280899},
    {0.7261538461538461, 1.0, 0.9056179775280899, 1.0, 0.8493846153846154, 0.9056179775280899, 0.8767692307692307, 1.0},
}};

double bounce(double p) {
    const BounceSegment *g = &kBounce.back();
    for (const BounceSegment &s : kBounce)
        if (p < s.t1) {
            g = &s;
            break;
        }
    const double w = g->t1 - g->t0;
    const double u = w <= 1e-9 ? 0.0 : std::clamp((p - g->t0) / w, 0.0, 1.0);
    const double wn = w <= 1e-9 ? 1.0 : w;
    const double t = cubicBezierSolveT(u, (g->c1x - g->t0) / wn, (g->c2x - g->t0) / wn);
    const double dv = g->val1 - g->val0;
    const double y1 = dv == 0.0 ? 0.0 : (g->c1y - g->val0) / dv;
    const double y2 = dv == 0.0 ? 0.0 : (g->c2y - g->val0) / dv;
    const double v = 1.0 - t;
    return (3 * v * v * t * y1 + 3 * v * t * t * y2 + t * t * t) * dv + g->val0;
}

double popScale(double f) { return cubicBezierEase(std::min(f / 0.99, 1.0), kPopCurve) * 0.99 + 0.01; }

RevealState sweepReveal(double e) {
    RevealState r;
    r.enabled = true;
    r.centerX = 0.5;
    r.centerY = e;
    return r;
}

} // namespace

std::pair<uint32_t, int> utf8DecodeAt(const std::string &text, std::size_t pos) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = b(pos);
    const std::size_t left = text.size() - pos - 1;
    if ((c & 0xE0) == 0xC0 && left >= 1) return {((c & 0x1Fu) << 6) | (b(pos + 1) & 0x3Fu), 2};
    if ((c & 0xF0) == 0xE0 && left >= 2)
        return {((c & 0x0Fu) << 12) | ((b(pos + 1) & 0x3Fu) << 6) | (b(pos + 2) & 0x3Fu), 3};
    if ((c & 0xF8) == 0xF0 && left >= 3)
        return {((c & 0x07u) << 18) | ((b(pos + 1) & 0x3Fu) << 12) | ((b(pos + 2) & 0x3Fu) << 6) | (b(pos + 3) & 0x3Fu),
                4};
    return {c, 1};
}

std::vector<ByteRange> captionWordRanges(const std::string &text) {
    std::vector<ByteRange> out;
    int64_t wordStart = -1;
    std::size_t pos = 0;
    auto endWord = [&](std::size_t at) {
        if (wordStart >= 0) out.emplace_back(wordStart, static_cast<int64_t>(at));
        wordStart = -1;
    };
    while (pos < text.size()) {
        if (isAsciiSpace(static_cast<unsigned char>(text[pos]))) {
            endWord(pos);
            ++pos;
            continue;
        }
        const auto [cp, len] = utf8DecodeAt(text, pos);
        if (isStandaloneWordCodePoint(cp)) {
            endWord(pos);
            out.emplace_back(static_cast<int64_t>(pos), static_cast<int64_t>(pos + len));
        } else if (wordStart < 0) {
            wordStart = static_cast<int64_t>(pos);
        }
        pos += static_cast<std::size_t>(len);
    }
    endWord(text.size());
    return out;
}

std::vector<ByteRange> captionGraphemeRanges(const std::string &text) {
    std::vector<ByteRange> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const auto [first, firstLen] = utf8DecodeAt(text, pos);
        pos += static_cast<std::size_t>(firstLen);
        uint32_t previous = first;
        bool flagPending = isRegionalIndicator(first); // two regional indicators make one flag
        while (pos < text.size()) {
            const auto [cp, len] = utf8DecodeAt(text, pos);
            const bool joins = isClusterExtend(cp) || previous == 0x200D || (flagPending && isRegionalIndicator(cp));
            flagPending = false;
            if (!joins) break;
            previous = cp;
            pos += static_cast<std::size_t>(len);
        }
        if (!isUnicodeSpace(first)) out.emplace_back(static_cast<int64_t>(start), static_cast<int64_t>(pos));
    }
    return out;
}

std::vector<ByteRange> captionLineRanges(const std::string &text) {
    std::vector<ByteRange> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out.emplace_back(static_cast<int64_t>(start), static_cast<int64_t>(i));
            start = i + 1;
        }
    }
    out.emplace_back(static_cast<int64_t>(start), static_cast<int64_t>(text.size()));
    return out;
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> out;
    for (const auto &[s, e] : captionLineRanges(text))
        out.push_back(text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
    return out;
}

double lineSweepProgress(int64_t n, int64_t c, int64_t s) {
    if (n <= 0 || s < 1) return 1.0;
    const int64_t sp = std::max<int64_t>(1, s + kLinePauseUs - n * kLinePauseUs);
    const int64_t per = std::max<int64_t>(1, sp / n);
    const int64_t k = c / (per + kLinePauseUs);
    const int64_t r = c % (per + kLinePauseUs);
    const double x = r > per ? static_cast<double>(per * (k + 1)) / static_cast<double>(sp)
                             : static_cast<double>(r + per * k) / static_cast<double>(sp);
    return std::clamp(x, 0.0, 1.0);
}

CaptionLineSweep lineByLineSweepAt(const CaptionAnimState &sweep, int64_t realLineCount) {
    CaptionLineSweep out;
    if (sweep.active && sweep.type == kLineByLine) {
        const double e = lineSweepProgress(realLineCount, sweep.elapsedUs, sweep.spanUs);
        out.lineOffset = e - 1.0;
        out.reveal = sweepReveal(e);
    }
    return out;
}

std::vector<CaptionAnimUnit> captionLineUnitsAt(const CaptionAnimState &sweep, int64_t m) {
    std::vector<CaptionAnimUnit> out;
    if (!sweep.active || m < 1 || sweep.spanUs <= 0) return out;
    const int64_t per = std::max<int64_t>(1, sweep.spanUs / m);
    const int64_t k = std::min(sweep.elapsedUs / per, m - 1);
    const double f = std::clamp(static_cast<double>(sweep.elapsedUs - per * k) / static_cast<double>(per), 0.0, 1.0);
    out.reserve(static_cast<std::size_t>(m));
    for (int64_t i = 0; i < m; ++i)
        out.push_back(AnimationEval::captionUnitState(sweep.type, i, m, k, f, sweep.highlightColor));
    return out;
}

bool captionAnimMovesLines(int type) { return type == kPoppingLines || type == kFallingLines; }

bool AnimationEval::subtitleAnimTypeShowsDuration(int type) {
    return type == kFrame || type == kFadeInFadeOut || type == kLineByLine || type == kExpandingLines ||
           type == kShake || type == kZoom;
}

double subtitleAnimDefaultIntervalSec(int type, const std::string &text, int lineCountOverride) {
    const auto words = static_cast<double>(captionWordRanges(text).size());
    switch (type) {
    case kFrame: return 0.2;
    case kWordByWord:
    case kActiveWord: return 0.2 * words;
    case kPoppingWordByWord: return 0.22 * words;
    case kActiveWordZoom: return 0.24 * words;
    case kFadeInFadeOut: return 0.6;
    case kLetterByLetter: return 0.08 * static_cast<double>(captionGraphemeRanges(text).size());
    case kLineByLine:
    case kExpandingLines:
        return 0.6 * (lineCountOverride > 0 ? lineCountOverride : static_cast<double>(splitLines(text).size()));
    case kShake: return 0.5;
    case kZoom: return 0.4;
    default: return 0.0;
    }
}

CaptionAnimUnit AnimationEval::captionUnitState(int type, int64_t i, int64_t n, int64_t k, double f, uint32_t color) {
    CaptionAnimUnit u;
    switch (type) {
    case kWordByWord:
    case kLetterByLetter: u.opacity = i < k ? 1.0 : (i == k ? f : 0.0); break;
    case kPoppingWordByWord:
        if (i > k) {
            u.opacity = 0.0;
            u.scale = 0.01;
        } else if (i == k) {
            u.opacity = std::min(1.0, f / 0.2);
            u.scale = popScale(f);
        }
        break;
    case kActiveWord:
        if (i == k) {
            u.highlighted = true;
            u.highlightColor = color;
        }
        break;
    case kActiveWordZoom:
        if (i == k) {
            const double z = 1.2 - 1.0;
            u.highlighted = true;
            u.highlightColor = color;
            u.scale = f < 0.5 ? 1.0 + z * cubicBezierEase(2.0 * f, kZoomUpCurve)
                              : 1.2 - z * cubicBezierEase(2.0 * (f - 0.5), kZoomDownCurve);
        }
        break;
    case kPoppingWords:
    case kPoppingLines:
        if (i != k) {
            u.opacity = 0.0;
        } else {
            u.focused = true;
            if (f < 0.99) {
                u.opacity = std::min(1.0, f / 0.2);
                u.scale = popScale(f);
            } else if (i + 1 < n) {
                u.opacity = 1.0 - (f - 0.99) / 0.01;
            }
        }
        break;
    case kExpandingLines: u.revealFraction = i < k ? 1.0 : (i == k ? f : 0.0); break;
    case kFallingLines:
        if (i != k) {
            u.opacity = 0.0;
        } else {
            u.focused = true;
            if (f < 0.15)
                u.opacity = f / 0.15;
            else if (f >= 0.5 && i + 1 != n)
                u.offsetY = (f - 0.5) * 2.0 * static_cast<double>(-n);
        }
        break;
    default: break;
    }
    return u;
}

CaptionAnimResult AnimationEval::evaluateCaption(const LayerSubtitleAnimation &a, const std::string &text,
                                                 int64_t localUs, int64_t d) {
    CaptionAnimResult r;
    if (a.typeRaw == 0 || text.empty() || d < 1) return r;
    if (a.type == kFrame || a.type == kFadeInFadeOut || a.type == kZoom) {
        LayerAnimator items;
        if (a.type == kFrame) items.inItem = {static_cast<int>(AnimatorType::Fade), a.interval};
        if (a.type == kFadeInFadeOut) {
            items.inItem = {static_cast<int>(AnimatorType::Fade), a.interval / 2.0};
            items.outItem = {static_cast<int>(AnimatorType::Fade), a.interval / 2.0};
        }
        if (a.type == kZoom) items.inItem = {static_cast<int>(AnimatorType::ScaleUp), a.interval};
        r.state = evaluate(items, localUs, d);
        return r;
    }
    const double v = std::max(a.interval, 0.0);
    const int64_t c = std::clamp<int64_t>(localUs, 0, d - 1);
    if (a.type == kLineByLine) {
        const int64_t n = std::min(micros(v), d);
        const double e = lineSweepProgress(static_cast<int64_t>(splitLines(text).size()), c, n);
        r.state.lineOffsetY = e - 1.0;
        r.state.reveal = sweepReveal(e);
        r.sweep = {true, kLineByLine, c, n, 0};
        return r;
    }
    if (a.type == kShake) {
        const int64_t n = std::min(micros(v), d);
        if (n < 1) return r;
        const double p = std::clamp(static_cast<double>(c) / static_cast<double>(n), 0.0, 1.0);
        r.state.opacity = std::min(1.0, p / 0.2);
        r.state.translateY = bounce(p) * 0.5 - 0.5;
        return r;
    }
    int64_t n = micros(v);
    n = n >= 1 ? std::min(n, d) : d;
    const bool lines = a.type == kPoppingLines || a.type == kExpandingLines || a.type == kFallingLines;
    const std::vector<ByteRange> ranges = a.type == kLetterByLetter ? captionGraphemeRanges(text)
                                          : lines                   ? captionLineRanges(text)
                                                                    : captionWordRanges(text);
    const auto count = static_cast<int64_t>(ranges.size());
    if (count == 0) return r;
    const int64_t per = std::max<int64_t>(1, n / count);
    const int64_t current = std::min(c / per, count - 1);
    const double f = std::clamp(static_cast<double>(c - per * current) / static_cast<double>(per), 0.0, 1.0);
    const uint32_t color = highlightColorOf(a.activeHexTextColor);
    if (lines) r.sweep = {true, a.type, c, n, color};
    r.units.reserve(ranges.size());
    for (int64_t i = 0; i < count; ++i) {
        CaptionAnimUnit u = captionUnitState(a.type, i, count, current, f, color);
        u.byteStart = ranges[static_cast<std::size_t>(i)].first;
        u.byteEnd = ranges[static_cast<std::size_t>(i)].second;
        r.units.push_back(u);
    }
    return r;
}

void CompositionLayer::applySubtitleAnimationAt(int64_t timelineUs) {
    if (kind != kLayerKindText || subtitleAnimation.typeRaw == 0 || !titleTemplateMd5.empty()) return;
    const CaptionAnimResult r =
        AnimationEval::evaluateCaption(subtitleAnimation, text, timelineUs - startUs, endUs - startUs);
    captionAnimUnits = r.units;
    captionAnimState = r.sweep;
    const AnimationState &s = r.state;
    if (s.opacity == 1.0 && s.scale == 1.0 && s.rotationDeg == 0.0 && s.translateX == 0.0 && s.translateY == 0.0 &&
        s.lineOffsetY == 0.0 && !s.reveal.enabled)
        return;
    animationState.opacity *= s.opacity;
    animationState.scale *= s.scale;
    animationState.rotationDeg += s.rotationDeg;
    animationState.translateX += s.translateX;
    animationState.translateY += s.translateY;
    animationState.lineOffsetY += s.lineOffsetY;
    opacity = static_cast<float>(opacity * s.opacity);
    applyRevealMask(s.reveal);
}

} // namespace jx
