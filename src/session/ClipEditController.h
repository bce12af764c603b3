#pragma once
// The structural edits of the timeline's items: delete, duplicate, split,
// audio extraction, caption merge and clip lock. The controller decides
// whether an edit is allowed, finds the item and prepares the records; the
// commands it pushes carry closures that do the edit's work on the project
// and the session, on the first execute and on every undo and redo. Each
// closure captures by value what it needs, so a redo reapplies exactly the
// first edit (same uuids, same times). GUI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "project/Keyframe.h"
#include "project/MusicItem.h"
#include "project/ProjectEditRecords.h"
#include "project/Project.h"
#include "project/SubtitleItem.h"
#include "project/VideoSlice.h"

namespace jx {

class EditorSession;

struct SplitHalves {
    VideoSlice left;
    VideoSlice right;
};

// Where a freeze frame goes; `slice.uuid` is empty when the freeze is refused.
struct FreezeTarget {
    VideoSlice slice;
    int64_t playheadUs = 0;
    bool splitInMiddle = false;
    int64_t insertAtUs = 0;
};

// The still photo a freeze inserts: the target's look on a PNG of its frame.
VideoSlice buildFreezePhotoSlice(const VideoSlice &target, const QImage &image, const std::string &pngPath);

// The caption a merge would join: its track and row, and the neighbour's row
// (-1 when there is none); trackIndex -1 when the caption is not found.
struct MergeNeighbour {
    int trackIndex = -1;
    std::string trackUuid;
    int row = -1;
    int neighbourRow = -1;
};

// Two caption texts as one: a space between them unless one already has it.
std::string joinCaptionTexts(const std::string &a, const std::string &b);
// Where a caption's text (UTF-16 units) is cut when the caption is split at
// `share` (0..1) of its time: the word start nearest to that share of the
// text, else the share's own position; 0 when the text cannot be cut.
int sentenceCutNear(const QString &text, double share);

// The text style a caption's keyframes start from: its colours, outline,
// shadow, background, spacing and size; font, emphasis and layout keep their
// defaults.
SubtitleStyleData subtitleStyleDataFromItem(const SubtitleItem &item);
// Writes a style into a keyframe: colour, spacing and size always, the
// outline, background and shadow groups only when the style has them on.
void applySubtitleStyleToKeyframe(Keyframe &keyframe, const SubtitleStyleData &style);

struct SubtitleItemPlace {
    QString trackUuid;
    int row = -1;
    bool found = false;
};

class ClipEditController : public QObject {
    Q_OBJECT

public:
    explicit ClipEditController(EditorSession *session);

    // Usage events ("clip_split"); none are sent until a sink is set.
    using UsageEventSink = std::function<void(const std::string &name)>;
    void setUsageEventSink(UsageEventSink sink) { usageEvents_ = std::move(sink); }

    // --- Queries ----------------------------------------------------------------
    Q_INVOKABLE bool isClipLocked(const QString &clipId) const;
    Q_INVOKABLE bool isBlankSlice(const QString &sliceUuid) const;
    // The main track holds exactly this one slice (its Delete is greyed out).
    Q_INVOKABLE bool isOnlyMainSlice(const QString &sliceUuid) const;
    // A date or time preset caption, whose text is fixed when it is inserted.
    Q_INVOKABLE bool isSubtitleTextLocked(const QString &sliceUuid) const;
    SubtitleItemPlace locateSubtitleItem(const std::string &uuid) const;
    // The two halves of a slice cut at a timeline time, with fresh uuids.
    SplitHalves makeSplitHalves(const VideoSlice &slice, int64_t splitUs) const;

    // --- Locks ------------------------------------------------------------------
    Q_INVOKABLE bool setClipLocked(const QString &uuid, bool locked);
    bool applyClipLocked(const std::string &uuid, bool locked);

    // --- Deletes ----------------------------------------------------------------
    // Each pushes one undo entry; false when the item is missing or locked.
    // A main-track slice with linked items goes as one "Delete (linked)"
    // entry, anything else as a plain delete.
    Q_INVOKABLE bool removeClip(const QString &uuid);
    // `linked`: called for the main slice inside the linked delete, which
    // moves the other tracks itself.
    Q_INVOKABLE bool removeClipUnlinked(const QString &uuid, bool linked = false);
    // True when the linked delete ran; false when the caller should delete plainly.
    bool tryRunLinkedMainDeleteMacro(const QString &clipId);
    Q_INVOKABLE bool removeMusicClip(const QString &uuid);
    Q_INVOKABLE bool removeSubtitleClip(const QString &uuid);
    // Removes a music item without walking the selection on; one undo entry,
    // refused for a locked item.
    Q_INVOKABLE bool removeMusicItem(const QString &id);
    // Gives up the source's filmstrip atlas when no video slice uses it any more.
    void releaseAtlasIfUnreferenced(const MediaInfo &media);

    // --- Duplicates ---------------------------------------------------------------
    // Copies any kind of clip beside its source as one entry; refuses locked
    // clips and Blank placeholders.
    Q_INVOKABLE bool duplicateClip(const QString &clipId);
    Q_INVOKABLE QString duplicateVideoSlice(const QString &uuid);
    Q_INVOKABLE QString duplicateMusicClip(const QString &uuid);
    Q_INVOKABLE QString duplicateSubtitleClip(const QString &uuid);

    // --- Splits -------------------------------------------------------------------
    // Splits the selected item at the playhead, or with nothing selected the
    // first video under it (overlay photos excepted); true when it split.
    Q_INVOKABLE bool splitAtPlayhead();
    // The slice and music splits cut at the playhead.
    Q_INVOKABLE bool splitSingleSlice(const QString &uuid);
    Q_INVOKABLE bool splitSingleMusicItem(const QString &uuid);
    Q_INVOKABLE bool splitSubtitleItemAt(const QString &uuid, qlonglong splitUs);

    // --- Compound edits -------------------------------------------------------------
    // Copies a video's sound into a music item and mutes the video.
    Q_INVOKABLE QString extractAudio(const QString &videoUuid);
    // Unmutes a video whose sound was extracted; the music item stays. One entry.
    Q_INVOKABLE bool restoreAudio(const QString &videoUuid);
    // Merges a caption into its next (or previous) neighbour on the track.
    Q_INVOKABLE bool mergeAdjacentSubtitleItems(const QString &uuid, bool withNext);
    // Neighbours of one auto-caption run or one subtitle-file import only.
    MergeNeighbour findMergeNeighbour(const std::string &uuid, bool next) const;
    Q_INVOKABLE bool canMergeSubtitleUp(const QString &uuid) const;
    Q_INVOKABLE bool canMergeSubtitleDown(const QString &uuid) const;
    Q_INVOKABLE bool mergeSubtitleUp(const QString &uuid);
    Q_INVOKABLE bool mergeSubtitleDown(const QString &uuid);
    // Cuts a caption at a text cursor (UTF-16 position), sharing its time out
    // by the cursor's place in the text.
    Q_INVOKABLE bool splitSubtitleSentence(const QString &uuid, int cursorPos, int textLength);
    // The timeline's sentence split: cuts the caption at the playhead and its
    // text at the word nearest to the playhead's share of the caption.
    Q_INVOKABLE bool splitSubtitleSentenceAtPlayhead(const QString &uuid);
    // Moves an overlay slice into the main track at the slot its start lies in.
    Q_INVOKABLE bool convertSliceToMain(const QString &uuid);
    // Lifts a main-track slice onto an overlay track, closing its gap (or
    // leaving a blank placeholder when it was the last slice).
    Q_INVOKABLE bool convertSliceToPip(const QString &uuid);
    // Appends an overlay video track; its uuid, or empty without a project.
    // Track creation is no undo entry.
    Q_INVOKABLE QString addVideoTrack();
    // The same, announced to the photo rows as well.
    Q_INVOKABLE QString addPhotoTrack();
    Q_INVOKABLE QString addSubtitleTrack();
    // Pins an overlay slice to a sub-lane (negative lanes pin to 0); a main
    // slice takes only lane 0. Not an undo entry: it completes the import
    // step that placed the slice. False when refused.
    Q_INVOKABLE bool pinVideoSliceLane(const QString &sliceUuid, int laneIndex);
    // Each removal is one undo entry; false for the first track of its kind,
    // an unknown track or one holding a locked item.
    Q_INVOKABLE bool removeVideoTrack(const QString &trackUuid);
    Q_INVOKABLE bool removeAudioTrack(const QString &trackUuid);
    Q_INVOKABLE bool removeSubtitleTrack(const QString &trackUuid);

    // --- Drop destinations ------------------------------------------------------------
    // The clip the preview's drop panel relates to: the selected video, the
    // clip in edit mode, the main slice under the playhead, else the last one.
    Q_INVOKABLE QString resolveDropTargetClipUuid() const;
    // Before, after, at cursor, over, replace, replace from cursor.
    Q_INVOKABLE QList<bool> dropDestinationAvailability(const QString &clipUuid, const QStringList &mediaPaths) const;
    // Lays the file over the clip as an overlay at the playhead; the new uuid.
    Q_INVOKABLE QString dropOverAsPip(const QString &clipUuid, const QString &assetPath);

    // --- Inserts ----------------------------------------------------------------------
    Q_INVOKABLE bool insertBeforeClip(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE bool insertAfterClip(const QString &clipUuid, const QString &assetPath);
    // Splits the clip at the playhead and puts the file in between; one entry
    // "Insert at Cursor", closed before the call returns.
    Q_INVOKABLE bool insertAtCursorSplit(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE bool insertAtCursorSplit(const QString &clipUuid, const QStringList &assetPaths);
    Q_INVOKABLE bool insertBeforeAfterBatch(const QString &clipUuid, const QStringList &assetPaths, bool isBefore);

    // Records a slice the import controller just placed as an undo step
    // (into the open macro, if any).
    void pushPlacedSliceStep(const std::string &uuid);

    // --- Freeze frame -------------------------------------------------------------------
    // Turns the main-track video frame under the playhead into a 1.5 s photo.
    Q_INVOKABLE bool freezeFrameAtPlayhead(const QString &sliceUuid);
    FreezeTarget resolveFreezeTarget(const QString &sliceUuid) const;
    // Writes the frame into the project's assets under a name made of the
    // media key, the source time and the picture's own content; the path, or
    // empty on failure.
    std::string saveFreezePng(const QImage &image, const std::string &mediaKey, int64_t sourceUs) const;
    // Inserts a still photo (already saved at `pngPath`) into the main track at
    // the freeze time, splitting the source slice first when asked; one entry.
    // A refused split leaves no entry and removes the PNG file unless another
    // slice shows it.
    bool pushFreezeCommand(const VideoSlice &photo, const std::string &mainTrackUuid, const std::string &sourceUuid,
                           const std::string &pngPath, int64_t freezeUs, bool splitFirst);

    // --- Replace ------------------------------------------------------------------------
    struct ReplacementProbe {
        bool ok = false;
        bool isPhoto = false;
        int64_t durationUs = 0;
    };
    ReplacementProbe probeReplacementAsset(const QString &assetPath) const;
    // Gives the slice the file's media, keeping its place and settings. A
    // source window (sourceLenUs >= 1) picks the part of the file to play.
    Q_INVOKABLE bool replaceClip(const QString &clipUuid, const QString &assetPath, qlonglong sourceInUs = 0,
                                 qlonglong sourceLenUs = 0);
    // Replaces only the part after the playhead; one entry "Replace from Cursor".
    Q_INVOKABLE bool replaceFromCursorSplit(const QString &clipUuid, const QString &assetPath);
    // Gives a slice new media; with `rippleOnShrink` a shorter main-track slice
    // closes the gap it leaves.
    bool replaceSliceMedia(const QString &uuid, const SliceMediaReplacement &replacement, bool rippleOnShrink,
                           bool selectAfter = false);

Q_SIGNALS:
    // An extraction was refused because the clip plays at another speed.
    void extractAudioBlockedBySpeed();
    // A caption merge found no neighbour of its group, or a locked one.
    void subtitleMergeRefused();

private:
    // The first step of a plain delete: refuses (no project, locked, unknown)
    // or hands music and captions on; a value means handled with that result,
    // none that a video slice was found and the caller goes on.
    std::optional<bool> dispatchOrResolveDeleteTrack(const QString &clipId);
    // Selects the item a delete walks on to; with becomesTrimClip it also
    // gets edit mode and the playhead when it lies outside [first, second).
    void applyNextSelection(const char *name, const std::string &next, std::pair<int64_t, int64_t> range,
                            int64_t playheadUs, bool becomesTrimClip);
    void reselectAfterSplit(const QString &originalUuid, const QString &leftUuid);
    // The caption a sentence split may cut (null, logged, when refused).
    const SubtitleItem *sentenceSplitTarget(const char *name, const QString &uuid) const;
    // Splits a caption at atUs with its text cut at `cut`; one entry.
    bool splitCaptionTextAt(const std::string &uuid, int64_t atUs, const QString &text, int cut);
    void pushAndNotify(std::unique_ptr<class UndoCommand> command);
    bool replaceClipImpl(const QString &clipUuid, const QString &assetPath, bool rippleOnShrink, bool selectAfter,
                         int64_t sourceInUs, int64_t sourceLenUs);
    // Puts each path, in the given order, at atUs on the track and records
    // each insert as a step of the open macro; how many went in.
    int insertPathsIntoMacro(const std::string &trackUuid, int lane, const QStringList &paths, int64_t atUs);


    void recordUsage(const char *name) const {
        if (usageEvents_)
            usageEvents_(name);
    }

    EditorSession *session_;
    UsageEventSink usageEvents_;
};

} // namespace jx
