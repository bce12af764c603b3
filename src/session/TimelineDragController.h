#pragma once
// The live state of the one drag the timeline can have at a time: a move of
// an item body or a trim of an item edge. The timeline view model forwards
// the pointer gestures (begin, update, end); the end of a move or trim turns
// the drag into undoable edits on the session's command stack. Every
// notification goes out as a signal of the session. GUI thread only.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QString>

#include "project/LaneLayout.h"
#include "project/SpeedCurve.h"
#include "session/detail/MovePlacement.h"

namespace jx {

class EditorSession;
struct SnapTarget;

enum class MoveKind : int { Video = 0, Photo = 1, Music = 2, Subtitle = 3 };
enum class TrimKind : int { Video = 0, Photo = 1, Music = 2, Subtitle = 3 };

struct MoveSession {
    std::string sliceId;
    std::string trackUuid;
    MoveKind kind = MoveKind::Video;
    int sourceRow = -1;
    int64_t startUs = 0;
    int64_t durationUs = 0;
    int64_t sourceBeginUs = 0;
    int laneIndex = 0;
    bool lanePinned = false;
    double dxPx = 0.0;
    double dyPx = 0.0;
    double pxPerMs = 0.0;
    double rawDxPx = 0.0;
    std::vector<int64_t> snapPoints;
    bool trimClipWasMoving = false;
};

struct TrimFollower {
    enum class Kind : int { Video = 0, Music = 1, Subtitle = 2 };
    std::string uuid;
    Kind kind = Kind::Video;
    int64_t startTimeUs = 0;
    int64_t beginUs = 0;
    int64_t endUs = 0;
    int64_t displayDurationUs = 0; // video
    int64_t sliceDurationUs = 0;   // music
    int64_t endTimeUs = 0;         // subtitle
};

struct TrimSession {
    std::string sliceId;
    TrimKind kind = TrimKind::Video;
    int laneIndex = 0;
    int64_t startTimeUs = 0;
    std::string trackUuid;
    int64_t beginUs = 0;
    int64_t endUs = 0;
    int64_t displayDurationUs = 0;
    double speed = 1.0;
    std::vector<SpeedPoint> speedPoints;
    bool isReverse = false;
    int64_t sourceDurationUs = 0;
    int64_t upstreamMinStartUs = std::numeric_limits<int64_t>::max();
    std::vector<TrimFollower> followers;
    int64_t musicStartTimeUs = 0;
    int64_t musicBeginUs = 0;
    int64_t musicSliceDurationUs = 0;
    int64_t musicDurationUs = 0;
    int64_t subtitleStartTimeUs = 0;
    int64_t subtitleEndTimeUs = 0;
    int subtitleLaneIndex = 0;
    bool subtitleLanePinned = false;
    std::unordered_map<std::string, int> laneSnapshot;
    std::vector<int64_t> snapPoints;
    bool onMainTrack = false;
    int64_t lastDeltaUs = 0;
    // Starts of the main-track slices at begin, so a trim whose item vanished
    // mid-drag can put the rippled track back.
    std::vector<std::pair<std::string, int64_t>> mainStartsAtBegin;
};

class TimelineDragController : public QObject {
    Q_OBJECT

public:
    static constexpr int64_t kNoGuide = std::numeric_limits<int64_t>::min();

    explicit TimelineDragController(EditorSession *session);
    ~TimelineDragController() override;

    // --- Moves ----------------------------------------------------------------
    void beginMoveSlice(const QString &id, int subLaneHint);
    void updateMoveSlice(double dxPx, double dyPx, double pxPerMs);
    void endMoveSlice(bool commit, int targetRowHint, int targetLaneIndex, const QString &dropMode);
    // Changed signals for every non-main track of the page.
    void broadcastItemChanged(const QString &pageId);

    // --- Lane compaction --------------------------------------------------------
    // Drops every item of one non-main track as low as it goes and pins it there.
    void compactNonMainTrack(const QString &trackUuid);

    // --- Trims ------------------------------------------------------------------
    void beginTrim(const QString &uuid);
    void trimSliceLeft(qlonglong dxMs, double pxPerMs);
    void trimSliceRight(qlonglong dxMs, double pxPerMs);
    void endTrim(bool snapPlayheadIntoClip, bool wasLeftHandle);
    // A live trim of a video slice from the trim sheet, without undo; true
    // when something was applied.
    bool previewSliceTrim(const QString &uuid, qlonglong beginUs, qlonglong endUs, qlonglong displayDurationUs);

    // --- Accessors ----------------------------------------------------------------
    QString movingSliceId() const;
    QString movingSliceKind() const;
    QString movingSliceTrackUuid() const;
    double movingSliceDxPx() const { return move_ ? move_->dxPx : 0.0; }
    double movingSliceDyPx() const { return move_ ? move_->dyPx : 0.0; }
    int64_t movingSliceStartUs() const { return move_ ? move_->startUs : 0; }
    int64_t movingSliceDurationUs() const { return move_ ? move_->durationUs : 0; }
    int movingSliceSourceRow() const { return move_ ? move_->sourceRow : -1; }
    int movingSliceLane() const { return move_ ? move_->laneIndex : 0; }
    QString trimSliceId() const;
    const std::unordered_map<std::string, int> &trimLaneSnapshot() const;
    int64_t absorbGuideUs() const { return absorbGuideUs_; }
    int64_t leftTrimExcessUs() const { return leftTrimExcessUs_; }
    bool isMoving() const { return move_.has_value(); }
    bool isTrimming() const { return trim_.has_value(); }

private:
    // Moves.
    void cancelMove();
    void clearMove();
    void setGuide(int64_t us);
    void commitVideoSliceMove(const std::string &sliceId, const std::string &trackUuid, int sourceRow,
                              int64_t startUs, int64_t durationUs, int64_t deltaUs, int targetRowHint,
                              const QString &pageId, const QString &trackUuidQ);
    void commitNonMainSliceMove(MoveKind kind, const std::string &sliceId, const QString &pageId,
                                const std::string &trackUuid, int64_t startUs, int64_t durationUs,
                                int64_t sourceBeginUs, int origLane, bool lanePinned, bool gapFit,
                                const detail::MovePlacement &placement);
    bool reorderByRows(const std::string &trackUuid, const QString &pageId, const std::vector<int> &order,
                       const std::function<void()> &afterReorder);
    bool moveByRow(const std::string &trackUuid, const QString &pageId, int fromRow, int toRow);
    void finishMainReorder(const QString &pageId, const QString &trackUuid);

    // Trims (TimelineDragTrim.cpp).
    void cancelTrim();
    void trimStep(bool left, qlonglong dxMs, double pxPerMs);
    int64_t applySnapResult(int64_t deltaUs, const SnapTarget &snap);
    void trimVideoOrPhotoLeftStep(int64_t deltaUs);
    void trimVideoOrPhotoRightStep(int64_t deltaUs);
    void trimMusicLeftStep(int64_t deltaUs);
    void trimMusicRightStep(int64_t deltaUs);
    void trimSubtitleStep(bool left, int64_t deltaUs);
    bool trimIsOnMain() const;
    std::vector<TrimFollower> collectTrimFollowers(int64_t sliceStartUs) const;
    void shiftTrimFollowers(const std::vector<TrimFollower> &followers, int64_t shiftUs);
    void notifyTrimFollowers(const std::vector<TrimFollower> &followers, const QString &pageId);
    void restoreTrimBeginState();
    bool commitVideoTrim(const std::string &sliceId, const QString &pageId, bool snapPlayheadIntoClip,
                         bool wasLeftHandle);
    bool commitMusicTrim(const std::string &sliceId, const QString &pageId);
    bool commitSubtitleTrim(const std::string &sliceId, const QString &pageId);
    int64_t maxItemEndExcluding(const std::string &uuid) const;
    // Deletes, inside the trim's entry, an item that a main-track ripple left too short.
    void pushCascadeDeleteVideoSlice(const std::string &uuid, const QString &pageId);
    void pushCascadeDeleteSubtitleItem(const std::string &uuid, const QString &pageId);

    EditorSession *session_;
    std::optional<TrimSession> trim_;
    int64_t leftTrimExcessUs_ = 0;
    int64_t absorbGuideUs_ = kNoGuide;
    std::optional<MoveSession> move_;
};

} // namespace jx
