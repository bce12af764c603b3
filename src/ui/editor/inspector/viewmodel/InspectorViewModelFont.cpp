// The inspector's font members: family and style with the live preview,
// bold and italic from style names, the point size with the item's scale
// folded in, and the font list.

#include "InspectorViewModel.h"

#include "session/EntryGuard.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "TitleFieldStyleAccess.h"
#include "project/SubtitleItem.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {
// Bold when the style name says Bold anywhere (SemiBold and ExtraBold
// count), italic when it says Italic or Oblique.
bool styleNameIsBold(const QString &style) { return style.contains(QLatin1String("bold"), Qt::CaseInsensitive); }
bool styleNameIsItalic(const QString &style) {
    return style.contains(QLatin1String("italic"), Qt::CaseInsensitive) ||
           style.contains(QLatin1String("oblique"), Qt::CaseInsensitive);
}

// The transform scale of a text item; 1 when missing, not finite or not positive.
double textScaleOf(const QVariantMap &transform) {
    const double s = transform.value(QStringLiteral("scale"), 1.0).toDouble();
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}
} // namespace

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

void InspectorViewModel::previewFontFamilyAndStyle(const QString &family, const QString &style) try {
    QString uuid;
    if (!selectedText(&uuid)) return;
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    if (!fontPreview_.active || fontPreview_.uuid != uuid) {
        endFontPreview();
        fontPreview_ = {true, uuid, s.fontFamily, s.fontStyle, s.bold, s.italic};
    }
    s.fontFamily = family.toStdString();
    s.fontStyle = style.toStdString();
    s.bold = styleNameIsBold(style);
    s.italic = styleNameIsItalic(style);
    effects()->previewSubtitleStyle(uuid, s);
} catch (...) {
    reportEntryFailure("InspectorViewModel::previewFontFamilyAndStyle");
}

void InspectorViewModel::previewFontRestore(const QString &family, bool bold, bool italic) try {
    if (!fontPreview_.active) return;
    fontPreview_.family = family.toStdString();
    fontPreview_.bold = bold;
    fontPreview_.italic = italic;
    endFontPreview();
} catch (...) {
    reportEntryFailure("InspectorViewModel::previewFontRestore");
}

void InspectorViewModel::commitFont(const QString &family, const QString &style, bool bold, bool italic) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    // Back to the font before the preview, so the entry goes from it.
    endFontPreview();
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    s.fontFamily = family.toStdString();
    s.fontStyle = style.toStdString();
    s.bold = bold;
    s.italic = italic;
    effects()->setSubtitleStyle(uuid, s);
}

void InspectorViewModel::setFontFamily(const QString &family) {
    QString uuid;
    if (!selectedText(&uuid)) return;
    JX_OPLOG("InspectorViewModel::setFontFamily: uuid={} prev='{}' new='{}'", uuid.toStdString(),
             effects()->subtitleTextStyle(uuid).fontFamily, family.toStdString());
    commitFont(family, QString(), false, false);
}

void InspectorViewModel::setFontFamilyAndStyle(const QString &family, const QString &style) try {
    commitFont(family, style, styleNameIsBold(style), styleNameIsItalic(style));
} catch (...) {
    reportEntryFailure("InspectorViewModel::setFontFamilyAndStyle");
}

void InspectorViewModel::applyStyleString(const QString &style) try {
    QString uuid;
    if (!selectedText(&uuid)) return;
    SubtitleTextStyle s = effects()->subtitleTextStyle(uuid);
    s.bold = styleNameIsBold(style);
    s.italic = styleNameIsItalic(style);
    effects()->setSubtitleStyle(uuid, s);
} catch (...) {
    reportEntryFailure("InspectorViewModel::applyStyleString");
}

void InspectorViewModel::rebuildFontList(const QString &filter, const QString &expandedFamily) try {
    if (fonts_) fonts_->rebuild(filter, expandedFamily);
} catch (...) {
    reportEntryFailure("InspectorViewModel::rebuildFontList");
}

double InspectorViewModel::fontCanvasScale() const { return session_ && session_->hasProject() ? 2.88 : 1.0; }


double InspectorViewModel::fontPointSize() const {
    QString uuid;
    if (!selectedText(&uuid)) return SubtitleTextStyle{}.fontPointSize;
    return textStyleSnapshot(uuid).fontPointSize * textScaleOf(effects()->sliceTransform(uuid));
}

void InspectorViewModel::setFontPointSize(double size) {
    QString uuid;
    if (!std::isfinite(size) || size <= 0.0 || !selectedText(&uuid)) return;
    const QVariantMap transform = effects()->sliceTransform(uuid);
    const double scale = textScaleOf(transform);
    const SubtitleItem *item = session_->findSubtitleItem(uuid.toStdString());
    // A keyframed text's transform cannot be written: folding would store
    // the size and leave the scale, so the text would grow by the scale.
    // Its base size takes the scale out instead.
    const bool keyframed = item && !item->keyframeContext.keyframeArray.empty();
    const bool fold = !keyframed && std::abs(scale - 1.0) > 1e-6;
    const double rounded = keyframed ? std::round(size) / scale : std::round(size);
    JX_OPLOG("InspectorViewModel::setFontPointSize: uuid={} new={} scale={:.3f}", uuid.toStdString(), rounded, scale);
    const bool title = !session_->subtitleTitleTemplateMd5(uuid).isEmpty();
    if (title && fold) {
        // The scale shrinks every field when it goes back to 1: the other
        // fields take it into their sizes too, so only the edited one changes.
        const TitleTemplateFields fields = loadTitleTemplateFields(session_->subtitleTitleTemplateMd5(uuid));
        const int active = activeTitleField();
        // Nothing to write into: the scale must stay too.
        if (!fields.validRow(active)) return;
        std::string json = session_->subtitleTitleTemplateJson(uuid).toStdString();
        const int activeTitle = fields.order[static_cast<size_t>(active)];
        for (int t = 0; t < static_cast<int>(fields.spec.titles.size()); ++t) {
            TemplateTitleStyle field;
            if (!parseTemplateTitleStyle(json, t, field)) continue;
            const double next = t == activeTitle ? rounded : field.fontPointSize * scale;
            json = patchTitleTemplateTitle(json, t, [next](nlohmann::json &e) { e["fontPointSize"] = next; });
        }
        const bool own = beginOwnMacro(QStringLiteral("Set font size"));
        effects()->setSubtitleTitleTemplateJson(uuid, QString::fromStdString(json), active);
        foldScale(uuid, transform);
        if (own) session_->endMacro();
        return;
    }
    const bool own = fold && beginOwnMacro(QStringLiteral("Set font size"));
    writeTextStyle([rounded](SubtitleTextStyle &s) { s.fontPointSize = rounded; },
                   [rounded](nlohmann::json &e) { e["fontPointSize"] = rounded; });
    if (fold) foldScale(uuid, transform);
    if (own) session_->endMacro();
}

void InspectorViewModel::foldScale(const QString &uuid, const QVariantMap &transform) {
    // A non-uniform stretch is the user's own: only the uniform scale folds.
    effects()->setSliceTransform(uuid, transform.value(QStringLiteral("posXNorm"), 0.5).toDouble(),
                                 transform.value(QStringLiteral("posYNorm"), 0.5).toDouble(), 1.0,
                                 transform.value(QStringLiteral("rotationDeg"), 0.0).toDouble(),
                                 transform.value(QStringLiteral("scaleX"), 1.0).toDouble(),
                                 transform.value(QStringLiteral("scaleY"), 1.0).toDouble());
}

} // namespace jx
