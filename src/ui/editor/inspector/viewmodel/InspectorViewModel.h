#pragma once
// The one view model behind the inspector panels: it mirrors the session's
// selected item (video, photo, mosaic or magnifier slice, audio item, text
// item) as properties and turns each property write into one call on the
// session's effects controller, which checks the lock, clamps and records an
// undoable command. Getters read the session at the moment they are asked;
// only `kind` and five flags are cached, and those signal real changes only.
// Setters never emit their own notify signal: the change comes back through
// the session's clipChanged / subtitlesChanged.
//
// The session is held through a guarded pointer: a view model that outlives
// it answers defaults and writes nothing. GUI thread only.

#include <functional>
#include <memory>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json_fwd.hpp>

#include "ColorStyleTemplateModel.h"
#include "FontListModel.h"

namespace jx {

class EditorSession;
class EffectsController;
class TextRasterizer;
struct CompositionLayer;
struct SubtitleTextStyle;
struct TemplateTitleStyle;

class InspectorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")

    Q_PROPERTY(QString selectedClipId READ selectedClipId NOTIFY selectionChanged)
    Q_PROPERTY(int kind READ kind NOTIFY selectionChanged)
    Q_PROPERTY(bool clipOnPipTrack READ clipOnPipTrack NOTIFY clipOnPipTrackChanged)
    Q_PROPERTY(bool clipIsBlank READ clipIsBlank NOTIFY clipIsBlankChanged)
    Q_PROPERTY(bool clipReverse READ clipReverse NOTIFY clipReverseChanged)
    Q_PROPERTY(bool clipIsElementSticker READ clipIsElementSticker NOTIFY clipIsElementStickerChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
    Q_PROPERTY(double posXNorm READ posXNorm WRITE setPosXNorm NOTIFY subtitleChanged)
    Q_PROPERTY(double posYNorm READ posYNorm WRITE setPosYNorm NOTIFY subtitleChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY subtitleChanged)
    Q_PROPERTY(int gridPosition READ gridPosition NOTIFY subtitleChanged)
    Q_PROPERTY(double clipPosXNorm READ clipPosXNorm WRITE setClipPosXNorm NOTIFY clipTransformChanged)
    Q_PROPERTY(double clipPosYNorm READ clipPosYNorm WRITE setClipPosYNorm NOTIFY clipTransformChanged)
    Q_PROPERTY(double clipScale READ clipScale WRITE setClipScale NOTIFY clipTransformChanged)
    Q_PROPERTY(bool clipAudioMuted READ clipAudioMuted WRITE setClipAudioMuted NOTIFY clipAudioChanged)
    Q_PROPERTY(double clipVolume READ clipVolume WRITE setClipVolume NOTIFY clipAudioChanged)
    Q_PROPERTY(bool clipHasAudioStream READ clipHasAudioStream NOTIFY clipAudioChanged)
    Q_PROPERTY(bool clipAudioExtracted READ clipAudioExtracted NOTIFY clipAudioChanged)
    Q_PROPERTY(bool clipCanFade READ clipCanFade NOTIFY clipAudioChanged)
    Q_PROPERTY(bool clipCanVoiceEffect READ clipCanVoiceEffect NOTIFY clipAudioChanged)
    Q_PROPERTY(int clipBorderWidth READ clipBorderWidth WRITE setClipBorderWidth NOTIFY clipBorderChanged)
    Q_PROPERTY(QColor clipBorderColor READ clipBorderColor WRITE setClipBorderColor NOTIFY clipBorderChanged)
    Q_PROPERTY(int clipBlurType READ clipBlurType WRITE setClipBlurType NOTIFY clipBlurChanged)
    Q_PROPERTY(double clipBlurRadius READ clipBlurRadius WRITE setClipBlurRadius NOTIFY clipBlurChanged)
    Q_PROPERTY(double clipSpeed READ clipSpeed WRITE setClipSpeed NOTIFY clipSpeedChanged)
    Q_PROPERTY(double clipSourceDurationSec READ clipSourceDurationSec NOTIFY clipSpeedChanged)
    // Text content, title-template fields and text style (InspectorViewModelText.cpp).
    Q_PROPERTY(QString textContent READ textContent WRITE setTextContent NOTIFY subtitleChanged)
    Q_PROPERTY(bool isTitleTemplate READ isTitleTemplate NOTIFY selectionChanged)
    Q_PROPERTY(int titleTemplateCount READ titleTemplateCount NOTIFY selectionChanged)
    Q_PROPERTY(int activeTitleField READ activeTitleField WRITE setActiveTitleField NOTIFY activeTitleFieldChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY subtitleChanged)
    Q_PROPERTY(bool borderEnabled READ borderEnabled WRITE setBorderEnabled NOTIFY subtitleChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY subtitleChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY subtitleChanged)
    Q_PROPERTY(bool backgroundEnabled READ backgroundEnabled WRITE setBackgroundEnabled NOTIFY subtitleChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY subtitleChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY subtitleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY subtitleChanged)
    Q_PROPERTY(QString fontStyle READ fontStyle NOTIFY subtitleChanged)
    Q_PROPERTY(double fontPointSize READ fontPointSize WRITE setFontPointSize NOTIFY subtitleChanged)
    Q_PROPERTY(double fontCanvasScale READ fontCanvasScale NOTIFY canvasSizeChanged)
    Q_PROPERTY(jx::FontListModel *fontListModel READ fontListModel CONSTANT)
    Q_PROPERTY(QString textPlaceholder READ textPlaceholder NOTIFY subtitleChanged)
    Q_PROPERTY(int titleType READ titleType NOTIFY subtitleChanged)
    Q_PROPERTY(bool isTextLocked READ isTextLocked NOTIFY selectionChanged)
    Q_PROPERTY(bool isNonStandardTextPreset READ isNonStandardTextPreset NOTIFY selectionChanged)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY subtitleChanged)
    Q_PROPERTY(bool italic READ italic WRITE setItalic NOTIFY subtitleChanged)
    Q_PROPERTY(bool underline READ underline WRITE setUnderline NOTIFY subtitleChanged)
    Q_PROPERTY(bool shadowEnabled READ shadowEnabled WRITE setShadowEnabled NOTIFY subtitleChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY subtitleChanged)
    Q_PROPERTY(int shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY subtitleChanged)
    Q_PROPERTY(double shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX NOTIFY subtitleChanged)
    Q_PROPERTY(double shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY NOTIFY subtitleChanged)
    Q_PROPERTY(int backgroundRadius READ backgroundRadius WRITE setBackgroundRadius NOTIFY subtitleChanged)
    Q_PROPERTY(double backgroundPaddingX READ backgroundPaddingX WRITE setBackgroundPaddingX NOTIFY subtitleChanged)
    Q_PROPERTY(double backgroundPaddingY READ backgroundPaddingY WRITE setBackgroundPaddingY NOTIFY subtitleChanged)
    Q_PROPERTY(double backgroundOffsetX READ backgroundOffsetX WRITE setBackgroundOffsetX NOTIFY subtitleChanged)
    Q_PROPERTY(double backgroundOffsetY READ backgroundOffsetY WRITE setBackgroundOffsetY NOTIFY subtitleChanged)
    Q_PROPERTY(int listStyle READ listStyle WRITE setListStyle NOTIFY subtitleChanged)
    Q_PROPERTY(int textCase READ textCase WRITE setTextCase NOTIFY subtitleChanged)
    Q_PROPERTY(int letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY subtitleChanged)
    Q_PROPERTY(int lineHeight READ lineHeight WRITE setLineHeight NOTIFY subtitleChanged)
    Q_PROPERTY(int anchorBox READ anchorBox WRITE setAnchorBox NOTIFY subtitleChanged)
    Q_PROPERTY(int widthBehavior READ widthBehavior WRITE setWidthBehavior NOTIFY subtitleChanged)
    Q_PROPERTY(double widthNorm READ widthNorm WRITE setWidthNorm NOTIFY subtitleChanged)
    Q_PROPERTY(jx::ColorStyleTemplateModel *colorStyleTemplates READ colorStyleTemplates CONSTANT)

public:
    // Inspected kinds (`kind`).
    enum Kind { None = 0, Video = 1, Photo = 2, Audio = 3, Text = 4, Mosaic = 5, Magnifier = 6 };
    Q_ENUM(Kind)

    // `session` may be null: every getter then answers its default.
    explicit InspectorViewModel(EditorSession *session, QObject *parent = nullptr);
    ~InspectorViewModel() override;

    QString selectedClipId() const;
    int kind() const { return kind_; }
    bool clipOnPipTrack() const { return clipOnPipTrack_; }
    bool clipIsBlank() const { return clipIsBlank_; }
    bool clipReverse() const { return clipReverse_; }
    bool clipIsElementSticker() const { return clipIsElementSticker_; }
    bool locked() const { return locked_; }

    double posXNorm() const;
    double posYNorm() const;
    void setPosXNorm(double x);
    void setPosYNorm(double y);
    double opacity() const;
    void setOpacity(double v);
    int gridPosition() const;

    double clipPosXNorm() const;
    double clipPosYNorm() const;
    double clipScale() const;
    void setClipPosXNorm(double v);
    void setClipPosYNorm(double v);
    void setClipScale(double v);
    bool clipAudioMuted() const;
    void setClipAudioMuted(bool muted);
    double clipVolume() const;
    void setClipVolume(double v);
    bool clipHasAudioStream() const;
    bool clipAudioExtracted() const;
    bool clipCanFade() const;
    bool clipCanVoiceEffect() const;
    int clipBorderWidth() const;
    void setClipBorderWidth(int width);
    QColor clipBorderColor() const;
    void setClipBorderColor(const QColor &color);
    int clipBlurType() const;
    void setClipBlurType(int type);
    double clipBlurRadius() const;
    void setClipBlurRadius(double radius);
    double clipSpeed() const;
    void setClipSpeed(double speed);
    double clipSourceDurationSec() const;

    // One session macro "Set Subtitle Opacity" around a whole slider gesture.
    // The macro also ends when the selection, the project or its page changes,
    // so a drag cut short (the slider destroyed before its release) cannot
    // leave the macro open to swallow unrelated edits.
    Q_INVOKABLE void beginOpacityDrag();
    Q_INVOKABLE void endOpacityDrag();
    bool opacityDragOpen() const { return opacityDragOpen_; }
    // New absolute coordinates (not deltas), clamped to [-0.1, 1.1].
    Q_INVOKABLE void nudgePosX(double v);
    Q_INVOKABLE void nudgePosY(double v);
    Q_INVOKABLE void setGridPosition(int gridEnum);

    // --- Text items (InspectorViewModelText.cpp) ------------------------------
    QString textContent() const;
    void setTextContent(const QString &text);
    bool isTitleTemplate() const;
    int titleTemplateCount() const;
    int activeTitleField() const;
    void setActiveTitleField(int field);
    Q_INVOKABLE QString titleTemplateTextAt(int row) const;
    Q_INVOKABLE QString titleTemplatePlaceholderAt(int row) const;
    Q_INVOKABLE int titleTemplateMaxLinesAt(int row) const;
    // Writes one field's text; the other fields keep theirs, even when the
    // stored list is shorter or longer than the template's titles.
    Q_INVOKABLE void setTitleTemplateText(int row, const QString &text);

    // Style of the selected text: of its active field for a title template,
    // else its own record. Writes on a title template patch that field only.
    QColor fillColor() const;
    void setFillColor(const QColor &c);
    bool borderEnabled() const;
    void setBorderEnabled(bool on);
    QColor strokeColor() const;
    void setStrokeColor(const QColor &c);
    double strokeWidth() const;
    void setStrokeWidth(double w);
    bool backgroundEnabled() const;
    void setBackgroundEnabled(bool on);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &c);
    int alignment() const;
    void setAlignment(int a);
    QString fontFamily() const;
    QString fontStyle() const;
    // Commits a family as one undo entry that starts from the font before
    // any preview.
    void setFontFamily(const QString &family);
    // Shows a font on the selected text without an undo entry; the first
    // preview remembers the item and its font.
    Q_INVOKABLE void previewFontFamilyAndStyle(const QString &family, const QString &style);
    // Ends the preview on the item it started on, with the given font.
    Q_INVOKABLE void previewFontRestore(const QString &family, bool bold, bool italic);
    bool fontPreviewActive() const { return fontPreview_.active; }
    // The base size (of the active field for a title template) times the
    // item's transform scale: the size the text shows at.
    double fontPointSize() const;
    // Rounds to a whole size; a scaled item has its scale folded into the
    // size as one "Set font size" entry, its stretch left as it was.
    void setFontPointSize(double size);
    // 2.88 while a project is open, else 1.
    double fontCanvasScale() const;
    FontListModel *fontListModel() const { return fonts_; }
    Q_INVOKABLE void rebuildFontList(const QString &filter, const QString &expandedFamily);
    // Commits family and style (bold and italic from the style name) as one
    // entry from the font before any preview.
    Q_INVOKABLE void setFontFamilyAndStyle(const QString &family, const QString &style);
    // Bold and italic from a style name; family and style name stay.
    Q_INVOKABLE void applyStyleString(const QString &style);

    QString textPlaceholder() const;
    int titleType() const;
    bool isTextLocked() const;
    bool isNonStandardTextPreset() const;
    Q_INVOKABLE void requestEditSelectedText();
    // `candidate` cut to what the row's title box holds (its line limit after
    // wrapping and auto-fit), in the letters as typed; else unchanged.
    Q_INVOKABLE QString titleTemplateEnforcedTextAt(int row, const QString &candidate);
    // The number of lines the renderer draws a text item's text in at the
    // playhead (wrapping included); 0 when it is not under the playhead.
    Q_INVOKABLE int currentSubtitleWrappedLineCount(const QString &uuid);

    bool bold() const;
    void setBold(bool on);
    bool italic() const;
    void setItalic(bool on);
    bool underline() const;
    void setUnderline(bool on);
    bool shadowEnabled() const;
    void setShadowEnabled(bool on);
    QColor shadowColor() const;
    void setShadowColor(const QColor &c);
    int shadowBlur() const;
    void setShadowBlur(int v);
    double shadowOffsetX() const;
    void setShadowOffsetX(double v);
    double shadowOffsetY() const;
    void setShadowOffsetY(double v);
    int backgroundRadius() const;
    void setBackgroundRadius(int v);
    double backgroundPaddingX() const;
    void setBackgroundPaddingX(double v);
    double backgroundPaddingY() const;
    void setBackgroundPaddingY(double v);
    double backgroundOffsetX() const;
    void setBackgroundOffsetX(double v);
    double backgroundOffsetY() const;
    void setBackgroundOffsetY(double v);
    int listStyle() const;
    void setListStyle(int v);
    int textCase() const;
    void setTextCase(int v);
    int letterSpacing() const;
    void setLetterSpacing(int v);
    int lineHeight() const;
    void setLineHeight(int v);
    // Stroke, shadow and background back to their plain defaults; fill and
    // font stay. One entry.
    Q_INVOKABLE void resetTextEffects();
    // Anchor and wrap width keep the block where it is on screen; each change
    // is one undo entry.
    int anchorBox() const;
    void setAnchorBox(int anchor);
    int widthBehavior() const;
    void setWidthBehavior(int behavior);
    double widthNorm() const;
    void setWidthNorm(double w);

    ColorStyleTemplateModel *colorStyleTemplates() const { return colorStyles_; }
    Q_INVOKABLE void saveCurrentColorStyleAsTemplate();
    Q_INVOKABLE void applyColorStyleTemplate(int index);
    Q_INVOKABLE void removeColorStyleTemplate(int index);
    Q_INVOKABLE int matchColorStyleTemplate() const;

public Q_SLOTS:
    void onSelectedClipIdChanged();
    void onSubtitlesChanged();
    void onClipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);

Q_SIGNALS:
    void selectionChanged();
    void subtitleChanged();
    void clipTransformChanged();
    void clipAudioChanged();
    void clipSpeedChanged();
    void clipOnPipTrackChanged();
    void clipIsBlankChanged();
    void clipReverseChanged();
    void clipIsElementStickerChanged();
    void clipBorderChanged();
    void clipBlurChanged();
    void clipBackgroundChanged();
    void lockedChanged();
    void requestFocusTextEditor();
    void activeTitleFieldChanged();
    void canvasSizeChanged();

private:
    EffectsController *effects() const;
    // The selected uuid when a session exists and `kind` is one of `kinds`.
    bool selectedOfKind(std::initializer_list<int> kinds, QString *uuid) const;
    void recomputeKind();
    void writeClipTransform(const char *component, double value);
    void writeTextPosition(double x, double y);

    // Text helpers (InspectorViewModelText.cpp).
    bool selectedText(QString *uuid) const;
    SubtitleTextStyle textStyleSnapshot(const QString &uuid) const;
    ColorStyleTemplate colorStyleOf(const QString &uuid) const;
    // One style write: a patch of the active field of a title template (when
    // `titlePatch` is given), else the changed record through `plain`.
    void writeTextStyle(const std::function<void(SubtitleTextStyle &)> &plain,
                        const std::function<void(nlohmann::json &)> &titlePatch);
    // Opens a session macro unless one is open; true when this call opened it,
    // and only then may the caller end it.
    bool beginOwnMacro(const QString &description);
    void createColorStyleModel();
    // Writes the sixteen colour fields (fill, stroke, shadow, background) of
    // the selected text, on its active field for a title template.
    void applyColourStyle(const ColorStyleTemplate &t);
    // Resets the item's uniform scale to 1 (its size took it in).
    void foldScale(const QString &uuid, const QVariantMap &transform);
    // Commits family, style name, bold and italic as one entry.
    void commitFont(const QString &family, const QString &style, bool bold, bool italic);

    // The text item as a layer drawn now: the layer under the playhead when
    // the item is on screen, else one made from the item.
    bool textLayerOf(const QString &uuid, CompositionLayer *layer) const;
    // The item's text drawn by the renderers' rasterizer: the height of its
    // layer as a fraction of the canvas height, and its unwrapped text width
    // as a fraction of the canvas width. False when nothing can be drawn.
    bool measureRenderedTextHeightNorm(const QString &uuid, double *heightNorm);
    bool measureRenderedTextWidthNorm(const QString &uuid, double *widthNorm);

    // Puts the remembered font back on the previewed item, without undo.
    void endFontPreview();

    // The font a preview replaced, and the item it was shown on.
    struct FontPreview {
        bool active = false;
        QString uuid;
        std::string family, style;
        bool bold = false, italic = false;
    } fontPreview_;

    QPointer<EditorSession> session_;
    std::shared_ptr<TextRasterizer> rasterizer_; // made on first measurement, 64 rasters
    ColorStyleTemplateModel *colorStyles_ = nullptr;
    FontListModel *fonts_ = nullptr;
    int activeTitleField_ = 0;
    int kind_ = None;
    bool clipOnPipTrack_ = false;
    bool opacityDragOpen_ = false;
    bool clipIsBlank_ = false;
    bool clipReverse_ = false;
    bool clipIsElementSticker_ = false;
    bool locked_ = false;
};

} // namespace jx
