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
