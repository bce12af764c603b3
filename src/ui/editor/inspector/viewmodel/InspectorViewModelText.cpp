// The inspector's text members: content, title-template fields, the text
// style (of the active field for a title template) and the colour styles.

#include "InspectorViewModel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "TextLayoutMeasure.h"
#include "TitleFieldStyleAccess.h"
#include "project/SubtitleItem.h"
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

void InspectorViewModel::createColorStyleModel() { colorStyles_ = new ColorStyleTemplateModel(this); }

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

QString InspectorViewModel::titleTemplateTextAt(int row) const {
    QString uuid;
    if (!selectedText(&uuid)) return {};
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return {};
    const QStringList texts = session_->subtitleTitleTemplateTexts(uuid);
    const int t = fields.order[static_cast<size_t>(row)];
    return t >= 0 && t < texts.size() ? texts[t] : QString();
}

QString InspectorViewModel::titleTemplatePlaceholderAt(int row) const {
    QString uuid;
    if (!selectedText(&uuid)) return {};
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return {};
    return QString::fromStdString(fields.spec.titles[static_cast<size_t>(fields.order[static_cast<size_t>(row)])].text);
}

int InspectorViewModel::titleTemplateMaxLinesAt(int row) const {
    QString uuid;
    if (!selectedText(&uuid)) return 0;
    const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
    if (!fields.validRow(row)) return 0;
    return fields.spec.titles[static_cast<size_t>(fields.order[static_cast<size_t>(row)])].maxLines;
}

void InspectorViewModel::setTitleTemplateText(int row, const QString &text) {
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
JX_TEXT_STYLE_GETTER(double, fontPointSize, s.fontPointSize)
JX_TEXT_STYLE_GETTER(int, anchorBox, s.anchorBox)
JX_TEXT_STYLE_GETTER(int, widthBehavior, s.widthBehavior)
JX_TEXT_STYLE_GETTER(double, widthNorm, s.widthNorm)
#undef JX_TEXT_STYLE_GETTER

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

void InspectorViewModel::setFontPointSize(double size) {
    if (!std::isfinite(size) || size <= 0.0) return;
    writeTextStyle([size](SubtitleTextStyle &s) { s.fontPointSize = size; },
                   [size](nlohmann::json &e) { e["fontPointSize"] = size; });
}

// --- Font family and preview ----------------------------------------------------------

QString InspectorViewModel::fontFamily() const {
    QString uuid;
    return selectedText(&uuid) ? QString::fromStdString(textStyleSnapshot(uuid).fontFamily) : QString();
}

QString InspectorViewModel::fontStyle() const {
    QString uuid;
    return selectedText(&uuid) ? QString::fromStdString(textStyleSnapshot(uuid).fontStyle) : QString();
}

void InspectorViewModel::endFontPreview() {
    if (!fontPreview_.active) return;
    fontPreview_.active = false;
    EffectsController *fx = effects();
    if (!fx || !session_->findSubtitleItem(fontPreview_.uuid.toStdString())) return;
    SubtitleTextStyle s = fx->subtitleTextStyle(fontPreview_.uuid);
    s.fontFamily = fontPreview_.family;
    s.fontStyle = fontPreview_.style;
    s.bold = fontPreview_.bold;
    s.italic = fontPreview_.italic;
    fx->previewSubtitleStyle(fontPreview_.uuid, s);
}

void InspectorViewModel::previewFontFamilyAndStyle(const QString &family, const QString &style) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    if (!fontPreview_.active || fontPreview_.uuid != uuid) {
        endFontPreview();
        fontPreview_ = {true, uuid, s.fontFamily, s.fontStyle, s.bold, s.italic};
    }
    s.fontFamily = family.toStdString();
    s.fontStyle = style.toStdString();
    if (style.isEmpty()) {
        s.bold = false;
        s.italic = false;
    } else {
        s.bold = style.contains(QLatin1String("bold"), Qt::CaseInsensitive);
        s.italic = style.contains(QLatin1String("italic"), Qt::CaseInsensitive) ||
                   style.contains(QLatin1String("oblique"), Qt::CaseInsensitive);
    }
    effects()->previewSubtitleStyle(uuid, s);
}

void InspectorViewModel::previewFontRestore(const QString &family, bool bold, bool italic) {
    if (!fontPreview_.active) return;
    fontPreview_.family = family.toStdString();
    fontPreview_.bold = bold;
    fontPreview_.italic = italic;
    endFontPreview();
}

void InspectorViewModel::setFontFamily(const QString &family) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    // Back to the font before the preview, so the entry goes from it.
    endFontPreview();
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    JX_OPLOG("InspectorViewModel::setFontFamily: uuid={} prev='{}' new='{}'", uuid.toStdString(), s.fontFamily,
             family.toStdString());
    s.fontFamily = family.toStdString();
    effects()->setSubtitleStyle(uuid, s);
}

// --- Anchor and width -------------------------------------------------------------------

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
    if (canvas.height() > 0) {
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
    if (s.widthBehavior == 0 && behavior == 1 && canvas.width() > 0) {
        // Keep the lines as they are: the widest one becomes the wrap width.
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

void InspectorViewModel::saveCurrentColorStyleAsTemplate() {
    QString uuid;
    if (!selectedText(&uuid) || !colorStyles_) return;
    ColorStyleTemplate t = colorStyleOf(uuid);
    JX_OPLOG("InspectorViewModel::saveCurrentColorStyleAsTemplate: uuid={}", uuid.toStdString());
    colorStyles_->prepend(t);
}

void InspectorViewModel::applyColorStyleTemplate(int index) {
    QString uuid;
    if (!selectedText(&uuid) || !colorStyles_ || index < 0 || index >= colorStyles_->rowCount()) return;
    const ColorStyleTemplate t = colorStyles_->at(index);
    const bool title = !session_->subtitleTitleTemplateMd5(uuid).isEmpty();
    JX_OPLOG("InspectorViewModel::applyColorStyleTemplate: uuid={} index={} titleTemplate={}", uuid.toStdString(),
             index, title);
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

void InspectorViewModel::removeColorStyleTemplate(int index) {
    if (colorStyles_) colorStyles_->removeAt(index);
}

int InspectorViewModel::matchColorStyleTemplate() const {
    QString uuid;
    if (!selectedText(&uuid) || !colorStyles_) return -1;
    return colorStyles_->match(colorStyleOf(uuid));
}

} // namespace jx
