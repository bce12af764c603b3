#pragma once
// Real editing sessions with the fade and transition view models over them:
// the fade and transition sheets' tests drive the real view models with the
// pointer and read what the slices hold and what the undo history recorded.

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "FixtureProject.h"
#include "editor/CommandStack.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/FadePanelViewModel.h"
#include "ui/editor/inspector/viewmodel/TransitionPanelViewModel.h"

namespace jx::test {

// A project whose main track holds `count` clips of `clipUs` each, named
// "v1", "v2", ...; `media` is the file they all play, when not empty.
class MainTrackSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mediaPath READ mediaPath CONSTANT)

public:
    MainTrackSession(int count, int64_t clipUs, bool withMedia, QObject *parent)
        : QObject(parent), session_(nullptr, this) {
        if (withMedia) mediaPath_ = makeTone();
        PageState *opened = openFreshProject(session_, dir_, "Sheets", 1920, 1080);
        if (!opened) return;
        PageState &page = *opened;
        if (page.videoTracks.empty()) page.videoTracks.emplace_back();
        for (int i = 0; i < count; ++i) {
            VideoSlice s;
            s.uuid = "v" + std::to_string(i + 1);
            s.mediaInfo.type = kMediaTypeVideo;
            s.mediaInfo.imagePath = mediaPath_.toStdString();
            s.mediaInfo.durationUs = count * clipUs;
            s.beginUs = i * clipUs;
            s.endUs = (i + 1) * clipUs;
            s.startTimeUs = i * clipUs;
            s.displayDurationUs = s.durationUsWithSpeed = clipUs;
            page.videoTracks.front().items.push_back(s);
        }
        session_.project().recalculateDuration();
        session_.rebuildUuidIndex();
    }

    QString mediaPath() const { return mediaPath_; }
    Q_INVOKABLE int undoCount() { return static_cast<int>(session_.commandStack().undoCount()); }
    Q_INVOKABLE void undo() { session_.commandStack().undo(); }
    Q_INVOKABLE void lock(const QString &uuid) {
        if (VideoSlice *s = session_.findVideoSlice(uuid.toStdString())) s->lockedInEditor = true;
    }
    Q_INVOKABLE double fadeInSeconds(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        return s ? s->fadeInIntervalUs / 1e6 : -1.0;
    }
    Q_INVOKABLE double fadeOutSeconds(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        return s ? s->fadeOutIntervalUs / 1e6 : -1.0;
    }
    Q_INVOKABLE int transitionType(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        return s ? s->transition.type : -1;
    }
    Q_INVOKABLE double transitionSeconds(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        return s ? s->transition.intervalUs / 1e6 : -1.0;
    }

protected:
    EditorSession &session() { return session_; }

private:
    // A tone with a quiet start, so the strip has a waveform to draw.
    QString makeTone() {
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("tone.wav"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=40,volume='min(1,t/4)':eval=frame"), path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
        return path;
    }

    QTemporaryDir dir_;
    QString mediaPath_;
    EditorSession session_;
};

// Three 10 s clips of a generated tone with the fade view model.
class FadeSheetFixture : public MainTrackSession {
    Q_OBJECT
    Q_PROPERTY(QObject *vm READ vm CONSTANT)

public:
    explicit FadeSheetFixture(QObject *parent = nullptr)
        : MainTrackSession(3, 10'000'000, true, parent), vm_(new FadePanelViewModel(&session(), nullptr, this)) {}
    QObject *vm() const { return vm_; }

private:
    FadePanelViewModel *vm_;
};

// Three 6 s clips with the transition view model.
class TransitionSheetFixture : public MainTrackSession {
    Q_OBJECT
    Q_PROPERTY(QObject *vm READ vm CONSTANT)

public:
    explicit TransitionSheetFixture(QObject *parent = nullptr)
        : MainTrackSession(3, 6'000'000, false, parent), vm_(new TransitionPanelViewModel(&session(), this)) {}
    QObject *vm() const { return vm_; }

private:
    TransitionPanelViewModel *vm_;
};

} // namespace jx::test
