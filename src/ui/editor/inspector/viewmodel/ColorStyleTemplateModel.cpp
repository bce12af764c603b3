#include "ColorStyleTemplateModel.h"

#include <cmath>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include "utils/Log.h"

namespace jx {

namespace {

// The swatch glyph is authored on a 97-unit square drawn into 72 pixels.
constexpr int kSwatchPx = 72;
constexpr double kUnit = 72.0 / 97.0;

long long roundHalfAway(double v) { return std::llround(v); }

int opacityPercent(uint32_t argb) { return static_cast<int>(roundHalfAway((argb >> 24) / 255.0 * 100.0)); }

bool sameColour(uint32_t a, uint32_t b) {
    return (a & 0xFFFFFFu) == (b & 0xFFFFFFu) && opacityPercent(a) == opacityPercent(b);
}

bool sameTenths(double a, double b) { return roundHalfAway(a * 10.0) == roundHalfAway(b * 10.0); }

// Colours are stored as the unsigned ARGB number; anything else truncates.
uint32_t colourFromJson(const QJsonValue &v, uint32_t fallback) {
    if (!v.isDouble()) return fallback;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return fallback;
    return static_cast<uint32_t>(static_cast<long long>(d));
}

ColorStyleTemplate fromSettingsObject(const QJsonObject &o) {
    ColorStyleTemplate t;
    const auto num = [&o](const char *k, double d) { return o.value(QLatin1String(k)).toDouble(d); };
    const auto flag = [&o](const char *k, bool d) { return o.value(QLatin1String(k)).toBool(d); };
    t.id = o.value(QLatin1String("id")).toString();
    t.isDefault = flag("default", false);
    t.fillColor = colourFromJson(o.value(QLatin1String("fillColor")), t.fillColor);
    t.borderEnabled = flag("borderEnabled", t.borderEnabled);
    t.strokeColor = colourFromJson(o.value(QLatin1String("strokeColor")), t.strokeColor);
    t.strokeWidth = num("strokeWidth", t.strokeWidth);
    t.shadowEnabled = flag("shadowEnabled", t.shadowEnabled);
    t.shadowColor = colourFromJson(o.value(QLatin1String("shadowColor")), t.shadowColor);
    t.shadowBlur = o.value(QLatin1String("shadowBlur")).toInt(t.shadowBlur);
    t.shadowOffsetX = num("shadowOffsetX", t.shadowOffsetX);
    t.shadowOffsetY = num("shadowOffsetY", t.shadowOffsetY);
    t.backgroundEnabled = flag("backgroundEnabled", t.backgroundEnabled);
    t.backgroundColor = colourFromJson(o.value(QLatin1String("backgroundColor")), t.backgroundColor);
    t.backgroundRadius = o.value(QLatin1String("backgroundRadius")).toInt(t.backgroundRadius);
    t.backgroundPaddingX = num("backgroundPaddingX", t.backgroundPaddingX);
    t.backgroundPaddingY = num("backgroundPaddingY", t.backgroundPaddingY);
    t.backgroundOffsetX = num("backgroundOffsetX", t.backgroundOffsetX);
    t.backgroundOffsetY = num("backgroundOffsetY", t.backgroundOffsetY);
    return t;
}

QJsonObject toSettingsObject(const ColorStyleTemplate &t) {
    QJsonObject o;
    o.insert(QLatin1String("id"), t.id);
    o.insert(QLatin1String("default"), t.isDefault);
    o.insert(QLatin1String("fillColor"), static_cast<double>(t.fillColor));
    o.insert(QLatin1String("borderEnabled"), t.borderEnabled);
    o.insert(QLatin1String("strokeColor"), static_cast<double>(t.strokeColor));
    o.insert(QLatin1String("strokeWidth"), t.strokeWidth);
    o.insert(QLatin1String("shadowEnabled"), t.shadowEnabled);
    o.insert(QLatin1String("shadowColor"), static_cast<double>(t.shadowColor));
    o.insert(QLatin1String("shadowBlur"), t.shadowBlur);
    o.insert(QLatin1String("shadowOffsetX"), t.shadowOffsetX);
    o.insert(QLatin1String("shadowOffsetY"), t.shadowOffsetY);
    o.insert(QLatin1String("backgroundEnabled"), t.backgroundEnabled);
    o.insert(QLatin1String("backgroundColor"), static_cast<double>(t.backgroundColor));
    o.insert(QLatin1String("backgroundRadius"), t.backgroundRadius);
    o.insert(QLatin1String("backgroundPaddingX"), t.backgroundPaddingX);
    o.insert(QLatin1String("backgroundPaddingY"), t.backgroundPaddingY);
    o.insert(QLatin1String("backgroundOffsetX"), t.backgroundOffsetX);
    o.insert(QLatin1String("backgroundOffsetY"), t.backgroundOffsetY);
    return o;
}

// RRGGBBAA, exactly eight hex digits; anything else is transparent black.
uint32_t presetColour(const QJsonValue &v) {
    const QString s = v.toString();
    if (s.size() != 8) return 0;
    bool ok = false;
    const uint32_t rgba = s.toUInt(&ok, 16);
    if (!ok) return 0;
    return (rgba >> 8) | (rgba << 24);
}

ColorStyleTemplate fromPresetObject(const QJsonObject &o) {
    ColorStyleTemplate t;
    t.id = o.value(QLatin1String("ID")).toString();
    t.isDefault = o.value(QLatin1String("default")).toBool(true);
    t.fillColor = presetColour(o.value(QLatin1String("textColorHex")));
    t.strokeColor = presetColour(o.value(QLatin1String("strokeColorHex")));
    t.shadowColor = presetColour(o.value(QLatin1String("shadowColorHex")));
    t.backgroundColor = presetColour(o.value(QLatin1String("backgroundColorHex")));
    t.strokeWidth = o.value(QLatin1String("strokeWidth")).toDouble(0.0);
    t.backgroundPaddingX = o.value(QLatin1String("backgroundPaddingX")).toDouble(0.0);
    t.backgroundPaddingY = o.value(QLatin1String("backgroundPaddingY")).toDouble(0.0);
    t.backgroundOffsetX = o.value(QLatin1String("backgroundOffsetX")).toDouble(0.0);
    t.backgroundOffsetY = o.value(QLatin1String("backgroundOffsetY")).toDouble(0.0);
    t.borderEnabled = t.strokeWidth > 0.0 && (t.strokeColor >> 24) != 0;
    t.shadowEnabled = (t.shadowColor >> 24) != 0;
    t.backgroundEnabled = (t.backgroundColor >> 24) != 0;
    return t;
}

} // namespace

bool colorStyleMatches(const ColorStyleTemplate &t, const ColorStyleTemplate &s) {
    if (!sameColour(t.fillColor, s.fillColor)) return false;
    if (t.borderEnabled != s.borderEnabled || t.shadowEnabled != s.shadowEnabled ||
        t.backgroundEnabled != s.backgroundEnabled)
        return false;
    if (t.borderEnabled &&
        (!sameColour(t.strokeColor, s.strokeColor) || roundHalfAway(t.strokeWidth) != roundHalfAway(s.strokeWidth)))
        return false;
    if (t.shadowEnabled && (!sameColour(t.shadowColor, s.shadowColor) || t.shadowBlur != s.shadowBlur ||
                            t.shadowOffsetX != s.shadowOffsetX || t.shadowOffsetY != s.shadowOffsetY))
        return false;
    if (t.backgroundEnabled &&
        (!sameColour(t.backgroundColor, s.backgroundColor) || t.backgroundRadius != s.backgroundRadius ||
         !sameTenths(t.backgroundPaddingX, s.backgroundPaddingX) ||
         !sameTenths(t.backgroundPaddingY, s.backgroundPaddingY) ||
         !sameTenths(t.backgroundOffsetX, s.backgroundOffsetX) || !sameTenths(t.backgroundOffsetY, s.backgroundOffsetY)))
        return false;
    return true;
}

ColorStyleTemplateModel::ColorStyleTemplateModel(QObject *parent, const QString &presetsPath)
    : QAbstractListModel(parent) {
    load(presetsPath);
}

void ColorStyleTemplateModel::load(const QString &presetsPath) {
    const QByteArray stored = QSettings().value(QLatin1String(kSettingsKey)).toByteArray();
    if (!stored.isEmpty()) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored, &err);
        if (err.error != QJsonParseError::NoError || !doc.isArray()) {
            SPDLOG_WARN("ColorStyleTemplateModel::load: invalid JSON ({})",
                        err.error != QJsonParseError::NoError ? err.errorString().toStdString()
                                                              : std::string("not an array"));
        } else {
            for (const QJsonValue &v : doc.array()) {
                if (!v.isObject()) continue;
                ColorStyleTemplate t = fromSettingsObject(v.toObject());
                // Only user templates are ever stored; a flag saying otherwise
                // would make the row unremovable and break the row order.
                t.isDefault = false;
                if (!t.id.isEmpty()) rows_.push_back(t);
            }
        }
    }

    QFile file(presetsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        SPDLOG_WARN("ColorStyleTemplateModel::loadPresets: cannot open bundled presets");
    } else {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            SPDLOG_WARN("ColorStyleTemplateModel::loadPresets: invalid JSON ({})",
                        err.error != QJsonParseError::NoError ? err.errorString().toStdString()
                                                              : std::string("not an object"));
        } else {
            const QJsonArray presets = doc.object().value(QLatin1String("normal")).toArray();
            for (const QJsonValue &v : presets) {
                if (!v.isObject()) continue;
                ColorStyleTemplate t = fromPresetObject(v.toObject());
                t.isDefault = true;
                if (!t.id.isEmpty()) rows_.push_back(t);
            }
            SPDLOG_INFO("ColorStyleTemplateModel::loadPresets: {} preset(s)", presets.size());
        }
    }
    for (const ColorStyleTemplate &t : rows_) renderSwatch(t);
    SPDLOG_INFO("ColorStyleTemplateModel::load: {} entr(ies)", rows_.size());
}

void ColorStyleTemplateModel::save() const {
    QJsonArray array;
    for (const ColorStyleTemplate &t : rows_)
        if (!t.isDefault) array.append(toSettingsObject(t));
    QSettings().setValue(QLatin1String(kSettingsKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

int ColorStyleTemplateModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ColorStyleTemplateModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.model() != this || index.column() < 0 || index.row() < 0 ||
        index.row() >= rows_.size())
        return {};
    const ColorStyleTemplate &t = rows_[index.row()];
    switch (role) {
    case SwatchUrlRole: return QUrl::fromLocalFile(swatchPath(t));
    case BackgroundEnabledRole: return t.backgroundEnabled;
    case BackgroundColorRole: return QColor::fromRgba(t.backgroundColor);
    case IsDefaultRole: return t.isDefault;
    default: return {};
    }
}

QHash<int, QByteArray> ColorStyleTemplateModel::roleNames() const {
    return {{SwatchUrlRole, "swatchUrl"},
            {BackgroundEnabledRole, "backgroundEnabled"},
            {BackgroundColorRole, "backgroundColor"},
            {IsDefaultRole, "isDefault"}};
}

ColorStyleTemplate ColorStyleTemplateModel::at(int row) const {
    if (row < 0 || row >= rows_.size()) {
        SPDLOG_WARN("ColorStyleTemplateModel::at: out-of-range row={}", row);
        return {};
    }
    return rows_[row];
}

void ColorStyleTemplateModel::prepend(ColorStyleTemplate t) {
    t.isDefault = false;
    t.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    renderSwatch(t);
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.prepend(t);
    endInsertRows();
    save();
    SPDLOG_INFO("ColorStyleTemplateModel: saved text color-style template, count={}", rows_.size());
}

bool ColorStyleTemplateModel::removeAt(int row) {
    if (row < 0 || row >= rows_.size()) {
        SPDLOG_WARN("ColorStyleTemplateModel::removeAt: out-of-range row={}", row);
        return false;
    }
    if (rows_[row].isDefault) {
        SPDLOG_WARN("ColorStyleTemplateModel::removeAt: refusing to delete built-in preset row={}", row);
        return false;
    }
    const QString path = swatchPath(rows_[row]);
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
    if (!path.isEmpty()) QFile::remove(path);
    save();
    return true;
}

int ColorStyleTemplateModel::match(const ColorStyleTemplate &style) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (colorStyleMatches(rows_[i], style)) return i;
    return -1;
}

QString ColorStyleTemplateModel::swatchPath(const ColorStyleTemplate &t) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) return {};
    const QString folder = cache + QStringLiteral("/jx/color-style-templates");
    QDir().mkpath(folder);
    // Ids of user templates are generated, but the settings store is a file
    // anyone can edit: an id that is not a plain file name gets no swatch.
    if (t.id.isEmpty() || t.id.contains(QLatin1Char('/')) || t.id.contains(QLatin1Char('\\')) ||
        t.id == QLatin1String(".") || t.id == QLatin1String(".."))
        return {};
    return folder + QLatin1Char('/') + t.id + QStringLiteral(".png");
}

void ColorStyleTemplateModel::renderSwatch(const ColorStyleTemplate &t) {
    const QString path = swatchPath(t);
    if (path.isEmpty()) {
        SPDLOG_WARN("ColorStyleTemplateModel::renderSwatch: no writable cache dir");
        return;
    }
    QImage image(kSwatchPx, kSwatchPx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRect(QRectF(12.5 * kUnit, 12.5 * kUnit, 72.0 * kUnit, 23.75 * kUnit));
        QPainterPath stem;
        stem.addRect(QRectF(36.625 * kUnit, 12.5 * kUnit, 23.75 * kUnit, 72.0 * kUnit));
        const QPainterPath glyph = bar.united(stem);
        if (t.borderEnabled) {
            QPen pen(QColor::fromRgba(t.strokeColor), 10.625 * kUnit);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        p.setBrush(QColor::fromRgba(t.fillColor));
        p.drawPath(glyph);
    }
    if (!image.save(path, "PNG"))
        SPDLOG_WARN("ColorStyleTemplateModel::renderSwatch: failed to write '{}'", path.toStdString());
}

} // namespace jx
