#include "project/KeyframeCurvePresets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocale>
#include <QVariantMap>

#include "utils/Aes128Cbc.h"
#include "utils/BuildSecrets.h"
#include "utils/Log.h"

// A build that carries the enciphered preset document generates this file
// (one definition: static constexpr char kBuiltinPresetBase64[] = "...";).
#if __has_include("JxKeyframeCurvePresets.inc")
#include "JxKeyframeCurvePresets.inc"
#else
static constexpr char kBuiltinPresetBase64[] = "";
#endif

namespace jx {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct PresetName {
    int id;
    const char *name;
};

constexpr std::array<PresetName, kKeyframeCurvePresetCount> kPresetNames = {{
    {0, "Line"},      {101, "EaseIn"},   {103, "Cubic"},    {105, "CubicOut"}, {107, "QuartIn"},
    {109, "Circ"},    {111, "CircOut"},  {113, "BackIn"},   {115, "Stutter1"}, {117, "Stutter3"},
    {10025, "Damp2"}, {10027, "Damp4"},  {10029, "Damp6"},  {100, "Ease"},     {102, "EaseOut"},
    {104, "CubicIn"}, {106, "Quart"},    {108, "QuartOut"}, {110, "CircIn"},   {112, "Back"},
    {114, "BackOut"}, {116, "Stutter2"}, {10024, "Damp1"},  {10026, "Damp3"},  {10028, "Damp5"},
}};

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Key and IV of the preset document: printable hexadecimal text derived from
// the build's package configuration key, so the document has its own key.
std::optional<std::pair<std::string, std::string>> presetKeyAndIv() {
    if (!hasBuildSecrets()) return std::nullopt;
    const std::string_view secret = packageConfigKeyString();
    QByteArray material("jx-keyframe-curve-presets:");
    material.append(secret.data(), static_cast<qsizetype>(secret.size()));
    const QByteArray hex = QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex();
    return std::make_pair(hex.left(16).toStdString(), hex.mid(16, 16).toStdString());
}

struct PresetText {
    std::string base64;
    bool usable = false;
};

PresetText overridePresetBase64() {
    const char *env = std::getenv("KEY_FRAME_PRESET_PATH");
    const std::string path = trimmed(env ? env : "");
    if (path.empty()) return {trimmed(kBuiltinPresetBase64), true};
    std::ifstream in(path);
    if (!in) {
        SPDLOG_WARN("KeyframeCurvePresets: failed to open preset override '{}'", path);
        return {};
    }
    SPDLOG_INFO("KeyframeCurvePresets: using override preset from '{}'", path);
    std::stringstream ss;
    ss << in.rdbuf();
    return {trimmed(ss.str()), true};
}

std::optional<std::string> decryptPresetBase64(const std::string &base64) {
    const auto keyIv = presetKeyAndIv();
    if (base64.empty()) {
        SPDLOG_INFO("KeyframeCurvePresets: this build carries no preset document; built-in easing applies");
        return std::nullopt;
    }
    if (!keyIv) {
        SPDLOG_ERROR("KeyframeCurvePresets: AES decrypt failed for preset resource");
        SPDLOG_WARN("KeyframeCurvePresets: this build has no secret values, so no preset key");
        return std::nullopt;
    }
    const QByteArray cipher =
        QByteArray::fromBase64(QByteArray::fromStdString(base64), QByteArray::AbortOnBase64DecodingErrors);
    const ByteVector bytes(cipher.begin(), cipher.end());
    const auto plain = aes128CbcPkcs7Decrypt(bytes, reinterpret_cast<const std::uint8_t *>(keyIv->first.data()),
                                             reinterpret_cast<const std::uint8_t *>(keyIv->second.data()));
    if (!plain || cipher.isEmpty()) {
        SPDLOG_ERROR("KeyframeCurvePresets: AES decrypt failed for preset resource");
        return std::nullopt;
    }
    return std::string(plain->begin(), plain->end());
}

double number(const nlohmann::json &obj, const char *key, double def) {
    if (!obj.is_object()) return def;
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<double>() : def;
}

CurvePoint point(const nlohmann::json &obj, const char *key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_object()) return {};
    return {number(*it, "x", 0.0), number(*it, "y", 0.0)};
}

std::vector<CurveSegment> segmentsFromArray(const nlohmann::json &array) {
    std::vector<CurveSegment> out;
    if (!array.is_array()) return out;
    for (const auto &item : array) {
        if (!item.is_object()) continue;
        CurveSegment s;
        s.start = number(item, "start", 0.0);
        s.length = number(item, "length", 1.0);
        s.fromPoint = point(item, "fromPoint");
        s.toPoint = point(item, "toPoint");
        s.controlPoint1 = point(item, "controlPoint1");
        s.controlPoint2 = point(item, "controlPoint2");
        if (s.length > 0.0 && s.fromPoint.x < s.toPoint.x) out.push_back(s);
    }
    return out;
}

std::optional<KeyframeCurvePreset> presetFromJson(const nlohmann::json &root, int id, const char *builtinName,
                                                  const std::string &languageKey) {
    auto it = root.find(std::to_string(id));
    if (it == root.end() || !it->is_object() || it->empty()) {
        SPDLOG_WARN("KeyframeCurvePresets: missing preset {}", id);
        return std::nullopt;
    }
    KeyframeCurvePreset preset;
    preset.id = id;
    const auto loc = it->find("localizable");
    preset.label = localizedPresetLabel(loc != it->end() ? *loc : nlohmann::json(), id, builtinName, languageKey);
    const auto curve = it->find("curve");
    if (curve != it->end()) preset.segments = segmentsFromArray(*curve);
    if (preset.segments.empty()) {
        SPDLOG_WARN("KeyframeCurvePresets: preset {} has no curve segments", id);
        return std::nullopt;
    }
    return preset;
}

void logLoadedPresetCount(std::size_t count) {
    if (count == kKeyframeCurvePresetCount)
        SPDLOG_INFO("KeyframeCurvePresets: loaded {} preset(s)", count);
    else
        SPDLOG_WARN("KeyframeCurvePresets: loaded {} preset(s), expected {}. Check KEY_FRAME_PRESET_PATH.", count,
                    kKeyframeCurvePresetCount);
}

using SegmentKey = std::array<double, 10>;

SegmentKey segmentKey(const CurveSegment &s) {
    return {s.start,     s.length,          s.fromPoint.x,     s.fromPoint.y,     s.toPoint.x,
            s.toPoint.y, s.controlPoint1.x, s.controlPoint1.y, s.controlPoint2.x, s.controlPoint2.y};
}

double sampleTable(const std::array<double, 1000> &table, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double pos = t * 999.0;
    const int i = std::clamp(static_cast<int>(std::floor(pos)), 0, 999);
    const int j = std::min(i + 1, 999);
    return table[static_cast<std::size_t>(i)] +
           (pos - i) * (table[static_cast<std::size_t>(j)] - table[static_cast<std::size_t>(i)]);
}

double cubicOut(double x) { return 1.0 - (1.0 - x) * (1.0 - x) * (1.0 - x); }

} // namespace

std::string presetLabelLanguageKey(const std::string &localeName) {
    if (localeName.rfind("zh_TW", 0) == 0 || localeName.rfind("zh_HK", 0) == 0) return "zh-Hant";
    if (localeName.rfind("zh", 0) == 0) return "zh-Hans";
    return "en";
}

std::string localizedPresetLabel(const nlohmann::json &localizable, int id, const std::string &builtinName,
                                 const std::string &languageKey) {
    auto text = [&localizable](const std::string &key) -> std::string {
        if (!localizable.is_object()) return {};
        auto it = localizable.find(key);
        return it != localizable.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string label = text(languageKey);
    if (label.empty()) label = text("en");
    if (label.empty()) label = builtinName;
    if (id == 0 && label == "Linear") label = "Line";
    return label;
}

std::vector<KeyframeCurvePreset> keyframeCurvePresetsFromJson(const nlohmann::json &root,
                                                              const std::string &languageKey) {
    std::vector<KeyframeCurvePreset> presets;
    for (const PresetName &p : kPresetNames)
        if (auto preset = presetFromJson(root, p.id, p.name, languageKey)) presets.push_back(std::move(*preset));
    return presets;
}

std::vector<KeyframeCurvePreset> loadKeyframeCurvePresets() {
    const PresetText text = overridePresetBase64();
    std::vector<KeyframeCurvePreset> presets;
    if (text.usable) {
        if (const auto plain = decryptPresetBase64(text.base64)) {
            nlohmann::json root;
            try {
                root = nlohmann::json::parse(*plain);
            } catch (const nlohmann::json::parse_error &e) {
                SPDLOG_WARN("KeyframeCurvePresets: preset JSON parse failed at offset {}", e.byte);
                root = nullptr;
            }
            if (root.is_object())
                presets =
                    keyframeCurvePresetsFromJson(root, presetLabelLanguageKey(QLocale::system().name().toStdString()));
            else if (!root.is_null())
                SPDLOG_WARN("KeyframeCurvePresets: preset JSON parse failed at offset {}", 0);
        }
    }
    logLoadedPresetCount(presets.size());
    return presets;
}

const std::vector<KeyframeCurvePreset> &keyframeCurvePresets() {
    static const std::vector<KeyframeCurvePreset> presets = loadKeyframeCurvePresets();
    return presets;
}

std::string encipherKeyframePresetDocument(const std::string &plainJson) {
    const auto keyIv = presetKeyAndIv();
    if (!keyIv) return {};
    const ByteVector cipher =
        aes128CbcPkcs7Encrypt(toBytes(plainJson), reinterpret_cast<const std::uint8_t *>(keyIv->first.data()),
                              reinterpret_cast<const std::uint8_t *>(keyIv->second.data()));
    const QByteArray bytes(reinterpret_cast<const char *>(cipher.data()), static_cast<qsizetype>(cipher.size()));
    return bytes.toBase64().toStdString();
}

std::vector<CurveSegment> curveSegmentsFromJsonText(const std::string &text) {
    if (text.empty()) return {};
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_array()) return segmentsFromArray(doc);
    if (!doc.is_object()) return {};
    auto curve = doc.find("curve");
    if (curve != doc.end() && curve->is_array() && !curve->empty()) return segmentsFromArray(*curve);
    auto segments = doc.find("segments");
    return segments != doc.end() ? segmentsFromArray(*segments) : std::vector<CurveSegment>{};
}

std::array<double, 1000> bakeCurveSegmentTable(const CurveSegment &s) {
    std::array<double, 1000> xs{};
    std::array<double, 1000> ys{};
    for (int k = 0; k < 1000; ++k) {
        const double u = k / 999.0;
        const double v = 1.0 - u;
        const double a = v * v * v, b = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
        xs[k] = a * s.fromPoint.x + b * s.controlPoint1.x + c * s.controlPoint2.x + d * s.toPoint.x;
        ys[k] = a * s.fromPoint.y + b * s.controlPoint1.y + c * s.controlPoint2.y + d * s.toPoint.y;
    }
    std::array<double, 1000> table{};
    int cursor = 0;
    for (int j = 0; j < 1000; ++j) {
        const double target = s.fromPoint.x + (s.toPoint.x - s.fromPoint.x) * j / 999.0;
        while (cursor + 1 < 1000 && xs[cursor + 1] < target) ++cursor;
        if (cursor + 1 < 1000) {
            const double dx = xs[cursor + 1] - xs[cursor];
            const double f = std::abs(dx) > 1e-12 ? std::clamp((target - xs[cursor]) / dx, 0.0, 1.0) : 0.0;
            table[j] = ys[cursor] + f * (ys[cursor + 1] - ys[cursor]);
        } else {
            table[j] = ys[999];
        }
    }
    return table;
}

double sampleCurveSegment(const CurveSegment &segment, double t) {
    return sampleTable(bakeCurveSegmentTable(segment), t);
}

double sampleCurveSegmentCached(const CurveSegment &segment, double t) {
    static std::mutex mutex;
    static std::map<SegmentKey, std::unique_ptr<std::array<double, 1000>>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto &table = tables[segmentKey(segment)];
    if (!table) table = std::make_unique<std::array<double, 1000>>(bakeCurveSegmentTable(segment));
    return sampleTable(*table, t);
}

std::optional<double> evaluateCurveSegments(const std::vector<CurveSegment> &segments, double progress, bool useCache) {
    if (segments.empty()) return std::nullopt;
    const double p = std::clamp(progress, 0.0, 1.0);
    const CurveSegment *chosen = &segments.back();
    for (const CurveSegment &s : segments) {
        if (p >= s.start && p <= s.start + s.length) {
            chosen = &s;
            break;
        }
    }
    double t = p;
    if (chosen->length > 0.0) t = std::clamp((p - chosen->start) / chosen->length, 0.0, 1.0);
    return useCache ? sampleCurveSegmentCached(*chosen, t) : sampleCurveSegment(*chosen, t);
}

std::optional<double> evaluateKeyframeCurve(int curveId, const std::string &customCurveText, double progress) {
    if (curveId == kCustomCurveId)
        return evaluateCurveSegments(curveSegmentsFromJsonText(customCurveText), progress, false);
    for (const KeyframeCurvePreset &preset : keyframeCurvePresets())
        if (preset.id == curveId) return evaluateCurveSegments(preset.segments, progress, true);
    return std::nullopt;
}

double easeKeyframeProgress(int curveId, int fallbackType, double progress) {
    const double x = std::clamp(progress, 0.0, 1.0);
    const double cubicIn = x * x * x;
    const double smooth = x * x * (3.0 - 2.0 * x);
    switch (curveId) {
    case 1:
    case 101:
    case 104:
    case 107:
    case 110:
    case 113: return cubicIn;
    case 2:
    case 102:
    case 105:
    case 108:
    case 111:
    case 114: return cubicOut(x);
    case 3:
    case 100:
    case 103:
    case 106:
    case 109:
    case 112: return smooth;
    case 115: return std::floor(6.0 * x) / 6.0;
    case 116: return std::floor(4.0 * x) * 0.25;
    case 117: return std::floor(8.0 * x) * 0.125;
    default: break;
    }
    if (curveId >= 10024 && curveId <= 10029) {
        const int k = curveId - 10023;
        return cubicOut(x) + 0.18 * (1.0 - x) * std::exp(-4.0 * x) * std::sin(2.0 * kPi * k * x);
    }
    switch (fallbackType) {
    case 1: return cubicIn;
    case 2: return cubicOut(x);
    case 3: return smooth;
    default: return x;
    }
}

QVariantList speedPointsToVariantList(const std::vector<SpeedPoint> &points) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const SpeedPoint &p : points) {
        QVariantMap m;
        m.insert(QStringLiteral("x"), p.x);
        m.insert(QStringLiteral("y"), p.y);
        list.push_back(m);
    }
    return list;
}

std::vector<SpeedPoint> speedPointsFromVariantList(const QVariantList &list) {
    std::vector<SpeedPoint> points;
    points.reserve(static_cast<std::size_t>(list.size()));
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        points.push_back(
            SpeedPoint{m.value(QStringLiteral("x"), 0.0).toDouble(), m.value(QStringLiteral("y"), 0.0).toDouble()});
    }
    return points;
}

} // namespace jx
