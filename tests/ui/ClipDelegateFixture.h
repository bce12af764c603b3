#pragma once
// A real editing session for the clip delegate tests: a generated 6 s
// test-pattern clip cut into six main-track slices, one overlay slice above
// them, the timeline view model, the main and overlay clip models, and the
// session's atlas registry with the clip's filmstrip being built.

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "session/EditorSession.h"
#include "session/ThumbnailServices.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {

class ClipDelegateFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *timelineVM READ timelineVM CONSTANT)
    Q_PROPERTY(QObject *mainModel READ mainModel CONSTANT)
    Q_PROPERTY(QObject *overlayModel READ overlayModel CONSTANT)
    Q_PROPERTY(QObject *atlasRegistry READ atlasRegistry CONSTANT)
    Q_PROPERTY(QString atlasKey READ atlasKey CONSTANT)
    Q_PROPERTY(bool ready READ ready CONSTANT)

public:
    explicit ClipDelegateFixture(QObject *parent = nullptr) : QObject(parent), session_(nullptr, this) {
        const QString media = QDir(dir_.path()).filePath(QStringLiteral("pattern6s.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=6:size=160x120:rate=10",
                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", media});
        Project project;
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 ||
            !project.create(dir_.path().toStdString(), "Clips", 1920, 1080))
            return;
        const std::filesystem::path folder = project.projectDir();
        project.save(false);
        project.close();
        session_.openProject(QString::fromStdString(folder.string()));
        if (!session_.hasProject())
            return;

        constexpr int64_t kSec = 1'000'000;
        PageState &page = session_.project().page();
        page.videoTracks.resize(2);
        page.videoTracks[0].uuid = "video-0";
        page.videoTracks[1].uuid = "video-1";
        for (int i = 0; i < 6; ++i) {
            VideoSlice s = makeSlice("clip-" + std::to_string(i + 1), i * kSec, kSec);
            s.mediaInfo.imagePath = media.toStdString();
            s.mediaInfo.durationUs = 6 * kSec;
            s.beginUs = i * kSec;
            s.endUs = (i + 1) * kSec;
            page.videoTracks[0].items.push_back(s);
        }
        VideoSlice overlay = makeSlice("pip-1", kSec / 2, 2 * kSec, 0, true);
        overlay.mediaInfo.imagePath = media.toStdString();
        overlay.mediaInfo.durationUs = 6 * kSec;
        page.videoTracks[1].items = {overlay};
        session_.project().recalculateDuration();
        session_.rebuildUuidIndex();

        atlasKey_ = QFileInfo(media).completeBaseName();
        session_.ensureAtlasBuilt(atlasKey_, media, 0);
        timelineVM_ = new TimelineViewModel(&session_, this);
        mainModel_ = new ClipListModel(&session_, QStringLiteral("video-0"), this);
        overlayModel_ = new ClipListModel(&session_, QStringLiteral("video-1"), this);
    }

    QObject *timelineVM() const { return timelineVM_; }
    QObject *mainModel() const { return mainModel_; }
    QObject *overlayModel() const { return overlayModel_; }
    QObject *atlasRegistry() const { return session_.thumbnailServices()->atlasRegistry(); }
    QString atlasKey() const { return atlasKey_; }
    bool ready() const { return timelineVM_ != nullptr; }

private:
    QTemporaryDir dir_;
    EditorSession session_;
    QString atlasKey_;
    TimelineViewModel *timelineVM_ = nullptr;
    ClipListModel *mainModel_ = nullptr;
    ClipListModel *overlayModel_ = nullptr;
};

} // namespace jx::test
