#pragma once
// The one in-memory project of the editor: the project folder, the page being
// edited, whether a project is open and whether it has unsaved changes. The
// editing session creates one for the whole run, reuses it for every project
// and routes every model edit to it. Edits address tracks and items by uuid,
// search only the current page, refuse with false and a warning naming the
// method, and end by recalculating the page duration and marking the project
// modified (stateChanged).
//
// GUI thread only. No operation throws: file system and reader failures
// become a false result with a logged reason.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "project/PageState.h"
#include "project/ProjectEditRecords.h"
#include "project/ProjectFileManager.h"

namespace jx {

// What replaceSliceMedia puts into a slice.
struct SliceMediaReplacement {
    MediaInfo mediaInfo;
    int64_t beginUs = 0;
    int64_t endUs = 0;
    int64_t durationUs = 0;
    int rotation = 0;
};

// Where an item sits: its track's item list and its row there. Valid until
// the next structural change of that list.
template <typename Item>
struct ItemLocation {
    std::vector<Item> *items = nullptr;
    int trackIndex = -1;
    int row = -1;
    Item &item() const { return (*items)[static_cast<size_t>(row)]; }
};

class Project : public QObject {
    Q_OBJECT

public:
    explicit Project(QObject *parent = nullptr);

    // --- Life cycle ---------------------------------------------------------
    // Saves and closes the open project, then creates a new project folder in
    // `parentFolder` and opens it. False when the open project cannot be saved
    // (it then stays open) or the new folder cannot be made.
    bool create(const std::filesystem::path &parentFolder, const std::string &name, int renderRatioWidth,
                int renderRatioHeight);
    // Saves and closes the open project, then opens `folder` at its latest step.
    bool open(const std::filesystem::path &folder);
    // Saves a modified project and closes it. When that save fails the project
    // stays open and modified and the result is false: nothing is dropped.
    bool close();
    // Closes without saving; for callers that have kept the changes elsewhere
    // (a snapshot) or were told to drop them.
    void closeDiscardingChanges();
    // Writes the page to its step file when modified.
    bool save(bool preserveModifiedTime);
    // Writes the whole project into the new folder `newRoot`, which must not
    // exist yet, and goes on there. False, with nothing left behind in
    // `newRoot` and the project where it was, when that fails.
    bool saveTo(const std::filesystem::path &newRoot);
    // Writes the autosave snapshot (in-memory transition placement).
    bool saveSnapshot(const std::filesystem::path &target, const std::string &originalPath,
                      const std::string &projectName, int64_t savedAtMs);
    void markModified();

    bool isOpen() const { return open_; }
    bool isModified() const { return modified_; }
    PageState &page() { return page_; }
    const PageState &page() const { return page_; }
    ProjectFileManager &folder() { return folder_; }
    const ProjectFileManager &folder() const { return folder_; }
    const std::filesystem::path &projectDir() const { return folder_.root(); }
    const std::string &pageId() const { return folder_.pageId(); }

    // --- Page rules ----------------------------------------------------------
    // mDurationMs from the page's content; no signal.
    void recalculateDuration();
    // Repairs junction, head and tail transitions of a page just read; true
    // when anything changed.
    static bool repairTransitionsOnLoad(PageState &page);
    // Moves the page so the main track starts at 0; true when it moved.
    bool normalizeMainTrackLeadingGap();
    // Stores a new head transition; false when closed or unchanged.
    bool setHeadTransition(const TransitionModel &transition);

    // --- Tracks ---------------------------------------------------------------
    std::string addAudioTrack();
    std::string addVideoTrack();
    std::string addSubtitleTrack();
    std::string insertVideoTrackAdjacent(const std::string &refTrackUuid, bool insertAbove);
    bool removeVideoTrack(const std::string &trackUuid);
    bool removeAudioTrack(const std::string &trackUuid);
    bool removeSubtitleTrack(const std::string &trackUuid);

    // --- Lookups (no side effects; an empty uuid matches nothing) ------------
    std::optional<ItemLocation<VideoSlice>> locateVideoSlice(const std::string &uuid);
    std::optional<ItemLocation<MusicItem>> locateMusicItem(const std::string &uuid);
    std::optional<ItemLocation<SubtitleItem>> locateSubtitleItem(const std::string &uuid);
    const SubtitleItem *findSubtitleItem(const std::string &uuid) const;
    double subtitleOpacity(const std::string &uuid) const;

    // --- Adding items -----------------------------------------------------------
    // Video slices go in start order; music and subtitle items are appended.
    // An empty track uuid means the main track of the kind.
    void addMusicItem(const MusicItem &item);
    void addVideoSlice(const VideoSlice &slice);
    bool addVideoSliceToTrack(const std::string &trackUuid, const VideoSlice &slice);
    bool addPhotoSliceToTrack(const std::string &trackUuid, const VideoSlice &slice);
    bool addMusicItemToTrack(const std::string &trackUuid, const MusicItem &item);
    bool addSubtitleItemToTrack(const std::string &trackUuid, const SubtitleItem &item);
    bool insertSubtitleItem(const std::string &trackUuid, const SubtitleItem &item);

    // --- Removing and restoring items -----------------------------------------
    // Removals leave main-track gaps for the caller to close.
    void removeVideoSlice(const std::string &uuid);
    void removeMusicItem(const std::string &uuid);
    void removeSubtitleItem(const std::string &uuid);
    void eraseSubtitleItem(const std::string &uuid);
    bool restoreVideoSliceAt(const std::string &trackUuid, const VideoSlice &slice, int row);
    bool restoreMusicItemAt(const std::string &trackUuid, const MusicItem &item, int row);
    bool restoreSubtitleItemAt(const std::string &trackUuid, const SubtitleItem &item, int row);

    // --- Moving, replacing, splitting, merging --------------------------------
    bool moveVideoSlice(const std::string &trackUuid, int fromRow, int toRow);
    bool reorderVideoTrackByRows(const std::string &trackUuid, const std::vector<int> &rows);
    bool replaceSliceMedia(const std::string &uuid, const SliceMediaReplacement &replacement);
    bool splitSlice(const std::string &uuid, const VideoSlice &firstHalf, const VideoSlice &secondHalf);
    bool splitMusicItem(const std::string &uuid, const MusicItem &firstHalf, const MusicItem &secondHalf);
    bool splitSubtitleItem(const std::string &uuid, const SubtitleItem &firstHalf, const SubtitleItem &secondHalf);
    bool unsplitSlice(const std::string &leftUuid, const std::string &rightUuid, const VideoSlice &merged);
    bool unsplitMusicItem(const std::string &leftUuid, const std::string &rightUuid, const MusicItem &merged);
    bool unsplitSubtitleItem(const std::string &leftUuid, const std::string &rightUuid, const SubtitleItem &merged);

    // --- Slice timing ---------------------------------------------------------
    // Trims, start and duration, flat and curve speed, lanes, and the time
    // setters of music and text items. Each finds its item by uuid on the
    // current page; the duration edits recalculate the page duration and
    // ripple the slices that follow.
    bool trimVideoSlice(const std::string &uuid, int64_t newBeginUs, int64_t newEndUs, int64_t newDisplayDurationUs,
                        std::optional<int64_t> newStartUs = std::nullopt, bool ripple = false);
    bool setSliceStartTime(const std::string &uuid, int64_t startUs);
    bool setSliceDisplayDuration(const std::string &uuid, int64_t durationUs);
    bool setSliceSpeed(const std::string &uuid, double speed);
    bool setSliceCurveSpeed(const std::string &uuid, int presetType, const std::vector<SpeedPoint> &points);
    bool setVideoSliceLane(const std::string &uuid, int lane);
    bool restoreSliceFlatSpeedState(const std::string &uuid, const SliceFlatSpeedState &state);
    bool setSliceSpeedValueOnly(const std::string &uuid, double speed);
    void setMusicItemTiming(const std::string &uuid, int64_t startUs, int64_t beginUs, int64_t sliceDurationUs);
    void setSubtitleTimeRange(const std::string &uuid, int64_t startUs, int64_t endUs);

    // --- Item property setters --------------------------------------------------
    // Each finds its item by uuid on the current page, writes the given values
    // and marks the project modified (stateChanged). They know nothing of undo.
    bool setSliceAnimation(const std::string &uuid, const AnimatorParameters &value);
    bool setSliceAudio(const std::string &uuid, bool muted, double volume);
    bool setSliceBackground(const std::string &uuid, const BackgroundModel &value);
    bool setSliceBlendMode(const std::string &uuid, int mode);
    bool setSliceBlur(const std::string &uuid, int type, double radius, double centerX, double centerY);
    bool setSliceBorder(const std::string &uuid, int width, uint32_t colorArgb);
    bool setSliceChroma(const std::string &uuid, const ChromaState &value);
    bool setSliceCropRect(const std::string &uuid, const CropRectF &value);
    bool setSliceCutout(const std::string &uuid, const CutoutState &value);
    bool setSliceCutoutStroke(const std::string &uuid, const CutoutStrokeState &value);
    bool setSliceDenoise(const std::string &uuid, bool enabled, int level);
    bool setSliceFade(const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify = true);
    bool setSliceFilter(const std::string &uuid, const FilterState &value);
    bool setSliceFlip(const std::string &uuid, bool flip);
    bool setSliceFrameSvgInfo(const std::string &uuid, const FrameSvgInfo &value);
    bool setSliceFx(const std::string &uuid, const FxParameters &value);
    bool setSliceMagnifier(const std::string &uuid, const MagnifierModel &value);
    bool setSliceMediaIdentifier(const std::string &uuid, const std::string &identifier);
    bool setSliceMirror(const std::string &uuid, bool mirror);
    bool setSliceMockupOverlay(const std::string &uuid, const std::string &overlayPath,
                               const std::string &underlayPath);
    bool setSliceMosaic(const std::string &uuid, const MosaicModel &value);
    bool setSliceOpacity(const std::string &uuid, double opacity);
    bool setSlicePhotoCutout(const std::string &uuid, const PhotoCutoutState &value);
    bool setSlicePhotoCutoutStroke(const std::string &uuid, const CutoutStrokeState &value);
    bool setSliceReverse(const std::string &uuid, bool reverse);
    bool setSliceReverseInfo(const std::string &uuid, const std::optional<ReverseInfo> &info); // nullopt = not valid
    bool setSliceScaleMode(const std::string &uuid, int mode);
    bool setSliceSvgColorMap(const std::string &uuid, const std::string &json);
    bool setSliceTransitionParameters(const std::string &uuid, int type, int64_t intervalUs, int64_t startOffsetUs,
                                      int64_t loopLengthUs, float intensity);
    bool setSliceTransitionKeepParams(const std::string &uuid, int type, int64_t intervalUs, int64_t startOffsetUs);
    bool setSliceTransition(const std::string &uuid, int type, int64_t intervalUs);
    bool setSliceVoiceEffect(const std::string &uuid, int effect);
    bool setSliceZoom(const std::string &uuid, int zoomType, float intensity);
    bool setVideoSliceLanePinned(const std::string &uuid, bool pinned);
    bool setSliceKeyframeContext(const std::string &uuid, const KeyframeContext &value);
    bool setSliceMask(const std::string &uuid, const MaskModel &value);
    bool setSliceTransform(const std::string &uuid, const TransformModel &value);
    bool setMusicDenoise(const std::string &uuid, bool enabled, int level);
    bool setMusicFade(const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify = true);
    bool setMusicLane(const std::string &uuid, int lane);
    bool setMusicLanePinned(const std::string &uuid, bool pinned);
    bool setMusicMuted(const std::string &uuid, bool muted);
    bool setMusicVoiceEffect(const std::string &uuid, int effect);
    bool setMusicVolume(const std::string &uuid, double volume);
    bool setSubtitleAnimation(const std::string &uuid, const AnimatorParameters &value);
    bool setSubtitleBlendMode(const std::string &uuid, int mode);
    bool setSubtitleContent(const std::string &uuid, const std::string &content);
    bool setSubtitleGridState(const std::string &uuid, double anchorX, double anchorY, double offsetX, double offsetY,
                              int gridCell);
    bool setSubtitleLane(const std::string &uuid, int lane);
    bool setSubtitleLanePinned(const std::string &uuid, bool pinned);
    bool setSubtitleOpacity(const std::string &uuid, double opacity);
    bool setSubtitlePosition(const std::string &uuid, double x, double y);
    bool setSubtitleStyle(const std::string &uuid, const SubtitleStyleData &style);
    bool setSubtitleTitleTemplateJson(const std::string &uuid, const std::string &json);
    bool setSubtitleTitleTemplateTexts(const std::string &uuid, const std::vector<std::string> &texts);
    bool setSubtitleWordAnimation(const std::string &uuid, const SubtitleAnimationModel &value);
    bool setCanvasSize(int width, int height, std::optional<int> frameType = std::nullopt);
    bool setMainVideoEmbeddedAudioMuted(bool muted);
    bool setTailTransition(const TransitionModel &transition);
    void setTimelineZoomPxPerMs(double pxPerMs);
    bool clearSliceChroma(const std::string &uuid);
    bool clearSliceCutout(const std::string &uuid);
    bool clearSliceCutoutStroke(const std::string &uuid);
    bool clearSlicePhotoCutout(const std::string &uuid);
    bool clearSlicePhotoCutoutStroke(const std::string &uuid);
    bool clearSliceCurveSpeed(const std::string &uuid);

    // --- Readers (no side effects; nullopt when the uuid matches nothing) ------
    std::optional<KeyframeContext> keyframeContextFor(const std::string &uuid) const;
    std::optional<FilterState> sliceFilterState(const std::string &uuid) const;
    std::optional<PhotoCutoutState> slicePhotoCutout(const std::string &uuid) const;
    std::optional<CutoutStrokeState> slicePhotoCutoutStroke(const std::string &uuid) const;

Q_SIGNALS:
    void stateChanged();
    void saved();
    void opened();
    void closed();

private:
    // Default tracks where the page lacks one, each with a uuid at once.
    void ensureTracks();
    void finishEdit(); // recalculate, then mark modified
    bool closeForReplacement(const char *operation);

    VideoTrack *videoTrackFor(const std::string &trackUuid);
    AudioTrack *audioTrackFor(const std::string &trackUuid);
    SubtitleTrack *subtitleTrackFor(const std::string &trackUuid);
    void renumberVideoTracks();

    ProjectFileManager folder_;
    PageState page_;
    bool open_ = false;
    bool modified_ = false;
};

// The six grid fields of a text item snapped to one of nine cells (0..8, row
// by row); any other cell gives the centre.
struct GridAnchor {
    double posXNorm = 0.5;
    double posYNorm = 0.5;
    double anchorPointX01 = 0.5;
    double anchorPointY01 = 0.5;
    double offsetXBase375 = 0.0;
    double offsetYBase375 = 0.0;
};
GridAnchor gridPositionAnchor(int cell);
// The cell a text item's grid fields describe, or -1 when they are off the grid.
int gridCellFromAnchor(double posX, double posY, double anchorX, double anchorY, double offsetX, double offsetY);

} // namespace jx
