// The inspector's text members: content, title-template fields, the text
// style (of the active field for a title template) and the colour styles.

#include "InspectorViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

#include <QFontDatabase>

#include "TextLayoutMeasure.h"
#include "TitleFieldStyleAccess.h"
#include "project/CompositionLayer.h"
#include "project/SubtitleItem.h"
#include "render/TextRasterizer.h"
#include "render/TitleTemplateRegistry.h"
#include "ui/editor/preview/PreviewTextRaster.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {

void setColourPair(nlohmann::json &entry, const char *name, uint32_t argb) {
    const auto [hex, opacity] = argbToHexOpacity(argb);
    entry[std::string(name) + "ColorHex"] = hex;
    entry[std::string(name) + "ColorOpacity"] = opacity;
}

// A title field calls its fill the text colour.
template <typename T> uint32_t fillOf(const T &x) {
    if constexpr (requires { x.textColor; })
        return x.textColor;
    else
        return x.fillColor;
}

// The sixteen colour fields, named alike in the style record, a template and
// a title field.
template <typename From, typename To> void copyColourFields(const From &f, To &t) {
    t.fillColor = fillOf(f);
    t.borderEnabled = f.borderEnabled;
    t.strokeColor = f.strokeColor;
    t.strokeWidth = f.strokeWidth;
    t.shadowEnabled = f.shadowEnabled;
    t.shadowColor = f.shadowColor;
    t.shadowBlur = f.shadowBlur;
    t.shadowOffsetX = f.shadowOffsetX;
    t.shadowOffsetY = f.shadowOffsetY;
    t.backgroundEnabled = f.backgroundEnabled;
    t.backgroundColor = f.backgroundColor;
    t.backgroundRadius = f.backgroundRadius;
    t.backgroundPaddingX = f.backgroundPaddingX;
    t.backgroundPaddingY = f.backgroundPaddingY;
    t.backgroundOffsetX = f.backgroundOffsetX;
    t.backgroundOffsetY = f.backgroundOffsetY;
}

} // namespace

void InspectorViewModel::createColorStyleModel() {
    colorStyles_ = new ColorStyleTemplateModel(this);
    fonts_ = new FontListModel(this);
}

bool InspectorViewModel::selectedText(QString *uuid) const { return selectedOfKind({Text}, uuid); }

bool InspectorViewModel::beginOwnMacro(const QString &description) {
    if (!session_ || session_->isMacroOpen()) return false;
    session_->beginMacro(description);
    return session_->isMacroOpen();
}

// --- Content and title fields -------------------------------------------------------

QString InspectorViewModel::textContent() const {
    QString uuid;
    if (!selectedText(&uuid)) return {};
    return effects()->subtitleItemStyle(uuid).value(QStringLiteral("content")).toString();
}

void InspectorViewModel::setTextContent(const QString &text) {
    QString uuid;
    if (selectedText(&uuid)) effects()->setSubtitleContent(uuid, text);
}

QString InspectorViewModel::textPlaceholder() const {
    QString uuid;
    if (!selectedText(&uuid)) return {};
    return effects()->subtitleItemStyle(uuid).value(QStringLiteral("placeholder")).toString();
}

int InspectorViewModel::titleType() const {
    QString uuid;
    if (!selectedText(&uuid)) return kTitleTypePlainText;
    return effects()->subtitleItemStyle(uuid).value(QStringLiteral("titleType"), 0).toInt();
}

bool InspectorViewModel::isTextLocked() const {
    // Presets 1 to 4 fix their text when inserted.
    const int type = titleType();
    QString uuid;
    return selectedText(&uuid) && type >= 1 && type <= 4;
}

bool InspectorViewModel::isNonStandardTextPreset() const {
    QString uuid;
    if (!selectedText(&uuid)) return false;
    if (isTitleTemplate()) return true;
    const int type = titleType();
    return !(type == kTitleTypePlainText || type == 80001 || type == 80002 || type == 80003 || type == 81001);
}

void InspectorViewModel::requestEditSelectedText() try {
    SPDLOG_INFO("InspectorViewModel::requestEditSelectedText: kind={}", kind_);
    Q_EMIT requestFocusTextEditor();
} catch (...) {
    reportEntryFailure("InspectorViewModel::requestEditSelectedText");
}

bool InspectorViewModel::isTitleTemplate() const {
    QString uuid;
    return selectedText(&uuid) && !session_->subtitleTitleTemplateMd5(uuid).isEmpty();
}

int InspectorViewModel::titleTemplateCount() const {
    QString uuid;
    if (!selectedText(&uuid)) return 0;
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    return fields.ok ? static_cast<int>(fields.order.size()) : 0;
}

int InspectorViewModel::activeTitleField() const {
    const int count = titleTemplateCount();
    return count < 1 ? 0 : std::clamp(activeTitleField_, 0, count - 1);
}

void InspectorViewModel::setActiveTitleField(int field) {
    const int count = titleTemplateCount();
    const int next = count < 1 ? 0 : std::clamp(field, 0, count - 1);
    if (next == activeTitleField_) return;
    activeTitleField_ = next;
    Q_EMIT activeTitleFieldChanged();
    Q_EMIT subtitleChanged();
}

QString InspectorViewModel::titleTemplateTextAt(int row) const try {
    QString uuid;
    if (!selectedText(&uuid)) return {};
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return {};
    const QStringList texts = session_->subtitleTitleTemplateTexts(uuid);
    const int t = fields.order[static_cast<size_t>(row)];
    return t >= 0 && t < texts.size() ? texts[t] : QString();
} catch (...) {
    reportEntryFailure("InspectorViewModel::titleTemplateTextAt");
    return {};
}

QString InspectorViewModel::titleTemplatePlaceholderAt(int row) const try {
    QString uuid;
    if (!selectedText(&uuid)) return {};
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return {};
    return QString::fromStdString(fields.spec.titles[static_cast<size_t>(fields.order[static_cast<size_t>(row)])].text);
} catch (...) {
    reportEntryFailure("InspectorViewModel::titleTemplatePlaceholderAt");
    return {};
}

int InspectorViewModel::titleTemplateMaxLinesAt(int row) const try {
    QString uuid;
    if (!selectedText(&uuid)) return 0;
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return 0;
    return fields.spec.titles[static_cast<size_t>(fields.order[static_cast<size_t>(row)])].maxLines;
} catch (...) {
    reportEntryFailure("InspectorViewModel::titleTemplateMaxLinesAt");
    return {};
}

void InspectorViewModel::setTitleTemplateText(int row, const QString &text) try {
    QString uuid;
    if (!selectedText(&uuid)) return;
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return;
    QStringList texts = session_->subtitleTitleTemplateTexts(uuid);
    // A list of another length (an older template version, a damaged file)
    // is resized, never cleared: the other fields keep what the user typed.
    const auto titleCount = static_cast<qsizetype>(fields.spec.titles.size());
    while (texts.size() < titleCount) texts.append(QString());
    if (texts.size() > titleCount) texts.resize(titleCount);
    const int t = fields.order[static_cast<size_t>(row)];
    if (t < 0 || t >= texts.size() || texts[t] == text) return;
    texts[t] = text;
    effects()->setSubtitleTitleTemplateTexts(uuid, texts);
} catch (...) {
    reportEntryFailure("InspectorViewModel::setTitleTemplateText");
}

// --- Limiters and line counts --------------------------------------------------------

namespace {

// The family to draw a template title with: its font file, registered once
// per path with the font database. Empty when the file cannot be loaded.
QString templateFontFamily(const std::filesystem::path &file) {
    static std::map<std::filesystem::path, QString> registered;
    if (const auto it = registered.find(file); it != registered.end()) return it->second;
    QString family;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    if (id < 0) {
        SPDLOG_WARN("registerTemplateFont: addApplicationFont failed for '{}'", file.string());
    } else if (const QStringList families = QFontDatabase::applicationFontFamilies(id); !families.isEmpty()) {
        family = families.first();
    }
    registered.emplace(file, family);
    return family;
}

} // namespace

QString InspectorViewModel::titleTemplateEnforcedTextAt(int row, const QString &candidate) try {
    QString uuid;
    if (candidate.isEmpty() || !selectedText(&uuid)) return candidate;
    const QString md5 = session_->subtitleTitleTemplateMd5(uuid);
    const TitleTemplateFields fields = loadTitleTemplateFields(md5);
    const int width = session_->projectCanvasSize().width();
    if (!fields.validRow(row) || width <= 0) return candidate;
    const double x = width / tpl::TitleTemplateSpec::kReferenceWidth * fields.spec.scale;
    const tpl::TitleTemplateTitle &title = fields.spec.titles[static_cast<size_t>(fields.order[static_cast<size_t>(row)])];
    QString family;
    if (!title.fontFilePath.empty()) {
        std::filesystem::path file = title.fontFilePath;
        if (file.is_relative()) file = tpl::payloadDirForMd5(md5.toStdString()) / file;
        family = templateFontFamily(file);
    }
    QFont font(family.isEmpty() ? QStringLiteral("sans-serif") : family);
    font.setBold(title.bold);
    font.setItalic(title.italic);
    const double boxWidth = title.maxWidth > 0.0 ? title.maxWidth * x : 0.0;
    const double boxHeight = title.maxHeight > 0.0 ? title.maxHeight * x : 0.0;
    const int wrap = boxWidth > 0.0 ? static_cast<int>(std::ceil(boxWidth)) : 0;
    // Auto-fit shrinks the font until the block fits its box (at most 8
    // tries, never below a fifth); the line limit applies to the final size.
    double factor = 1.0;
    const auto fontAt = [&](double f) {
        QFont sized = font;
        sized.setPixelSize(std::max(1, static_cast<int>(std::lround(title.fontPointSize * x * f))));
        return sized;
    };
    if (title.adjustsFontSizeToFit && boxWidth > 0.0) {
        for (int i = 0; i < 8; ++i) {
            const TextLineFit fit = fitTextLines(fontAt(factor), candidate, wrap);
            double excess = fit.width / boxWidth;
            if (boxHeight > 0.0) excess = std::max(excess, fit.height / boxHeight);
            if (excess <= 1.0) break;
            factor = std::clamp(factor / excess, 0.2, 1.0);
        }
    }
    const TextLineFit fit = fitTextLines(fontAt(factor), candidate, wrap, title.maxLines);
    return fit.cut ? fit.kept : candidate;
} catch (...) {
    reportEntryFailure("InspectorViewModel::titleTemplateEnforcedTextAt");
    return {};
}

int InspectorViewModel::currentSubtitleWrappedLineCount(const QString &uuid) try {
    if (!session_ || uuid.isEmpty()) return 0;
    const QSize canvas = session_->projectCanvasSize();
    if (canvas.width() <= 0 || canvas.height() <= 0) return 0;
    const CompositionFrame frame = session_->compositionFrameAtUs(session_->playheadUs());
    const std::string id = uuid.toStdString();
    const auto it = std::find_if(frame.layers.begin(), frame.layers.end(), [&](const CompositionLayer &l) {
        return l.kind == kLayerKindText && l.sliceUuid == id;
    });
    if (it == frame.layers.end()) return 0;
    const double scale = std::isfinite(it->transform.scale) && it->transform.scale > 0.0 ? it->transform.scale : 1.0;
    const int width = std::max(1, static_cast<int>(std::lround(canvas.width() * scale)));
    // The renderer's font: the stored size scaled from the reference width.
    QFont font(it->fontFamily.empty() ? QStringLiteral("sans-serif") : QString::fromStdString(it->fontFamily));
    font.setPixelSize(scaledFontPointSize(it->fontPointSize, width));
    font.setBold(it->bold);
    font.setItalic(it->italic);
    const int wrap =
        it->widthBehavior == 1 && it->widthNorm > 0.0 ? static_cast<int>(std::ceil(width * it->widthNorm)) : 0;
    const QString text = caseTransformedLines(QString::fromStdString(it->text), it->textCase).join(QLatin1Char('\n'));
    return fitTextLines(font, text, wrap).lineCount;
} catch (...) {
    reportEntryFailure("InspectorViewModel::currentSubtitleWrappedLineCount");
    return {};
}

// --- Style -----------------------------------------------------------------------------

SubtitleTextStyle InspectorViewModel::textStyleSnapshot(const QString &uuid) const {
    SubtitleTextStyle s = effects() ? effects()->subtitleTextStyle(uuid) : SubtitleTextStyle{};
    if (!session_ || session_->subtitleTitleTemplateMd5(uuid).isEmpty()) return s;
    const TemplateTitleStyle t = readTitleFieldStyle(*session_, uuid, activeTitleField());
    s.bold = t.bold;
    s.italic = t.italic;
    copyColourFields(t, s);
    s.alignment = t.alignment;
    s.fontPointSize = t.fontPointSize;
    s.letterSpacing = t.kern;
    s.lineHeight = t.lineSpacing;
    s.textCase = t.textCase;
    return s;
}

void InspectorViewModel::writeTextStyle(const std::function<void(SubtitleTextStyle &)> &plain,
                                        const std::function<void(nlohmann::json &)> &titlePatch) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    if (titlePatch && !session_->subtitleTitleTemplateMd5(uuid).isEmpty()) {
        patchActiveTitleField(*session_, uuid, activeTitleField(), titlePatch);
        return;
    }
    // The stored record, not the values a keyframe shows at the playhead: an
    // edit of one field must not bake an animated size into the base.
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    plain(s);
    effects()->setSubtitleStyle(uuid, s);
}

namespace {
QString currentUuidOrEmpty(const QPointer<EditorSession> &s) { return s ? s->selectedClipId() : QString(); }

constexpr double kNewTextBackgroundPadding = 8.64;

} // namespace

#define JX_TEXT_STYLE_GETTER(Type, name, expr)                                                                        \
    Type InspectorViewModel::name() const {                                                                           \
        QString uuid;                                                                                                 \
        const SubtitleTextStyle s = selectedText(&uuid) ? textStyleSnapshot(uuid) : SubtitleTextStyle{};             \
        return expr;                                                                                                  \
    }

JX_TEXT_STYLE_GETTER(QColor, fillColor, QColor::fromRgba(s.fillColor))
JX_TEXT_STYLE_GETTER(bool, borderEnabled, s.borderEnabled)
JX_TEXT_STYLE_GETTER(QColor, strokeColor, QColor::fromRgba(s.strokeColor))
JX_TEXT_STYLE_GETTER(double, strokeWidth, s.strokeWidth)
JX_TEXT_STYLE_GETTER(bool, backgroundEnabled, s.backgroundEnabled)
JX_TEXT_STYLE_GETTER(QColor, backgroundColor, QColor::fromRgba(s.backgroundColor))
JX_TEXT_STYLE_GETTER(int, alignment, s.alignment)
JX_TEXT_STYLE_GETTER(bool, bold, s.bold)
JX_TEXT_STYLE_GETTER(bool, italic, s.italic)
JX_TEXT_STYLE_GETTER(bool, underline, s.underline)
JX_TEXT_STYLE_GETTER(bool, shadowEnabled, s.shadowEnabled)
JX_TEXT_STYLE_GETTER(QColor, shadowColor, QColor::fromRgba(s.shadowColor))
JX_TEXT_STYLE_GETTER(int, shadowBlur, s.shadowBlur)
JX_TEXT_STYLE_GETTER(double, shadowOffsetX, s.shadowOffsetX)
JX_TEXT_STYLE_GETTER(double, shadowOffsetY, s.shadowOffsetY)
JX_TEXT_STYLE_GETTER(int, backgroundRadius, s.backgroundRadius)
JX_TEXT_STYLE_GETTER(double, backgroundOffsetX, s.backgroundOffsetX)
JX_TEXT_STYLE_GETTER(double, backgroundOffsetY, s.backgroundOffsetY)
JX_TEXT_STYLE_GETTER(int, listStyle, s.listStyle)
JX_TEXT_STYLE_GETTER(int, textCase, s.textCase)
JX_TEXT_STYLE_GETTER(int, letterSpacing, s.letterSpacing)
JX_TEXT_STYLE_GETTER(int, lineHeight, s.lineHeight)
JX_TEXT_STYLE_GETTER(int, anchorBox, s.anchorBox)
JX_TEXT_STYLE_GETTER(int, widthBehavior, s.widthBehavior)
JX_TEXT_STYLE_GETTER(double, widthNorm, s.widthNorm)
#undef JX_TEXT_STYLE_GETTER

// Without a text item the panel shows the paddings a new text box gets, not
// the 0.6 a stored record without the keys reads as.
double InspectorViewModel::backgroundPaddingX() const {
    QString uuid;
    return selectedText(&uuid) ? textStyleSnapshot(uuid).backgroundPaddingX : kNewTextBackgroundPadding;
}

double InspectorViewModel::backgroundPaddingY() const {
    QString uuid;
    return selectedText(&uuid) ? textStyleSnapshot(uuid).backgroundPaddingY : kNewTextBackgroundPadding;
}

void InspectorViewModel::setFillColor(const QColor &c) {
    const uint32_t v = c.rgba();
    JX_OPLOG("InspectorViewModel::setFillColor: uuid={} color={:08X} titleTemplate={}",
             currentUuidOrEmpty(session_).toStdString(), v, isTitleTemplate());
    writeTextStyle([v](SubtitleTextStyle &s) { s.fillColor = v; },
                   [v](nlohmann::json &e) { setColourPair(e, "text", v); });
}

void InspectorViewModel::setBorderEnabled(bool on) {
    writeTextStyle([on](SubtitleTextStyle &s) { s.borderEnabled = on; },
                   [on](nlohmann::json &e) { e["borderEnabled"] = on; });
}

void InspectorViewModel::setStrokeColor(const QColor &c) {
    const uint32_t v = c.rgba();
    writeTextStyle([v](SubtitleTextStyle &s) { s.strokeColor = v; },
                   [v](nlohmann::json &e) { setColourPair(e, "stroke", v); });
}

void InspectorViewModel::setStrokeWidth(double w) {
    if (!std::isfinite(w)) return;
    writeTextStyle([w](SubtitleTextStyle &s) { s.strokeWidth = w; },
                   [w](nlohmann::json &e) { e["strokeWidth"] = w; });
}

void InspectorViewModel::setBackgroundEnabled(bool on) {
    writeTextStyle([on](SubtitleTextStyle &s) { s.backgroundEnabled = on; },
                   [on](nlohmann::json &e) { e["backgroundEnabled"] = on; });
}

void InspectorViewModel::setBackgroundColor(const QColor &c) {
    const uint32_t v = c.rgba();
    writeTextStyle([v](SubtitleTextStyle &s) { s.backgroundColor = v; },
                   [v](nlohmann::json &e) { setColourPair(e, "background", v); });
}

void InspectorViewModel::setAlignment(int a) {
    writeTextStyle([a](SubtitleTextStyle &s) { s.alignment = a; },
                   [a](nlohmann::json &e) { e["alignment"] = alignmentToJsonCode(a); });
}


void InspectorViewModel::setBold(bool on) {
    JX_OPLOG("InspectorViewModel::setBold: uuid={} bold={} titleTemplate={}", currentUuidOrEmpty(session_).toStdString(),
             on, isTitleTemplate());
    // The weight follows the flag: a style name such as Light would override it.
    writeTextStyle(
        [on](SubtitleTextStyle &s) {
            s.bold = on;
            s.fontStyle.clear();
        },
        [on](nlohmann::json &e) { e["bold"] = on; });
}

void InspectorViewModel::setItalic(bool on) {
    JX_OPLOG("InspectorViewModel::setItalic: uuid={} italic={} titleTemplate={}",
             currentUuidOrEmpty(session_).toStdString(), on, isTitleTemplate());
    writeTextStyle([on](SubtitleTextStyle &s) { s.italic = on; }, [on](nlohmann::json &e) { e["italic"] = on; });
}

void InspectorViewModel::setUnderline(bool on) {
    JX_OPLOG("InspectorViewModel::setUnderline: uuid={} underline={}", currentUuidOrEmpty(session_).toStdString(), on);
    writeTextStyle([on](SubtitleTextStyle &s) { s.underline = on; }, nullptr);
}

void InspectorViewModel::setShadowEnabled(bool on) {
    JX_OPLOG("InspectorViewModel::setShadowEnabled: uuid={} enabled={} titleTemplate={}",
             currentUuidOrEmpty(session_).toStdString(), on, isTitleTemplate());
    writeTextStyle([on](SubtitleTextStyle &s) { s.shadowEnabled = on; },
                   [on](nlohmann::json &e) { e["shadowEnabled"] = on; });
}

void InspectorViewModel::setShadowColor(const QColor &c) {
    const uint32_t v = c.rgba();
    JX_OPLOG("InspectorViewModel::setShadowColor: uuid={} color={} titleTemplate={}",
             currentUuidOrEmpty(session_).toStdString(), c.name(QColor::HexArgb).toStdString(), isTitleTemplate());
    writeTextStyle([v](SubtitleTextStyle &s) { s.shadowColor = v; },
                   [v](nlohmann::json &e) { setColourPair(e, "shadow", v); });
}

void InspectorViewModel::setShadowBlur(int v) {
    writeTextStyle([v](SubtitleTextStyle &s) { s.shadowBlur = v; }, [v](nlohmann::json &e) { e["shadowBlur"] = v; });
}

// The number fields of both paths: the record's field and the entry's key of
// the same name, written as a JSON floating-point number.
#define JX_TEXT_NUMBER_SETTER(setter, field)                                                                          \
    void InspectorViewModel::setter(double v) {                                                                       \
        if (!std::isfinite(v)) return;                                                                                  \
        writeTextStyle([v](SubtitleTextStyle &s) { s.field = v; }, [v](nlohmann::json &e) { e[#field] = v; });        \
    }

JX_TEXT_NUMBER_SETTER(setShadowOffsetX, shadowOffsetX)
JX_TEXT_NUMBER_SETTER(setShadowOffsetY, shadowOffsetY)
JX_TEXT_NUMBER_SETTER(setBackgroundPaddingX, backgroundPaddingX)
JX_TEXT_NUMBER_SETTER(setBackgroundPaddingY, backgroundPaddingY)
JX_TEXT_NUMBER_SETTER(setBackgroundOffsetX, backgroundOffsetX)
JX_TEXT_NUMBER_SETTER(setBackgroundOffsetY, backgroundOffsetY)
#undef JX_TEXT_NUMBER_SETTER

void InspectorViewModel::setBackgroundRadius(int v) {
    writeTextStyle([v](SubtitleTextStyle &s) { s.backgroundRadius = v; },
                   [v](nlohmann::json &e) { e["backgroundRadius"] = v; });
}

void InspectorViewModel::setListStyle(int v) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    JX_OPLOG("InspectorViewModel::setListStyle: uuid={} prev={} new={}", uuid.toStdString(),
             effects()->subtitleTextStyle(uuid).listStyle, v);
    writeTextStyle([v](SubtitleTextStyle &s) { s.listStyle = v; }, nullptr);
}

void InspectorViewModel::setTextCase(int v) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    if (isTitleTemplate())
        JX_OPLOG("InspectorViewModel::setTextCase: uuid={} new={} (title-template field={})", uuid.toStdString(), v,
                 activeTitleField());
    else
        JX_OPLOG("InspectorViewModel::setTextCase: uuid={} prev={} new={}", uuid.toStdString(),
                 effects()->subtitleTextStyle(uuid).textCase, v);
    writeTextStyle([v](SubtitleTextStyle &s) { s.textCase = v; }, [v](nlohmann::json &e) { e["textCase"] = v; });
}

void InspectorViewModel::setLetterSpacing(int v) {
    writeTextStyle([v](SubtitleTextStyle &s) { s.letterSpacing = v; }, [v](nlohmann::json &e) { e["kern"] = v; });
}

void InspectorViewModel::setLineHeight(int v) {
    writeTextStyle([v](SubtitleTextStyle &s) { s.lineHeight = v; },
                   [v](nlohmann::json &e) { e["lineSpacing"] = v; });
}

void InspectorViewModel::resetTextEffects() try {
    QString uuid;
    if (!selectedText(&uuid)) return;
    JX_OPLOG("InspectorViewModel::resetTextEffects: uuid={}", uuid.toStdString());
    ColorStyleTemplate t = colorStyleOf(uuid);
    const SubtitleTextStyle plain;
    t.strokeColor = kOpaqueBlack;
    t.strokeWidth = plain.strokeWidth;
    t.borderEnabled = false;
    t.shadowEnabled = false;
    t.shadowColor = kOpaqueBlack;
    t.shadowBlur = plain.shadowBlur;
    t.shadowOffsetX = plain.shadowOffsetX;
    t.shadowOffsetY = plain.shadowOffsetY;
    t.backgroundEnabled = false;
    t.backgroundColor = kOpaqueBlack;
    t.backgroundRadius = 0;
    t.backgroundPaddingX = 0.0;
    t.backgroundPaddingY = 0.0;
    t.backgroundOffsetX = 0.0;
    t.backgroundOffsetY = 0.0;
    applyColourStyle(t);
} catch (...) {
    reportEntryFailure("InspectorViewModel::resetTextEffects");
}

// --- Anchor and width -------------------------------------------------------------------

bool InspectorViewModel::textLayerOf(const QString &uuid, CompositionLayer *layer) const {
    const std::string id = uuid.toStdString();
    const SubtitleItem *item = session_->findSubtitleItem(id);
    if (!item || !item->titleTemplateMd5.empty()) return false;
    *layer = CompositionLayer{};
    static_cast<SubtitleTextStyle &>(*layer) = *item;
    layer->kind = kLayerKindText;
    layer->text = item->content;
    layer->sliceUuid = id;
    // The item is the truth for text and style; the layer under the playhead
    // adds its word animation, which widens the raster's margin.
    for (const CompositionLayer &l : session_->compositionFrameAtUs(session_->playheadUs()).layers) {
        if (l.kind == kLayerKindText && l.sliceUuid == id && l.text == item->content) {
            layer->captionAnimUnits = l.captionAnimUnits;
            layer->captionAnimState = l.captionAnimState;
            break;
        }
    }
    return true;
}

bool InspectorViewModel::measureRenderedTextHeightNorm(const QString &uuid, double *heightNorm) {
    const QSize canvas = session_->projectCanvasSize();
    CompositionLayer layer;
    if (canvas.width() < 1 || canvas.height() < 1 || !textLayerOf(uuid, &layer)) return false;
    if (!rasterizer_) rasterizer_ = std::make_shared<TextRasterizer>(TextRasterizer::kCapacity);
    // The renderers place the whole raster by its anchor edge: its height is
    // what the anchor moves across.
    const TextRaster raster = rasterizer_->rasterize(layer, canvas.width());
    if (!raster.image || raster.image->height <= 0) return false;
    *heightNorm = raster.image->height / static_cast<double>(canvas.height());
    return true;
}

bool InspectorViewModel::measureRenderedTextWidthNorm(const QString &uuid, double *widthNorm) {
    const QSize canvas = session_->projectCanvasSize();
    CompositionLayer layer;
    if (canvas.width() < 1 || !textLayerOf(uuid, &layer)) return false;
    if (!rasterizer_) rasterizer_ = std::make_shared<TextRasterizer>(TextRasterizer::kCapacity);
    layer.widthBehavior = 0; // the lines as they stand, unwrapped
    const auto raster = rasterizer_->rasterize(layer.text, textRasterStyleForSubtitle(layer, canvas.width()));
    if (!raster || raster->textWidth <= 0) return false;
    // The widest line must fit the wrap width ceil(W x norm) the renderer takes.
    *widthNorm = fitNormToPixels(raster->textWidth / static_cast<double>(canvas.width()), raster->textWidth,
                                 canvas.width());
    return *widthNorm > 0.0;
}

void InspectorViewModel::setAnchorBox(int anchor) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    JX_OPLOG("InspectorViewModel::setAnchorBox: uuid={} prev={} new={}", uuid.toStdString(), s.anchorBox, anchor);
    if (anchor == s.anchorBox) return;
    const QVariantMap place = effects()->subtitleItemStyle(uuid);
    const double posX = place.value(QStringLiteral("posXNorm"), 0.5).toDouble();
    const double posY = place.value(QStringLiteral("posYNorm"), 0.85).toDouble();
    const QSize canvas = session_->projectCanvasSize();
    double h = 0.0;
    if (measureRenderedTextHeightNorm(uuid, &h)) {
        // measured as drawn
    } else if (canvas.height() > 0) {
        const QFontMetrics metrics(fontForTextStyle(s));
        QStringList lines = caseTransformedLines(QString::fromStdString(
                                                     session_->findSubtitleItem(uuid.toStdString())->content),
                                                 s.textCase);
        if (s.widthBehavior == 1 && s.widthNorm > 0.0 && canvas.width() > 0)
            lines = wrapLinesToWidth(metrics, lines, static_cast<int>(std::ceil(canvas.width() * s.widthNorm)));
        h = estimatedTextBlockHeightPx(static_cast<int>(lines.size()), s.lineHeight, s.strokeWidth,
                                       metrics.height()) /
            static_cast<double>(canvas.height());
    }
    const double y = anchoredPosYAfterAnchorChange(s.anchorBox, anchor, posY, h);
    s.anchorBox = anchor;
    // Style and position are one gesture: one undo entry.
    const bool own = beginOwnMacro(QStringLiteral("Set Subtitle Anchor"));
    effects()->setSubtitleStyle(uuid, s);
    effects()->setSubtitlePosition(uuid, posX, y);
    if (own) session_->endMacro();
}

void InspectorViewModel::setWidthBehavior(int behavior) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    JX_OPLOG("InspectorViewModel::setWidthBehavior: uuid={} prev={} new={}", uuid.toStdString(), s.widthBehavior,
             behavior);
    if (behavior == s.widthBehavior) return;
    const QSize canvas = session_->projectCanvasSize();
    const QString content = QString::fromStdString(session_->findSubtitleItem(uuid.toStdString())->content);
    QString baked;
    double measured = 0.0;
    if (s.widthBehavior == 0 && behavior == 1 && measureRenderedTextWidthNorm(uuid, &measured)) {
        // Keep the lines as they are: the widest one, as drawn, becomes the wrap width.
        s.widthNorm = measured;
    } else if (s.widthBehavior == 0 && behavior == 1 && canvas.width() > 0) {
        // Estimated from the font when the text cannot be drawn.
        SubtitleTextStyle scaled = s;
        scaled.fontPointSize = std::max(s.fontPointSize, 1.0) * canvas.width() / 375.0;
        const QFontMetrics metrics(fontForTextStyle(scaled));
        int widest = 0;
        for (const QString &line : caseTransformedLines(content, s.textCase))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const double x = fitNormToPixels(widest / static_cast<double>(canvas.width()), widest, canvas.width());
        if (x > 0.0) s.widthNorm = x;
    } else if (s.widthBehavior == 1 && behavior == 0 && s.widthNorm > 0.0 && canvas.width() >= 1 &&
               !content.isEmpty()) {
        // Keep the lines as they were: write the wrap's breaks into the text.
        const int px = static_cast<int>(std::ceil(canvas.width() * s.widthNorm));
        if (px >= 1) {
            const QFontMetrics metrics(fontForTextStyle(s));
            baked = wrapLinesToWidth(metrics, content.split(QLatin1Char('\n'), Qt::KeepEmptyParts), px)
                        .join(QLatin1Char('\n'));
        }
    }
    s.widthBehavior = behavior;
    const bool own = beginOwnMacro(QStringLiteral("Set Subtitle Width Behavior"));
    if (!baked.isEmpty() && baked != content) effects()->setSubtitleContent(uuid, baked);
    effects()->setSubtitleStyle(uuid, s);
    if (own) session_->endMacro();
}

void InspectorViewModel::setWidthNorm(double w) {
    if (!std::isfinite(w)) return;
    writeTextStyle([w](SubtitleTextStyle &s) { s.widthNorm = std::clamp(w, 0.0, 1.0); }, nullptr);
}

// --- Colour styles -------------------------------------------------------------------------

ColorStyleTemplate InspectorViewModel::colorStyleOf(const QString &uuid) const {
    ColorStyleTemplate t;
    copyColourFields(textStyleSnapshot(uuid), t);
    return t;
}

void InspectorViewModel::saveCurrentColorStyleAsTemplate() try {
    QString uuid;
    if (!selectedText(&uuid) || !colorStyles_) return;
    ColorStyleTemplate t = colorStyleOf(uuid);
    JX_OPLOG("InspectorViewModel::saveCurrentColorStyleAsTemplate: uuid={}", uuid.toStdString());
    colorStyles_->prepend(t);
} catch (...) {
    reportEntryFailure("InspectorViewModel::saveCurrentColorStyleAsTemplate");
}

void InspectorViewModel::applyColourStyle(const ColorStyleTemplate &t) {
    writeTextStyle(
        [&t](SubtitleTextStyle &s) { copyColourFields(t, s); },
        [&t](nlohmann::json &e) {
            setColourPair(e, "text", t.fillColor);
            e["borderEnabled"] = t.borderEnabled;
            setColourPair(e, "stroke", t.strokeColor);
            e["strokeWidth"] = t.strokeWidth;
            e["shadowEnabled"] = t.shadowEnabled;
            setColourPair(e, "shadow", t.shadowColor);
            e["shadowBlur"] = t.shadowBlur;
            e["shadowOffsetX"] = t.shadowOffsetX;
            e["shadowOffsetY"] = t.shadowOffsetY;
            e["backgroundEnabled"] = t.backgroundEnabled;
            setColourPair(e, "background", t.backgroundColor);
            e["backgroundRadius"] = t.backgroundRadius;
            e["backgroundPaddingX"] = t.backgroundPaddingX;
            e["backgroundPaddingY"] = t.backgroundPaddingY;
            e["backgroundOffsetX"] = t.backgroundOffsetX;
            e["backgroundOffsetY"] = t.backgroundOffsetY;
        });
}

void InspectorViewModel::applyColorStyleTemplate(int index) try {
    QString uuid;
    if (!selectedText(&uuid) || !colorStyles_ || index < 0 || index >= colorStyles_->rowCount()) return;
    const ColorStyleTemplate t = colorStyles_->at(index);
    JX_OPLOG("InspectorViewModel::applyColorStyleTemplate: uuid={} index={} titleTemplate={}", uuid.toStdString(),
             index, isTitleTemplate());
    applyColourStyle(t);
} catch (...) {
    reportEntryFailure("InspectorViewModel::applyColorStyleTemplate");
}

void InspectorViewModel::removeColorStyleTemplate(int index) try {
    if (colorStyles_) colorStyles_->removeAt(index);
} catch (...) {
    reportEntryFailure("InspectorViewModel::removeColorStyleTemplate");
}

int InspectorViewModel::matchColorStyleTemplate() const try {
    QString uuid;
    if (!selectedText(&uuid) || !colorStyles_) return -1;
    return colorStyles_->match(colorStyleOf(uuid));
} catch (...) {
    reportEntryFailure("InspectorViewModel::matchColorStyleTemplate");
    return {};
}

} // namespace jx
