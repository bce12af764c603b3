#pragma once
// The structural edits of the timeline's items: delete, duplicate, split,
// audio extraction, caption merge and clip lock. The controller decides
// whether an edit is allowed, finds the item and prepares the records; the
// commands it pushes carry closures that do the edit's work on the project
// and the session, on the first execute and on every undo and redo. Each
// closure captures by value what it needs, so a redo reapplies exactly the
// first edit (same uuids, same times). GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <QObject>
#include <QString>

#include "project/MusicItem.h"
#include "project/Project.h"
#include "project/SubtitleItem.h"
#include "project/VideoSlice.h"

namespace jx {

class EditorSession;

struct SplitHalves {
    VideoSlice left;
    VideoSlice right;
};

struct SubtitleItemPlace {
    QString trackUuid;
    int row = -1;
    bool found = false;
};

class ClipEditController : public QObject {
    Q_OBJECT

public:
    explicit ClipEditController(EditorSession *session);

    // --- Queries ----------------------------------------------------------------
    Q_INVOKABLE bool isClipLocked(const QString &clipId) const;
    Q_INVOKABLE bool isBlankSlice(const QString &sliceUuid) const;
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
    // Merges a caption into its next (or previous) neighbour on the track.
    Q_INVOKABLE bool mergeAdjacentSubtitleItems(const QString &uuid, bool withNext);
    // Moves an overlay slice into the main track at the slot its start lies in.
    Q_INVOKABLE bool convertSliceToMain(const QString &uuid);
    // Lifts a main-track slice onto an overlay track, closing its gap (or
    // leaving a blank placeholder when it was the last slice).
    Q_INVOKABLE bool convertSliceToPip(const QString &uuid);
    // Appends an overlay video track; its uuid, or empty without a project.
    QString addVideoTrack();
    QString addSubtitleTrack();
    // Each removal is one undo entry; false for the first track of its kind,
    // an unknown track or one holding a locked item.
    Q_INVOKABLE bool removeVideoTrack(const QString &trackUuid);
    Q_INVOKABLE bool removeAudioTrack(const QString &trackUuid);
    Q_INVOKABLE bool removeSubtitleTrack(const QString &trackUuid);

    // --- Freeze frame and replace ---------------------------------------------------
    // Inserts a still photo (already saved at `pngPath`) into the main track at
    // the freeze time, splitting the source slice first when asked; one entry.
    // A refused split leaves no entry and removes the PNG file.
    bool pushFreezeCommand(const VideoSlice &photo, const std::string &mainTrackUuid, const std::string &sourceUuid,
                           const std::string &pngPath, int64_t freezeUs, bool splitFirst);
    // Gives a slice new media; with `rippleOnShrink` a shorter main-track slice
    // closes the gap it leaves.
    bool replaceClip(const QString &uuid, const SliceMediaReplacement &replacement, bool rippleOnShrink);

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
    void pushAndNotify(std::unique_ptr<class UndoCommand> command);

    EditorSession *session_;
};

} // namespace jx
