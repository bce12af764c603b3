#pragma once
// A real editing session for the trim sheet's tests: generated media (a 10 s
// test-pattern clip and a PNG) on three main-track clips, the clip forward
// from 2 s to 6 s of its source, the same stretch reversed, and the photo for
// 3 s, with the real trim view model over them. The tests read the working
// range, the stored trims and the undo history.

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include "editor/CommandStack.h"
#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/TrimPanelViewModel.h"
#include "viewmodel/PanelTestSupport.h"

namespace jx::test {

// The application's preferences as far as the trim sheet uses them.
class TrimPreferences final : public MemoryUiPreferences {
    Q_OBJECT
    Q_PROPERTY(double trimCustomDurationSec READ trimCustomDurationSec NOTIFY trimCustomDurationSecChanged)

public:
    explicit TrimPreferences(QObject *parent = nullptr) { setParent(parent); }
    void setTrimCustomDurationSec(double seconds) override {
        MemoryUiPreferences::setTrimCustomDurationSec(seconds);
        Q_EMIT trimCustomDurationSecChanged();
    }

Q_SIGNALS:
    void trimCustomDurationSecChanged();
};

class TrimSheetFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *vm READ vm CONSTANT)
    Q_PROPERTY(QObject *preferences READ preferences CONSTANT)
    Q_PROPERTY(bool ready READ ready CONSTANT)

public:
    explicit TrimSheetFixture(QObject *parent = nullptr) : QObject(parent), session_(nullptr, this) {
        const QString clip = QDir(dir_.path()).filePath(QStringLiteral("pattern10s.mp4"));
        const QString photo = QDir(dir_.path()).filePath(QStringLiteral("still.png"));
        if (!run({"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=10:size=160x120:rate=10", "-c:v",
                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip}) ||
            !run({"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1", photo}))
            return;
        Project project;
        if (!project.create(dir_.path().toStdString(), "Trim", 1920, 1080))
            return;
        const std::string folder = project.projectDir().string();
        project.save(false);
        project.close();
        session_.openProject(QString::fromStdString(folder));
        if (!session_.hasProject())
            return;

        constexpr int64_t kSec = 1'000'000;
        PageState &page = session_.project().page();
        if (page.videoTracks.empty())
            page.videoTracks.emplace_back();
        auto &items = page.videoTracks.front().items;
        items.clear();
        for (int i = 0; i < 2; ++i) {
            VideoSlice s = makeSlice(i == 0 ? "forward" : "reversed", i * 4 * kSec, 4 * kSec);
            s.mediaInfo.imagePath = clip.toStdString();
            s.mediaInfo.durationUs = 10 * kSec;
            s.beginUs = 2 * kSec;
            s.endUs = 6 * kSec;
            s.isReverse = i == 1;
            items.push_back(s);
        }
        VideoSlice still = makeSlice("photo", 8 * kSec, 3 * kSec);
        still.mediaInfo.type = kMediaTypePhoto;
        still.mediaInfo.imagePath = photo.toStdString();
        still.mediaInfo.imagePreviewPath = photo.toStdString();
        still.mediaInfo.durationUs = 3 * kSec;
        still.endUs = 3 * kSec;
        items.push_back(still);
        session_.project().recalculateDuration();
        session_.rebuildUuidIndex();
        prefs_ = new TrimPreferences(this);
        vm_ = new TrimPanelViewModel(&session_, nullptr, prefs_, this);
    }

    QObject *vm() const { return vm_; }
    QObject *preferences() const { return prefs_; }
    bool ready() const { return vm_ != nullptr; }
    Q_INVOKABLE int undoCount() { return static_cast<int>(session_.commandStack().undoCount()); }
    Q_INVOKABLE void undo() { session_.undo(); }
    // A slice's stored source window, in seconds: [begin, end].
    Q_INVOKABLE QVariantList storedRange(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        if (!s)
            return {};
        return {s->beginUs / 1e6, s->endUs / 1e6};
    }

private:
    bool run(const QStringList &args) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    }

    QTemporaryDir dir_;
    EditorSession session_;
    TrimPreferences *prefs_ = nullptr;
    TrimPanelViewModel *vm_ = nullptr;
};

} // namespace jx::test
