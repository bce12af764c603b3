#pragma once
// A real editing session over a generated 10 s project for the timeline view
// tests, with the timeline view model and the main track's list models the
// view receives. The main track holds a 10 s test-pattern clip made with
// ffmpeg (split into two slices); three overlay tracks, two music tracks and
// one text track carry a few items each.

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include "editor/CommandStack.h"
#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/model/PhotoListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {

// The timeline view model with the scrub calls recorded in order ("begin",
// "scrub:<ms>", "end"), so a test can read the bracket a gesture made.
class RecordingTimelineViewModel : public TimelineViewModel {
    Q_OBJECT
    Q_PROPERTY(QStringList scrubCalls READ scrubCalls NOTIFY scrubCallsChanged)

public:
    using TimelineViewModel::TimelineViewModel;
    QStringList scrubCalls() const { return scrubCalls_; }
    Q_INVOKABLE void beginScrub() { record(QStringLiteral("begin")); }
    Q_INVOKABLE void scrubTo(qlonglong ms) { record(QStringLiteral("scrub:%1").arg(ms)); }
    Q_INVOKABLE void endScrub() { record(QStringLiteral("end")); }
    Q_INVOKABLE void clearScrubCalls() {
        scrubCalls_.clear();
        Q_EMIT scrubCallsChanged();
    }

Q_SIGNALS:
    void scrubCallsChanged();

private:
    void record(const QString &call) {
        scrubCalls_ << call;
        Q_EMIT scrubCallsChanged();
    }
    QStringList scrubCalls_;
};

class TimelineViewFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *timelineVM READ timelineVM CONSTANT)
    Q_PROPERTY(QObject *clipListModel READ clipListModel CONSTANT)
    Q_PROPERTY(QObject *photoListModel READ photoListModel CONSTANT)
    Q_PROPERTY(qlonglong durationMs READ durationMs CONSTANT)
    Q_PROPERTY(QString mediaPath READ mediaPath CONSTANT)
    Q_PROPERTY(QString folder READ folder CONSTANT)
    Q_PROPERTY(bool ready READ ready CONSTANT)

public:
    explicit TimelineViewFixture(QObject *parent = nullptr) : QObject(parent), session_(nullptr, this) {
        mediaPath_ = QDir(dir_.path()).filePath(QStringLiteral("pattern10s.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=10:size=160x120:rate=10",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", mediaPath_});
        const bool made = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;

        Project project;
        if (!made || !project.create(dir_.path().toStdString(), "Timeline", 1920, 1080))
            return;
        const std::filesystem::path folder = project.projectDir();
        project.save(false);
        project.close();
        folder_ = QString::fromStdString(folder.string());
        session_.openProject(folder_);
        if (!session_.hasProject())
            return;

        constexpr int64_t kSec = 1'000'000;
        PageState &page = session_.project().page();
        const auto slice = [&](const std::string &uuid, int64_t start, int64_t duration, int lane = 0) {
            VideoSlice s = makeSlice(uuid, start, duration, lane, lane > 0);
            s.mediaInfo.imagePath = mediaPath_.toStdString();
            s.mediaInfo.durationUs = 10 * kSec;
            return s;
        };
        page.videoTracks.resize(4);
        for (size_t i = 0; i < page.videoTracks.size(); ++i)
            page.videoTracks[i].uuid = "video-" + std::to_string(i);
        page.videoTracks[0].items = {slice("main-1", 0, 4 * kSec), slice("main-2", 4 * kSec, 6 * kSec)};
        // Two keyframes on the second clip, for its markers.
        for (const int64_t at : {int64_t(0), 5 * kSec}) {
            Keyframe k;
            k.timeOffsetUs = at;
            page.videoTracks[0].items[1].keyframeContext.keyframeArray.push_back(k);
        }
        // Two overlapping slices put the first overlay track on two lanes.
        page.videoTracks[1].items = {slice("pip-1a", 1 * kSec, 3 * kSec), slice("pip-1b", 2 * kSec, 3 * kSec, 1)};
        page.videoTracks[2].items = {slice("pip-2", 5 * kSec, 2 * kSec)};
        page.videoTracks[3].items = {slice("pip-3", 6 * kSec, 3 * kSec)};
        page.audioTracks.resize(2);
        page.audioTracks[0].uuid = "audio-0";
        page.audioTracks[0].items = {makeMusic("music-1", 0, 6 * kSec)};
        page.audioTracks[0].items[0].name = "Theme";
        page.audioTracks[1].uuid = "audio-1";
        page.subtitleTracks.resize(1);
        page.subtitleTracks[0].uuid = "text-0";
        page.subtitleTracks[0].items = {makeText("text-1", 2 * kSec, 5 * kSec)};
        session_.project().recalculateDuration();
        session_.rebuildUuidIndex();

        timelineVM_ = new RecordingTimelineViewModel(&session_, this);
        clipListModel_ = new ClipListModel(&session_, QString(), this);
        photoListModel_ = new PhotoListModel(&session_, QString(), this);
        durationMs_ = session_.durationMs();
    }

    QObject *timelineVM() const { return timelineVM_; }
    QObject *clipListModel() const { return clipListModel_; }
    QObject *photoListModel() const { return photoListModel_; }
    qlonglong durationMs() const { return durationMs_; }
    QString mediaPath() const { return mediaPath_; }
    QString folder() const { return folder_; }
    bool ready() const { return timelineVM_ != nullptr; }

    // Splits the main-track clip under `ms` there, as the split command does.
    Q_INVOKABLE bool splitMainAt(qlonglong ms) {
        for (const VideoSlice &s : session_.project().page().videoTracks.front().items)
            if (s.startTimeUs <= ms * 1000 && ms * 1000 < s.startTimeUs + s.displayDurationUs)
                session_.setSelectedClipId(QString::fromStdString(s.uuid));
        session_.setPlayheadUs(ms * 1000);
        return session_.clipEdit()->splitAtPlayhead();
    }
    // The main track's slice uuids in time order.
    Q_INVOKABLE QStringList mainTrackOrder() const {
        std::vector<std::pair<int64_t, QString>> slices;
        for (const VideoSlice &s : session_.project().page().videoTracks.front().items)
            slices.emplace_back(s.startTimeUs, QString::fromStdString(s.uuid));
        std::sort(slices.begin(), slices.end());
        QStringList order;
        for (const auto &s : slices) order << s.second;
        return order;
    }
    Q_INVOKABLE int undoCount() { return static_cast<int>(session_.commandStack().undoCount()); }

private:
    QTemporaryDir dir_;
    EditorSession session_;
    QString mediaPath_;
    QString folder_;
    RecordingTimelineViewModel *timelineVM_ = nullptr;
    ClipListModel *clipListModel_ = nullptr;
    PhotoListModel *photoListModel_ = nullptr;
    qlonglong durationMs_ = 0;
};

} // namespace jx::test
