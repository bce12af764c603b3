#include "project/KeyframeEval.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "project/HexColor.h"
#include "project/KeyframeCurvePresets.h"
#include "project/RecordReadHelpers.h"
#include "project/VideoSlice.h"

namespace jx {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

double lerp(double a, double b, double e) { return a + (b - a) * e; }

int roundInt(double v) { return static_cast<int>(std::lround(v)); }

// Text style values of a layer before a keyframe writes it; a keyframe value
// of 0 falls back to these.
struct TextStyleCopy {
    uint32_t fillColor, strokeColor, backgroundColor, shadowColor;
    double strokeWidth, shadowOffsetX, shadowOffsetY, fontPointSize;
    double backgroundPaddingX, backgroundPaddingY, backgroundOffsetX, backgroundOffsetY;
    int backgroundRadius, shadowBlur, letterSpacing, lineHeight;
    bool borderEnabled, shadowEnabled, backgroundEnabled;

    explicit TextStyleCopy(const CompositionLayer &l)
        : fillColor(l.fillColor), strokeColor(l.strokeColor), backgroundColor(l.backgroundColor),
          shadowColor(l.shadowColor), strokeWidth(l.strokeWidth), shadowOffsetX(l.shadowOffsetX),
          shadowOffsetY(l.shadowOffsetY), fontPointSize(l.fontPointSize), backgroundPaddingX(l.backgroundPaddingX),
          backgroundPaddingY(l.backgroundPaddingY), backgroundOffsetX(l.backgroundOffsetX),
          backgroundOffsetY(l.backgroundOffsetY), backgroundRadius(l.backgroundRadius), shadowBlur(l.shadowBlur),
          letterSpacing(l.letterSpacing), lineHeight(l.lineHeight), borderEnabled(l.borderEnabled),
          shadowEnabled(l.shadowEnabled), backgroundEnabled(l.backgroundEnabled) {}
};

uint32_t colorOr(int keyed, uint32_t layerValue) { return keyed != 0 ? static_cast<uint32_t>(keyed) : layerValue; }
double valueOr(double keyed, double layerValue) { return keyed != 0.0 ? keyed : layerValue; }
double intOr(double keyed, int layerValue) { return keyed != 0.0 ? keyed : static_cast<double>(layerValue); }
double lineHeightOr(const Keyframe &k, int layerValue) {
    return k.lineSpacingScale != 0.0 ? k.lineSpacingScale * 100.0 : static_cast<double>(layerValue);
}

bool strokeKeyed(const Keyframe &k) { return k.strokeColor != 0 || k.strokeWidth != 0.0; }
bool shadowKeyed(const Keyframe &k) {
    return k.shadowColor != 0 || k.shadowRadius != 0.0 || k.shadowOffsetX != 0.0 || k.shadowOffsetY != 0.0;
}
bool backgroundKeyed(const Keyframe &k) {
    return k.backgroundColor != 0 || k.backgroundRadius != 0.0 || k.backgroundPaddingH != 0.0 ||
           k.backgroundPaddingV != 0.0 || k.backgroundOffsetX != 0.0 || k.backgroundOffsetY != 0.0;
}

void writeTransform(TransformModel &t, const Keyframe &a, const Keyframe &b, double e) {
    t.posXNorm = lerp(a.positionX, b.positionX, e);
    t.posYNorm = lerp(a.positionY, b.positionY, e);
    t.scale = lerp(a.scale, b.scale, e);
    t.scaleX = lerp(a.scaleX, b.scaleX, e);
    t.scaleY = lerp(a.scaleY, b.scaleY, e);
    t.rotationDeg = lerp(a.radians, b.radians, e) * kRadToDeg;
    t.anchorPointX01 = lerp(a.anchorPointX, b.anchorPointX, e);
    t.anchorPointY01 = lerp(a.anchorPointY, b.anchorPointY, e);
    t.offsetXBase375 = lerp(a.offsetX, b.offsetX, e);
    t.offsetYBase375 = lerp(a.offsetY, b.offsetY, e);
    t.panningScaleCommitted = lerp(a.panningScale, b.panningScale, e);
}

} // namespace

void Keyframe::applyTo(CompositionLayer &layer) const {
    const Keyframe &k = *this;
    const TextStyleCopy old(layer);
    layer.opacity = static_cast<float>(k.alpha);
    layer.volume = k.volume;
    writeTransform(layer.transform, k, k, 0.0);
    layer.mask = k.mask;
    if (layer.kind == kLayerKindText) {
        layer.posXNorm = k.positionX;
        layer.posYNorm = k.positionY;
    } else {
        layer.borderWidth = roundInt(k.borderModel.width);
        layer.borderColor = argbFromHexRgba(k.borderModel.hexColor, layer.borderColor);
        layer.blur = k.blur;
    }
    layer.fillColor = colorOr(k.color, old.fillColor);
    layer.strokeColor = colorOr(k.strokeColor, old.strokeColor);
    layer.backgroundColor = colorOr(k.backgroundColor, old.backgroundColor);
    layer.shadowColor = colorOr(k.shadowColor, old.shadowColor);
    layer.strokeWidth = valueOr(k.strokeWidth, old.strokeWidth);
    layer.shadowOffsetX = valueOr(k.shadowOffsetX, old.shadowOffsetX);
    layer.shadowOffsetY = valueOr(k.shadowOffsetY, old.shadowOffsetY);
    layer.fontPointSize = valueOr(k.fontPointSize, old.fontPointSize);
    layer.backgroundPaddingX = valueOr(k.backgroundPaddingH, old.backgroundPaddingX);
    layer.backgroundPaddingY = valueOr(k.backgroundPaddingV, old.backgroundPaddingY);
    layer.backgroundOffsetX = valueOr(k.backgroundOffsetX, old.backgroundOffsetX);
    layer.backgroundOffsetY = valueOr(k.backgroundOffsetY, old.backgroundOffsetY);
    layer.backgroundRadius = roundInt(intOr(k.backgroundRadius, old.backgroundRadius));
    layer.shadowBlur = roundInt(intOr(k.shadowRadius, old.shadowBlur));
    layer.letterSpacing = roundInt(intOr(k.kern, old.letterSpacing));
    layer.lineHeight = roundInt(lineHeightOr(k, old.lineHeight));
    layer.borderEnabled = old.borderEnabled || strokeKeyed(k);
    layer.shadowEnabled = old.shadowEnabled || shadowKeyed(k);
    layer.backgroundEnabled = old.backgroundEnabled || backgroundKeyed(k);
}

void Keyframe::interpolateInto(const Keyframe &b, double e, CompositionLayer &layer) const {
    const Keyframe &a = *this;
    const TextStyleCopy old(layer);
    layer.opacity = static_cast<float>(lerp(a.alpha, b.alpha, e));
    layer.volume = static_cast<float>(lerp(a.volume, b.volume, e));
    writeTransform(layer.transform, a, b, e);

    MaskModel &m = layer.mask;
    m.type = b.mask.type;
    m.isForward = b.mask.isForward;
    // Shapes blend only when both keyframes have one; otherwise the later one holds.
    const double t = a.mask.type != 0 && b.mask.type != 0 ? e : 1.0;
    auto blendMask = [&](double MaskModel::*field) {
        m.*field = t == 1.0 ? b.mask.*field : lerp(a.mask.*field, b.mask.*field, t);
    };
    for (double MaskModel::*field :
         {&MaskModel::centerX, &MaskModel::centerY, &MaskModel::radius, &MaskModel::cornerRadius, &MaskModel::areaWidth,
          &MaskModel::areaHight, &MaskModel::rotation, &MaskModel::spread, &MaskModel::scaleX, &MaskModel::scaleY})
        blendMask(field);

    if (layer.kind == kLayerKindText) {
        layer.posXNorm = lerp(a.positionX, b.positionX, e);
        layer.posYNorm = lerp(a.positionY, b.positionY, e);
    } else {
        layer.borderWidth = roundInt(lerp(a.borderModel.width, b.borderModel.width, e));
        const uint32_t ca = argbFromHexRgba(a.borderModel.hexColor, layer.borderColor);
        const uint32_t cb = argbFromHexRgba(b.borderModel.hexColor, ca);
        layer.borderColor = lerpArgb(ca, cb, e);
        layer.blur.type = e < 0.5 ? a.blur.type : b.blur.type;
        layer.blur.radius = lerp(a.blur.radius, b.blur.radius, e);
        layer.blur.centerX = lerp(a.blur.centerX, b.blur.centerX, e);
        layer.blur.centerY = lerp(a.blur.centerY, b.blur.centerY, e);
    }

    auto colors = [&](int ka, int kb, uint32_t layerValue) {
        return lerpArgb(colorOr(ka, layerValue), colorOr(kb, layerValue), e);
    };
    auto doubles = [&](double ka, double kb, double layerValue) {
        return lerp(valueOr(ka, layerValue), valueOr(kb, layerValue), e);
    };
    auto ints = [&](double ka, double kb, int layerValue) {
        return roundInt(lerp(intOr(ka, layerValue), intOr(kb, layerValue), e));
    };
    layer.fillColor = colors(a.color, b.color, old.fillColor);
    layer.strokeColor = colors(a.strokeColor, b.strokeColor, old.strokeColor);
    layer.backgroundColor = colors(a.backgroundColor, b.backgroundColor, old.backgroundColor);
    layer.shadowColor = colors(a.shadowColor, b.shadowColor, old.shadowColor);
    layer.strokeWidth = doubles(a.strokeWidth, b.strokeWidth, old.strokeWidth);
    layer.shadowOffsetX = doubles(a.shadowOffsetX, b.shadowOffsetX, old.shadowOffsetX);
    layer.shadowOffsetY = doubles(a.shadowOffsetY, b.shadowOffsetY, old.shadowOffsetY);
    layer.fontPointSize = doubles(a.fontPointSize, b.fontPointSize, old.fontPointSize);
    layer.backgroundPaddingX = doubles(a.backgroundPaddingH, b.backgroundPaddingH, old.backgroundPaddingX);
    layer.backgroundPaddingY = doubles(a.backgroundPaddingV, b.backgroundPaddingV, old.backgroundPaddingY);
    layer.backgroundOffsetX = doubles(a.backgroundOffsetX, b.backgroundOffsetX, old.backgroundOffsetX);
    layer.backgroundOffsetY = doubles(a.backgroundOffsetY, b.backgroundOffsetY, old.backgroundOffsetY);
    layer.backgroundRadius = ints(a.backgroundRadius, b.backgroundRadius, old.backgroundRadius);
    layer.shadowBlur = ints(a.shadowRadius, b.shadowRadius, old.shadowBlur);
    layer.letterSpacing = ints(a.kern, b.kern, old.letterSpacing);
    layer.lineHeight = roundInt(lerp(lineHeightOr(a, old.lineHeight), lineHeightOr(b, old.lineHeight), e));
    layer.borderEnabled = old.borderEnabled || strokeKeyed(a) || strokeKeyed(b);
    layer.shadowEnabled = old.shadowEnabled || shadowKeyed(a) || shadowKeyed(b);
    layer.backgroundEnabled = old.backgroundEnabled || backgroundKeyed(a) || backgroundKeyed(b);
}

std::size_t firstNonNegativeKeyframe(const std::vector<Keyframe> &keyframes) {
    auto it =
        std::partition_point(keyframes.begin(), keyframes.end(), [](const Keyframe &k) { return k.timeOffsetUs < 0; });
    return static_cast<std::size_t>(it - keyframes.begin());
}

void interpolateKeyframesAt(const std::vector<Keyframe> &k, int64_t t, CompositionLayer &layer) {
    const std::size_t n = k.size();
    std::size_t lo = firstNonNegativeKeyframe(k);
    if (lo >= n) return;
    if (lo == n - 1 || t <= k[lo].timeOffsetUs) {
        k[lo].applyTo(layer);
        return;
    }
    if (t >= k[n - 1].timeOffsetUs) {
        k[n - 1].applyTo(layer);
        return;
    }
    std::size_t hi = n - 1;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (k[mid].timeOffsetUs > t)
            hi = mid;
        else
            lo = mid;
    }
    const int64_t span = k[hi].timeOffsetUs - k[lo].timeOffsetUs;
    double p = span > 0 ? static_cast<double>(t - k[lo].timeOffsetUs) / static_cast<double>(span) : 0.0;
    p = std::clamp(p, 0.0, 1.0);
    const Keyframe &later = k[hi];
    const auto curved = evaluateKeyframeCurve(later.interpolateTypeRaw, later.curvePoints, p);
    const double e = curved ? *curved : easeKeyframeProgress(later.interpolateTypeRaw, later.interpolateType, p);
    k[lo].interpolateInto(later, e, layer);
}

void KeyframeContext::evaluateAt(int64_t timeUs, CompositionLayer &layer) const {
    interpolateKeyframesAt(keyframeArray, timeUs, layer);
}

const std::vector<Keyframe> &keyframesWithinDuration(const std::vector<Keyframe> &keyframes, int64_t durationUs,
                                                     std::vector<Keyframe> &storage) {
    if (keyframes.empty() || durationUs <= 0 || durationUs >= keyframes.back().timeOffsetUs) return keyframes;
    storage.clear();
    for (const Keyframe &k : keyframes)
        if (k.timeOffsetUs <= durationUs) storage.push_back(k);
    return storage;
}

void CompositionLayer::applyKeyframesAt(int64_t timelineUs) {
    if (keyframeContext.keyframeArray.empty()) return;
    std::vector<Keyframe> storage;
    const std::vector<Keyframe> &list =
        keyframesWithinDuration(keyframeContext.keyframeArray, endUs - startUs, storage);
    if (!list.empty()) interpolateKeyframesAt(list, timelineUs - startUs, *this);
}

double easeProgress(int type, double progress) {
    const double x = std::clamp(progress, 0.0, 1.0);
    switch (type) {
    case 1: return x * x * x;
    case 2: return 1.0 - (1.0 - x) * (1.0 - x) * (1.0 - x);
    case 3: return x * x * (3.0 - 2.0 * x);
    default: return x;
    }
}

CropRectF zoomRectAt(int zoomType, double intensity, double progress, const CropRectF &r) {
    if (zoomType == static_cast<int>(ZoomType::None)) return r;
    const double d = std::clamp(progress, 0.0, 1.0);
    double cx = (r.left + r.right) / 2.0;
    double cy = (r.top + r.bottom) / 2.0;
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    const double s = std::max(1.0, 1.0 + 0.2 * intensity);
    double nw = w / s;
    double nh = h / s;
    const double o = (w - w / s) / 2.0;
    const double q = (h - h / s) / 2.0;
    switch (static_cast<ZoomType>(zoomType)) {
    case ZoomType::ZoomOut: {
        const double k = s + (1.0 - s) * d;
        nw = w / k;
        nh = h / k;
        break;
    }
    case ZoomType::ZoomIn: {
        const double k = 1.0 + (s - 1.0) * d;
        nw = w / k;
        nh = h / k;
        break;
    }
    case ZoomType::TranslateToLeft: cx = cx + o - 2.0 * o * d; break;
    case ZoomType::TranslateToRight: cx = cx - o + 2.0 * o * d; break;
    case ZoomType::TranslateToTop: cy = cy + q - 2.0 * q * d; break;
    case ZoomType::TranslateToBottom: cy = cy - q + 2.0 * q * d; break;
    default: break;
    }
    CropRectF out;
    out.left = cx - nw / 2.0;
    out.right = cx + nw / 2.0;
    out.top = cy - nh / 2.0;
    out.bottom = cy + nh / 2.0;
    out.angle = r.angle;
    return out;
}

void CompositionLayer::applyZoomAt(int64_t timelineUs) {
    if (zoomType == static_cast<int>(ZoomType::None) || endUs - startUs <= 0) return;
    const double p = static_cast<double>(timelineUs - startUs) / static_cast<double>(endUs - startUs);
    int type = zoomType;
    if (type >= 1003 && type <= 1006) {
        int x = type == 1003 ? 1 : (type == 1004 ? -1 : 0);
        int y = type == 1005 ? 1 : (type == 1006 ? -1 : 0);
        const int turns = ((rotation % 4) + 4) % 4;
        for (int i = 0; i < turns; ++i) {
            const int nx = y, ny = -x;
            x = nx;
            y = ny;
        }
        if (isMirror) x = -x;
        if (isFlip) y = -y;
        type = x > 0 ? 1003 : x < 0 ? 1004 : y > 0 ? 1005 : y < 0 ? 1006 : 1000;
    }
    cropRect = zoomRectAt(type, zoomIntensity, p, cropRect);
}

std::map<std::string, std::string> parseSvgColorMap(const std::string &text) {
    std::map<std::string, std::string> out;
    if (text.empty()) return out;
    const nlohmann::json doc = parseKeptText(text);
    if (!doc.is_object()) return out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string()) continue;
        const auto key = normalizeHexRgb(it.key());
        const auto value = normalizeHexRgb(it.value().get<std::string>());
        if (key && value) out[*key] = *value;
    }
    return out;
}

std::string serializeSvgColorMap(const std::map<std::string, std::string> &map) {
    if (map.empty()) return {};
    nlohmann::json doc = nlohmann::json::object();
    for (const auto &[k, v] : map) doc[k] = v;
    return doc.dump();
}

} // namespace jx
