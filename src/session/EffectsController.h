#pragma once
// Per-clip property writes of the editor, each as one undoable command on the
// session's stack: transform, audio, border, blur and speed of video slices,
// and placement and opacity of text items. Every write checks that a project
// is open, that the item exists and is not locked, clamps, records one
// command and lets the session announce the change (clipChanged for slices,
// subtitlesChanged for text items). Reads answer documented defaults when
// there is no project or no such item.
//
// Keyframed items are refused for now: a write into the base values of an
// item whose keyframes override them would look like a silent no-op.
//
// GUI thread only. Owned by the session.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "project/Keyframe.h"
#include "project/SliceRecords.h"
#include "project/SubtitleTextStyle.h"

namespace jx {

class EditorSession;
class MacroScope;
struct VideoSlice;

// A move of a slice's in-point by sourceDeltaUs of source time, as display
// time at the slice's average speed before the move (its display length over
// its source span); unchanged when the span is empty.
int64_t sourceDeltaToDisplayUs(int64_t sourceDeltaUs, int64_t sourceSpanUs, int64_t displayDurationUs);

// True when two keyframe lists differ in length or, index by index, in time
// offset or stored curve code: the changes the timeline's markers show.
bool keyframeTimingDiffers(const KeyframeContext &before, const KeyframeContext &after);

class EffectsController : public QObject {
    Q_OBJECT

public:
    explicit EffectsController(EditorSession *session, QObject *parent = nullptr);

    // --- Video and photo slices ---------------------------------------------
    // "posXNorm", "posYNorm", "scale", "rotationDeg", "scaleX", "scaleY" of a
    // slice, else of a text item's own transform; 0.5, 0.5, 1, 0, 1, 1 otherwise.
    Q_INVOKABLE QVariantMap sliceTransform(const QString &uuid) const;
    Q_INVOKABLE bool setSliceTransform(const QString &uuid, double posXNorm, double posYNorm, double scale,
                                       double rotationDeg, double scaleX = 1.0, double scaleY = 1.0);
    // "audioMuted" and "volume".
    Q_INVOKABLE QVariantMap sliceAudio(const QString &uuid) const;
    Q_INVOKABLE bool setSliceAudioMuted(const QString &uuid, bool muted);
    Q_INVOKABLE bool setSliceVolume(const QString &uuid, double volume); // clamped to 0..10
    // "width" (int) and "color" (QColor).
    Q_INVOKABLE QVariantMap sliceBorder(const QString &uuid) const;
    Q_INVOKABLE bool setSliceBorder(const QString &uuid, int width, const QColor &color); // width 0..50
    // "type", "radius", "centerX", "centerY".
    Q_INVOKABLE QVariantMap sliceBlur(const QString &uuid) const;
    Q_INVOKABLE bool setSliceBlur(const QString &uuid, int type, double radius); // type 0..4, radius 0..100
    Q_INVOKABLE double sliceSpeed(const QString &uuid) const;
    Q_INVOKABLE bool setSliceSpeed(const QString &uuid, double speed); // clamped to 0.1..100
    Q_INVOKABLE qlonglong sliceSourceDurationUs(const QString &uuid) const;
    Q_INVOKABLE bool sliceIsElementSticker(const QString &uuid) const;
    // True for an unlocked slice whose media is a video (not a photo, blank,
    // mosaic or magnifier): the clips video cutout applies to.
    Q_INVOKABLE bool canCutoutVideo(const QString &uuid) const;

    // --- Text items -----------------------------------------------------------
    // Placement of a text item: "posXNorm", "posYNorm", "anchorPointX01",
    // "anchorPointY01", "offsetXBase375", "offsetYBase375", "titleType",
    // "content"; the defaults when there is no such item.
    Q_INVOKABLE QVariantMap subtitleItemStyle(const QString &uuid) const;
    Q_INVOKABLE double subtitleOpacity(const QString &uuid) const;
    Q_INVOKABLE bool setSubtitleOpacity(const QString &uuid, double opacity); // clamped to 0..1
    // Moves the item; a grid-snapped item also returns to free placement,
    // both under one macro.
    Q_INVOKABLE bool setSubtitlePosition(const QString &uuid, double posXNorm, double posYNorm);
    // Position, anchor, zero offsets and the cell as one entry.
    Q_INVOKABLE bool setSubtitleGridSnap(const QString &uuid, int gridEnum);
    // One position command (successive ones merge); true also when unchanged.
    Q_INVOKABLE bool nudgeSubtitlePosition(const QString &uuid, double posXNorm, double posYNorm);

    // The stored style record of a text item: its base values, never those a
    // keyframe shows at the playhead. Defaults when there is no such item.
    SubtitleTextStyle subtitleTextStyle(const QString &uuid) const;
    // Replaces the style record as one "Set Subtitle Style" command (true and
    // nothing recorded when unchanged). Unlike placement writes this is open to
    // keyframed items: the record holds the base values, which the caller
    // passes through unchanged unless it means to edit them.
    bool setSubtitleStyle(const QString &uuid, const SubtitleTextStyle &style);
    // Writes the style record without an undo entry: a live preview, which its
    // caller must restore or commit with setSubtitleStyle.
    bool previewSubtitleStyle(const QString &uuid, const SubtitleTextStyle &style);
    // Replaces a text item's content as one "Set Subtitle Content" command.
    bool setSubtitleContent(const QString &uuid, const QString &content);
    // Replaces the texts of a title template's fields (one per title) as one
    // "Set Title Template Text" command.
    bool setSubtitleTitleTemplateTexts(const QString &uuid, const QStringList &texts);
    // Replaces a title-template item's style JSON as one "Set Title Template
    // Style" command; edits of the same field merge. A text holding the same
    // document as the stored one (spacing and key order aside) records
    // nothing and answers true. (Defined in EffectsControllerText.cpp.)
    Q_INVOKABLE bool setSubtitleTitleTemplateJson(const QString &uuid, const QString &json, int fieldIndex);

    // --- Crop window ------------------------------------------------------------
    // (defined in EffectsControllerCrop.cpp)
    // "kind" (1 video, 2 photo, 0 none), "path", "sourceWidth", "sourceHeight",
    // "isFlip", "isMirror" of a video slice.
    Q_INVOKABLE QVariantMap sliceMediaInfo(const QString &uuid) const;
    // "left", "top", "right", "bottom", "angle"; 0, 0, 1, 1, 0 by default.
    Q_INVOKABLE QVariantMap sliceCropRect(const QString &uuid) const;
    // For a slice held by a frame sticker: "ratioWidth", "ratioHeight" (ints)
    // and "left", "top", "right", "bottom" of the centred crop that fills the
    // frame's aspect. Empty without a usable frame record or source size.
    Q_INVOKABLE QVariantMap frameCoverCrop(const QString &uuid) const;
    // Crops the slice to the centred window of the given aspect (width over
    // height); an aspect that is not a positive finite number keeps the whole
    // picture. The size comes from the file when the slice has none stored.
    Q_INVOKABLE bool coverCropSliceToAspect(const QString &uuid, double targetAspect);
    // One undoable crop change; refused, like every other write, on a locked
    // clip, so a crop is never half applied to a clip the user locked.
    Q_INVOKABLE bool setSliceCropRect(const QString &uuid, double left, double top, double right, double bottom,
                                      double angle);
    // Turns the slice's rotation by -90 degrees, wrapped into 0..360.
    Q_INVOKABLE bool rotateSliceCcw90(const QString &uuid);
    Q_INVOKABLE bool toggleSliceMirror(const QString &uuid);
    Q_INVOKABLE bool toggleSliceFlip(const QString &uuid);
    // Reversed playback of a video slice. The reversed-media bake is not
    // wired to the flag yet: after the usual refusals it answers false and
    // emits operationNotAvailable, so the button says so instead of flipping
    // a flag nothing would play.
    Q_INVOKABLE bool toggleSliceReverse(const QString &uuid);

    // --- Scale mode (fit / fill) ----------------------------------------------
    // (defined in EffectsControllerScaleMode.cpp) Modes: 1000 fit, 1001 fill,
    // 1002 the overlay default, placed like fit.
    // The fit/fill button: a main-track clip moved, scaled or turned off its
    // quarter turns first gets its framing back and keeps its mode; otherwise
    // the mode flips (1001 to 1000, anything else to 1001). One "Fit / Fill"
    // entry (or "Set Slice Flag" for a framed overlay, whose mode alone flips).
    Q_INVOKABLE bool toggleSliceScaleMode(const QString &uuid);
    // One "Set Slice Flag" entry; none when the mode is already stored.
    bool setSliceScaleMode(const QString &uuid, int mode);
    // The button's state, asked by name from the clip toolbar. All false
    // without a project or when the slice is not on the current page.
    Q_INVOKABLE bool sliceScaleModeIsFit(const QString &uuid) const; // mode 1000 only
    // Centred, unscaled (scale, scaleX, scaleY) at the playhead; rotation aside.
    Q_INVOKABLE bool sliceTransformIsIdentity(const QString &uuid) const;
    // Unmoved and unscaled on a quarter turn, with a crop of the canvas's
    // aspect: fit and fill would look the same.
    Q_INVOKABLE bool sliceFillsCanvas(const QString &uuid) const;

    // The lock of a video slice, audio item or text item; false when unknown.
    // Fades of a video slice: lengths in seconds, floored to 100 ms and capped
    // at the clip's longest fade. preview* writes live without an undo entry;
    // set* records one command when the lengths change.
    Q_INVOKABLE QVariantMap sliceFade(const QString &uuid) const;
    bool previewSliceFade(const QString &uuid, double inSeconds, double outSeconds);
    Q_INVOKABLE bool setSliceFade(const QString &uuid, double inSeconds, double outSeconds);
    // The same for a music item: its lengths count while its fade flags are on.
    Q_INVOKABLE QVariantMap musicFade(const QString &uuid) const;
    bool previewMusicFade(const QString &uuid, double inSeconds, double outSeconds);
    Q_INVOKABLE bool setMusicFade(const QString &uuid, double inSeconds, double outSeconds);
    // setSliceFade on every unlocked non-photo slice of the reference's track,
    // or setMusicFade on every unlocked music item, as one "Apply Fade to All".
    Q_INVOKABLE bool applyFadeToAllVideoSlices(const QString &referenceUuid, double inSeconds, double outSeconds);
    Q_INVOKABLE bool applyFadeToAllMusicItems(double inSeconds, double outSeconds);
    Q_INVOKABLE bool isClipLocked(const QString &uuid) const;

    // --- Transitions ---------------------------------------------------------
    // (defined in EffectsControllerTransition.cpp) A junction's transition is
    // stored on the main-track slice to its right. Reads answer None (1000)
    // and 0 for an unknown slice; the neighbour lengths are 0 where the slice
    // hosts no junction (not on the main track, or the first slice).
    Q_INVOKABLE int sliceTransitionType(const QString &uuid) const;
    Q_INVOKABLE qlonglong sliceTransitionIntervalUs(const QString &uuid) const;
    Q_INVOKABLE qlonglong sliceTransitionPrevDurationUs(const QString &rightUuid) const;
    Q_INVOKABLE qlonglong sliceTransitionNextDurationUs(const QString &rightUuid) const;
    // One "Set Slice Transition" command: an unknown type becomes None (0 µs);
    // other intervals are kept within [0.2 s, the junction's cap] on a 0.1 s
    // grid. Refused off the main track, on the first slice and when either
    // slice of the junction is locked.
    Q_INVOKABLE bool setSliceTransition(const QString &uuid, int type, qlonglong intervalUs);
    // The page's opening and ending transition: a type not allowed there
    // becomes None; the interval is kept within [0.2 s, 2.5 s] on a 0.1 s grid.
    Q_INVOKABLE bool setHeadTransition(int type, qlonglong intervalUs);
    Q_INVOKABLE bool setTailTransition(int type, qlonglong intervalUs);
    // setSliceTransition on every junction of the main track whose slices are
    // both unlocked; its own "Apply Transition to All" macro unless a session
    // macro is open already (then the writes join that one).
    Q_INVOKABLE bool applyTransitionToAllMainTrackJunctions(int type, qlonglong intervalUs);

    // --- Zoom motion of main-track slices -----------------------------------
    // (defined in EffectsControllerZoom.cpp) Types are the ZoomType codes
    // 1000 (none) to 1006; intensities are kept within 0.1 to 3.0. Reads
    // answer 1000 and 1.0 for a slice that is missing or off the main track.
    Q_INVOKABLE int sliceZoomType(const QString &uuid) const;
    Q_INVOKABLE double sliceZoomIntensity(const QString &uuid) const;
    // One "Set Slice Zoom" command (true and nothing recorded when unchanged).
    Q_INVOKABLE bool setSliceZoom(const QString &uuid, int zoomType);
    // One command when the intensity changes; refused while the type is none.
    Q_INVOKABLE bool setSliceZoomIntensity(const QString &uuid, double intensity);
    // A slider drag: the live value without an entry, then one entry from the
    // value at press to the value at release.
    Q_INVOKABLE bool previewZoomIntensity(const QString &uuid, double intensity);
    Q_INVOKABLE bool commitZoomIntensityDrag(const QString &uuid, double fromIntensity, double toIntensity);
    // The reference's main track: every unlocked slice takes the type, as one
    // "Apply Zoom to All" entry (or inside the open session macro).
    Q_INVOKABLE bool applyZoomToAllVideoSlices(const QString &referenceUuid, int zoomType);

    // --- Clip effect window (FX) of video slices ---------------------------------
    // (defined in EffectsControllerFx.cpp) A slice holds at most one effect,
    // named by its unique key: a basic effect (a key with a type code) or a
    // scripted one (a key the script registry knows). Times are milliseconds;
    // none of these writes looks at the clip lock.
    // Sets the effect and its window: a length below 1 ms takes the effect's
    // default; the length is kept within the effect's limits and the window
    // inside the slice. An empty key removes the effect. Edits of one effect
    // on one slice merge into one "Set Slice FX" entry.
    Q_INVOKABLE bool setSliceFxByKey(const QString &uuid, const QString &uniqueKey, qlonglong durationMs,
                                     qlonglong startOffsetMs);
    Q_INVOKABLE bool setSliceFxByKey(const QString &uuid, const QString &uniqueKey, qlonglong durationMs);
    // 0 switches looping off; other periods are kept within 0.2 s to 5 s (the
    // flashes: within their own loop limits).
    Q_INVOKABLE bool setSliceFxLoopLength(const QString &uuid, qlonglong loopLengthMs);
    Q_INVOKABLE bool setSliceFxParam(const QString &uuid, const QString &key, double value);
    Q_INVOKABLE bool clearSliceFxParam(const QString &uuid, const QString &key);
    // Keeps the effect window inside a slice whose head lost headTrimUs and
    // whose display length becomes newDisplayDurationUs; removes the effect
    // when less than 0.2 s of it remains. Callers run it inside their trim
    // macro so it shares the trim's undo entry.
    Q_INVOKABLE bool clampSliceFxForTrim(const QString &uuid, qlonglong headTrimUs, qlonglong newDisplayDurationUs);
    // The effect of a type code (1000 removes) on every unlocked slice of the
    // reference's scope: the main track, or every overlay lane, as one
    // "Apply FX to All" entry.
    Q_INVOKABLE bool applyFxToAllVideoSlices(const QString &referenceUuid, int typeInt, qlonglong durationMs,
                                             qlonglong startOffsetMs);
    Q_INVOKABLE bool applyFxToAllVideoSlices(const QString &referenceUuid, int typeInt, qlonglong durationMs);
    // The basic type code of the slice's effect; 1000 for none or a scripted one.
    Q_INVOKABLE int sliceFxType(const QString &uuid) const;
    // The window of the slice's effect; 0 without one.
    Q_INVOKABLE qlonglong sliceFxDurationMs(const QString &uuid) const;
    Q_INVOKABLE qlonglong sliceFxStartOffsetMs(const QString &uuid) const;
    Q_INVOKABLE qlonglong sliceFxLoopLengthMs(const QString &uuid) const;

    // --- Sticker colours ------------------------------------------------------
    // (defined in EffectsControllerSvgColor.cpp) Colours are six upper-case
    // hexadecimal digits without '#'. A colour map sends a sticker's own
    // colours to their replacements.
    // The recolourable colours of an SVG slice, most covering first (cached per path).
    Q_INVOKABLE QStringList sliceSvgColors(const QString &uuid);
    Q_INVOKABLE QVariantMap sliceSvgColorMap(const QString &uuid) const;
    // One colour session at a time: begin snapshots the slice's map, previews
    // write live without an entry, set commits from the snapshot as one
    // "Change Element Color" entry, cancel writes the snapshot back.
    Q_INVOKABLE void beginSvgColorSession(const QString &uuid);
    Q_INVOKABLE void previewSliceSvgColorMap(const QString &uuid, const QVariantMap &map);
    Q_INVOKABLE bool setSliceSvgColorMap(const QString &uuid, const QVariantMap &map);
    Q_INVOKABLE void cancelSvgColorSession(const QString &uuid);
    bool svgColorSessionOpen() const { return !svgSessionUuid_.isEmpty(); }
    // Colour slots of other slices now showing hex ('#' allowed); 0 for a bad hex.
    Q_INVOKABLE int countSvgColorUsage(const QString &hex, const QString &excludeUuid);
    // Every other slice's slots showing the baseline take the new colour, as
    // one "Apply Element Colour to All" entry.
    Q_INVOKABLE bool applySvgColorValueToAll(const QString &uuid, const QString &baselineHex, const QString &newHex);
    // Fill then stroke colour of every text item, "%06X".
    Q_INVOKABLE QStringList subtitleDocumentColors() const;

    // --- Video cutout -----------------------------------------------------------
    // (defined in EffectsControllerCutout.cpp) "enabled", "feather", "expand",
    // "matteReady", "jobKey" (the uuid while a matting job runs).
    Q_INVOKABLE QVariantMap sliceCutout(const QString &uuid) const;
    // "type", "size", "distance", "opacity" (0..100), "hexColor" (RRGGBB).
    Q_INVOKABLE QVariantMap sliceCutoutStroke(const QString &uuid) const;
    // Each write is one undoable entry on an unlocked video slice; switching
    // on starts the matting job, switching off also drops the outline.
    Q_INVOKABLE bool setSliceCutoutEnabled(const QString &uuid, bool enabled);
    Q_INVOKABLE bool setCutoutFeather(const QString &uuid, double feather); // 0..100
    Q_INVOKABLE bool setCutoutExpand(const QString &uuid, double expand);   // -20..20
    // Styles 0 (none), 1, 3, 5..9; a new style starts from its default size,
    // distance and a white outline at full opacity.
    Q_INVOKABLE bool setCutoutStrokeType(const QString &uuid, int type);
    Q_INVOKABLE bool setCutoutStrokeSize(const QString &uuid, double size);
    Q_INVOKABLE bool setCutoutStrokeDistance(const QString &uuid, double distance);
    Q_INVOKABLE bool setCutoutStrokeOpacity(const QString &uuid, double opacityPct);
    Q_INVOKABLE bool setCutoutStrokeColor(const QString &uuid, const QString &rrggbb);
    // Stops the slice's matting job; a cutout left on is switched off.
    Q_INVOKABLE void cancelCutoutJob(const QString &uuid);
    // A video slice of the blank media type.
    Q_INVOKABLE bool isBlankSlice(const QString &uuid) const;

    // --- Mosaic and magnifier slices ------------------------------------------
    // (defined in EffectsControllerEffectSlices.cpp) A slice made from its
    // sheet and every edit made while that sheet stays open are one undo
    // entry: opened by the add call, closed by keepCreatedSlice (the slice
    // stays) or discardCreatedSlice (the slice and its edits go). The slices
    // themselves are not built yet: an add says so (operationNotAvailable) and
    // answers an empty uuid with no entry left open.
    Q_INVOKABLE QString addMosaicAtPlayhead();
    Q_INVOKABLE QString addMagnifierAtPlayhead();
    Q_INVOKABLE void keepCreatedSlice();
    Q_INVOKABLE void discardCreatedSlice();

Q_SIGNALS:
    // An operation the user asked for exists but cannot run in this build;
    // the editor shows it to the user.
    void operationNotAvailable(const QString &operation);

private:
    QString addEffectSliceAtPlayhead(const char *op, const QString &entryLabel);
    QString createEffectSliceAtPlayhead(const char *op);
    // The entry of a slice its sheet created, while that sheet is open.
    std::shared_ptr<MacroScope> creation_;
    bool sliceWritable(const char *op, const std::string &uuid) const;
    // Keyframed items are refused unless the write touches only base values
    // that no keyframe overrides (`keyframesAllowed`).
    bool subtitleWritable(const char *op, const std::string &uuid, bool keyframesAllowed = false) const;
    void announceSlice(const std::string &uuid);
    void announceMusic(const std::string &uuid);
    void announceSubtitles();
    bool pushCommand(std::unique_ptr<class UndoCommand> command);
    bool setEdgeTransition(bool head, int type, qlonglong intervalUs);
    // Runs `body` inside a session macro of its own, or inside the one open already.
    void runInMacro(const QString &description, const std::function<void()> &body);
    const VideoSlice *zoomTarget(const char *op, const std::string &uuid) const;
    bool pushZoom(const std::string &uuid, int oldType, float oldIntensity, int newType, float newIntensity);

    // The slice an effect-window edit works on; null (logged as op's refusal)
    // without a project or when the slice is missing. No lock check.
    const VideoSlice *fxTarget(const char *op, const std::string &uuid) const;
    bool pushSliceFxCommand(const std::string &uuid, bool hadOld, const FxParameters &oldFx, bool hasNew,
                            const FxParameters &newFx);

    bool writeSvgColorMap(const std::string &uuid, const std::string &json);
    const VideoSlice *cutoutTarget(const char *op, const std::string &uuid) const;
    bool pushCutout(const char *text, const std::string &uuid, std::optional<CutoutState> cutout,
                    std::optional<CutoutStrokeState> stroke);
    bool editStroke(const char *op, const QString &uuid, const std::function<void(CutoutStrokeState &)> &edit);

    // The centred crop of a w x h source, stored turned by quarterTurns, that
    // shows the aspect; the full crop for unusable sizes or aspects.
    static CropRectF coverCropRect(int sourceWidth, int sourceHeight, int quarterTurns, double targetAspect);
    // degrees brought to the nearest of 0, 90, 180, 270 (halves away from zero).
    static double nearestQuarterTurnDeg(double degrees);
    // The slice's transform as shown at playheadUs: its keyframes' when it has any.
    TransformModel effectiveSliceTransform(const VideoSlice &slice, int64_t playheadUs) const;
    // How near the playhead a keyframe counts as "at" it: 8 pixels at the
    // current timeline zoom, at least 40 ms.
    int64_t keyframeToleranceUs() const;
    // Writes the transform into the keyframe at the playhead in context (one
    // inserted when none lies within the tolerance); true when it changed.
    bool upsertTransformKeyframe(const VideoSlice &slice, int64_t playheadUs, const TransformModel &transform,
                                 int64_t toleranceUs, KeyframeContext &context) const;
    // One "Set Slice Flag" entry; none when the values are equal.
    bool pushSliceFlagCommand(const std::string &uuid, int kind, int oldValue, int newValue);
    // The slice and its track index on the current page; null when absent.
    const VideoSlice *pageVideoSlice(const QString &uuid, size_t *trackIndex = nullptr) const;

    QPointer<EditorSession> session_;
    // The open colour session: its slice and the map text it began with.
    QString svgSessionUuid_;
    std::string svgSessionSnapshot_;
    // Recolourable colours per media path (reading and rasterising an SVG is slow).
    std::map<std::string, QStringList> svgColorCache_;
};

} // namespace jx
