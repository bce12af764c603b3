#include "project/EffectStates.h"

#include <cmath>
#include <limits>

#include "project/JsonFieldAccess.h"
#include "project/RecordReadHelpers.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr const char *kStoredSharpenName = "Sharpen";
constexpr const char *kHslEntryName = "HSL";

bool anyHslNonZero(const HslBands &bands) {
    for (const HslBand &b : bands)
        if (!b.isZero())
            return true;
    return false;
}

// Reads the bands present in an object keyed by band name; missing bands keep
// their values.
void readHslBands(const json &map, HslBands &bands) {
    if (!map.is_object())
        return;
    const HslBand zero;
    for (int i = 0; i < kHslBandCount; ++i) {
        const json *band = findMember(map, kHslBandNames[i]);
        if (!band)
            continue;
        bands[i].h = valueOr(*band, "h", zero.h);
        bands[i].s = valueOr(*band, "s", zero.s);
        bands[i].l = valueOr(*band, "l", zero.l);
    }
}

// Object of the bands that are not all 0.
json writeHslBands(const HslBands &bands) {
    json map = json::object();
    for (int i = 0; i < kHslBandCount; ++i) {
        if (bands[i].isZero())
            continue;
        map[kHslBandNames[i]] = json{{"h", bands[i].h}, {"s", bands[i].s}, {"l", bands[i].l}};
    }
    return map;
}

// A packed 0xAARRGGBB colour: the low 32 bits of any JSON integer, so that
// files with the signed and the unsigned spelling both read.
uint32_t readPackedColour(const json &object, std::string_view key, uint32_t fallback) {
    const json *v = findMember(object, key);
    if (!v)
        return fallback;
    if (v->is_boolean())
        return v->get<bool>() ? 1u : 0u;
    if (v->is_number_unsigned())
        return static_cast<uint32_t>(v->get<uint64_t>());
    if (v->is_number_integer())
        return static_cast<uint32_t>(static_cast<uint64_t>(v->get<int64_t>()));
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && d > double(std::numeric_limits<int64_t>::min()) &&
            d < double(std::numeric_limits<int64_t>::max()))
            return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
    }
    logTypeRepair(key, std::string("type must be number, but is ") + v->type_name());
    return fallback;
}

} // namespace

int adjustmentIndex(const std::string &name) {
    for (int i = 0; i < kAdjustmentCount; ++i)
        if (name == kAdjustmentNames[i])
            return i;
    return -1;
}

double &FilterAdjustments::named(int index) {
    double *fields[kAdjustmentCount] = {&exposure, &contrast, &brightness, &saturation,
                                        &vibrance, &tempture, &vignette,   &sharpness,
                                        &hue,      &highlight, &shadow,    &noiseReduction};
    return *fields[index];
}

double FilterAdjustments::named(int index) const { return const_cast<FilterAdjustments *>(this)->named(index); }

bool FilterAdjustments::isZero() const {
    for (int i = 0; i < kAdjustmentCount; ++i)
        if (named(i) != 0.0)
            return false;
    return !anyHslNonZero(hsl);
}

// ---- Filter -----------------------------------------------------------------

void from_json(const json &j, FilterState &f) {
    const FilterState d;
    f.type = valueOr(j, "type", d.type);
    f.filterId = valueOr(j, "filterId", d.filterId);
    if (f.filterId == 0)
        f.filterId = valueOr(j, "id", d.filterId); // older files name it "id"
    f.intensity = valueOr(j, "intensity", d.intensity);
    f.price = valueOr(j, "price", d.price);
    f.name = valueOr(j, "name", d.name);
    f.path = resolveProjectPath(valueOr(j, "path", d.path));

    f.adjustments.clear();
    f.hsl = HslBands{};
    f.hslVersion = 1;
    f.otherAdjustEntries.clear();

    const json *array = findMember(j, "adjustArray");
    if (!array || !array->is_array())
        return;
    json others = json::array();
    for (const json &entry : *array) {
        if (!entry.is_object())
            continue;
        std::string name = valueOr(entry, "name", std::string());
        if (name == kHslEntryName) {
            f.hslVersion = valueOr(entry, "version", 1);
            if (const json *map = findMember(entry, "valueMap"))
                readHslBands(*map, f.hsl);
            continue;
        }
        if (name == kStoredSharpenName)
            name = "sharpness";
        if (adjustmentIndex(name) >= 0)
            f.adjustments.emplace_back(name, valueOr(entry, "value", 0.0));
        else
            others.push_back(entry);
    }
    if (!others.empty())
        f.otherAdjustEntries = compactText(others);
}

void to_json(json &j, const FilterState &f) {
    j = json::object();
    j["type"] = f.type;
    j["filterId"] = f.filterId;
    j["intensity"] = f.intensity;
    j["price"] = f.price;
    j["name"] = f.name;
    j["path"] = toTargetDirectoryUri(f.path);

    json array = json::array();
    for (const auto &[name, value] : f.adjustments) {
        if (value == 0.0)
            continue;
        array.push_back(json{{"name", name == "sharpness" ? kStoredSharpenName : name}, {"value", value}});
    }
    if (anyHslNonZero(f.hsl))
        array.push_back(json{{"name", kHslEntryName}, {"valueMap", writeHslBands(f.hsl)}, {"version", f.hslVersion}});
    if (!f.otherAdjustEntries.empty()) {
        const json others = parseKeptText(f.otherAdjustEntries);
        if (others.is_array())
            for (const json &entry : others)
                array.push_back(entry);
    }
    if (!array.empty())
        j["adjustArray"] = std::move(array);
}

// ---- Filter adjustments -------------------------------------------------------

namespace {
constexpr std::array<const char *, kAdjustmentCount> kAdjustmentKeys = {
    "exposure", "contrast", "brightness", "saturation", "vibrance", "tempture",
    "vignette", "sharpness", "hue", "highlight", "shadow", "noiseReduction"};
}

void from_json(const json &j, FilterAdjustments &a) {
    for (int i = 0; i < kAdjustmentCount; ++i)
        a.named(i) = valueOr(j, kAdjustmentKeys[i], 0.0);
    a.hsl = HslBands{};
    if (const json *map = findMember(j, "hslValueMap"))
        readHslBands(*map, a.hsl);
}

void to_json(json &j, const FilterAdjustments &a) {
    j = nullptr;
    for (int i = 0; i < kAdjustmentCount; ++i)
        if (a.named(i) != 0.0)
            j[kAdjustmentKeys[i]] = a.named(i);
    if (anyHslNonZero(a.hsl))
        j["hslValueMap"] = writeHslBands(a.hsl);
}

// ---- Mask ---------------------------------------------------------------------

int maskTypeToWireCode(int type, bool isForward) {
    const int inverted = isForward ? 1 : 0;
    if (type >= 1 && type <= 24)
        return 2 * type - 1 + inverted;
    if (type == kMaskTypeCustomSvg)
        return 10001 + inverted;
    return 0;
}

void maskTypeFromWireCode(int code, int &type, bool &isForward) {
    int w = code;
    isForward = w != 0 && w % 2 == 0;
    if (isForward)
        w -= 1;
    if (w == 10001)
        type = kMaskTypeCustomSvg;
    else if (w >= 1 && w <= 29 && w % 2 != 0)
        type = (w + 1) / 2;
    else if (w >= 31 && w <= 47 && w % 2 != 0)
        type = (w - 31) / 2 + 16;
    else
        type = kMaskTypeNone;
}

void from_json(const json &j, MaskModel &m) {
    const MaskModel d;
    maskTypeFromWireCode(valueOr(j, "type", 0), m.type, m.isForward);
    m.centerX = valueOr(j, "centerX", d.centerX);
    m.centerY = valueOr(j, "centerY", d.centerY);
    m.radius = valueOr(j, "radius", d.radius);
    m.cornerRadius = valueOr(j, "cornerRadius", d.cornerRadius);
    m.areaWidth = valueOr(j, "areaWidth", d.areaWidth);
    m.areaHight = valueOr(j, "areaHight", d.areaHight);
    m.rotation = valueOr(j, "rotation", d.rotation);
    m.spread = valueOr(j, "spread", d.spread);
    m.scaleX = valueOr(j, "scaleX", d.scaleX);
    m.scaleY = valueOr(j, "scaleY", d.scaleY);
    m.customSVGContent = valueOr(j, "customSVGContent", d.customSVGContent);
    m.flipHorizontal = valueOr(j, "flipHorizontal", d.flipHorizontal);
    m.flipVertical = valueOr(j, "flipVertical", d.flipVertical);
}

void to_json(json &j, const MaskModel &m) {
    j = json::object();
    j["type"] = maskTypeToWireCode(m.type, m.isForward);
    j["centerX"] = m.centerX;
    j["centerY"] = m.centerY;
    j["radius"] = m.radius;
    j["cornerRadius"] = m.cornerRadius;
    j["areaWidth"] = m.areaWidth;
    j["areaHight"] = m.areaHight;
    j["rotation"] = m.rotation;
    j["spread"] = m.spread;
    j["scaleX"] = m.scaleX;
    j["scaleY"] = m.scaleY;
    if (!m.customSVGContent.empty())
        j["customSVGContent"] = m.customSVGContent;
    if (m.flipHorizontal)
        j["flipHorizontal"] = true;
    if (m.flipVertical)
        j["flipVertical"] = true;
}

// ---- Mosaic -------------------------------------------------------------------

void from_json(const json &j, MosaicModel &m) {
    const MosaicModel d;
    m.type = valueOr(j, "type", d.type);
    m.size = valueOr(j, "size", d.size);
    const json *mask = findMember(j, "mask");
    if (mask && mask->is_object()) {
        m.mask.uuid = valueOr(*mask, "uuid", std::string());
        m.mask.svgContent = valueOr(*mask, "svgContent", std::string());
        m.mask.width = valueOr(*mask, "width", 0);
        m.mask.height = valueOr(*mask, "height", 0);
    }
}

void to_json(json &j, const MosaicModel &m) {
    j = json::object();
    j["type"] = m.type;
    j["size"] = m.size;
    if (!m.mask.uuid.empty() || !m.mask.svgContent.empty()) {
        json mask = {{"uuid", m.mask.uuid}, {"svgContent", m.mask.svgContent}};
        if (m.mask.width > 0)
            mask["width"] = m.mask.width;
        if (m.mask.height > 0)
            mask["height"] = m.mask.height;
        j["mask"] = std::move(mask);
    }
}

// ---- Border and magnifier -------------------------------------------------------

void keyframeBorderFromJson(const json &j, BorderModel &b) {
    b.hexColor = valueOr(j, "hexColor", std::string("FFFFFFFF"));
    b.width = valueOr(j, "width", 0.0);
}

json keyframeBorderToJson(const BorderModel &b) { return json{{"hexColor", b.hexColor}, {"width", b.width}}; }

void magnifierBorderFromJson(const json &j, BorderModel &b) {
    const BorderModel d;
    b.hexColor = valueOr(j, "hexColor", d.hexColor);
    b.width = valueOr(j, "width", d.width);
    b.drawType = valueOr(j, "drawType", d.drawType);
}

json magnifierBorderToJson(const BorderModel &b) {
    return json{{"hexColor", b.hexColor}, {"width", b.width}, {"drawType", b.drawType}};
}

void from_json(const json &j, MagnifierModel &m) {
    const MagnifierModel d;
    m.uuid = valueOr(j, "uuid", d.uuid);
    m.maskSVGContent = valueOr(j, "maskSVGContent", d.maskSVGContent);
    m.coverSVGContent = valueOr(j, "coverSVGContent", d.coverSVGContent);
    m.zoomScale = valueOr(j, "zoomScale", d.zoomScale);
    // A stored lens without "border" has none (the cover-style presets),
    // although a new magnifier starts with one.
    const json *border = findMember(j, "border");
    if (border && border->is_object()) {
        BorderModel b;
        magnifierBorderFromJson(*border, b);
        m.border = b;
    } else {
        m.border.reset();
    }
}

void to_json(json &j, const MagnifierModel &m) {
    j = json::object();
    j["uuid"] = m.uuid;
    j["maskSVGContent"] = m.maskSVGContent;
    j["zoomScale"] = m.zoomScale;
    if (!m.coverSVGContent.empty())
        j["coverSVGContent"] = m.coverSVGContent;
    if (m.border)
        j["border"] = magnifierBorderToJson(*m.border);
}

// ---- Background, blur, photo cutout, frame shape -----------------------------------

void from_json(const json &j, BackgroundModel &b) {
    const BackgroundModel d;
    b.type = valueOr(j, "type", d.type);
    b.color = readPackedColour(j, "color", d.color);
    b.blurRadius = valueOr(j, "blurRadius", d.blurRadius);
    b.imagePath = resolveProjectPath(valueOr(j, "imagePath", d.imagePath));
    b.gradientId = valueOr(j, "gradientId", d.gradientId);
}

void to_json(json &j, const BackgroundModel &b) {
    j = json::object();
    j["type"] = b.type;
    j["color"] = static_cast<int32_t>(b.color); // signed, as the mobile apps write it
    j["blurRadius"] = b.blurRadius;
    j["imagePath"] = toTargetDirectoryUri(b.imagePath);
    j["gradientId"] = b.gradientId;
}

void from_json(const json &j, BlurState &b) {
    const BlurState d;
    b.type = valueOr(j, "type", d.type);
    b.radius = valueOr(j, "radius", d.radius);
    b.centerX = valueOr(j, "centerX", d.centerX);
    b.centerY = valueOr(j, "centerY", d.centerY);
}

void to_json(json &j, const BlurState &b) {
    j = json::object();
    j["type"] = b.type;
    j["radius"] = b.radius;
    if (b.type == kBlurTypeRadial) {
        j["centerX"] = b.centerX;
        j["centerY"] = b.centerY;
    }
}

void from_json(const json &j, PhotoCutoutState &p) {
    p.maskPath = resolveProjectPath(valueOr(j, "maskPath", std::string()));
    p.imagePath = resolveProjectPath(valueOr(j, "imagePath", std::string()));
}

void to_json(json &j, const PhotoCutoutState &p) {
    j = json::object();
    j["maskPath"] = toTargetDirectoryUri(p.maskPath);
    j["imagePath"] = toTargetDirectoryUri(p.imagePath);
}

void from_json(const json &j, FrameSvgInfo &f) {
    const FrameSvgInfo d;
    f.createTimeMs = valueOr(j, "createTimeMs", d.createTimeMs);
    f.identifier = valueOr(j, "identifier", d.identifier);
    f.imagePath = valueOr(j, "imagePath", d.imagePath);
    f.ratioWidth = valueOr(j, "ratioWidth", d.ratioWidth);
    f.ratioHeight = valueOr(j, "ratioHeight", d.ratioHeight);
    f.resourceLibraryType = valueOr(j, "resourceLibraryType", d.resourceLibraryType);
    f.valid = !f.identifier.empty() && f.ratioWidth > 0 && f.ratioHeight > 0;
}

void to_json(json &j, const FrameSvgInfo &f) {
    j = json::object();
    j["createTimeMs"] = f.createTimeMs;
    j["identifier"] = f.identifier;
    j["imagePath"] = f.imagePath;
    j["ratioWidth"] = f.ratioWidth;
    j["ratioHeight"] = f.ratioHeight;
    j["resourceLibraryType"] = f.resourceLibraryType;
}

} // namespace jx
