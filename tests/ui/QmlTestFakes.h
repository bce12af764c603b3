#pragma once
// Stand-ins for the application objects the shared widgets reach through
// module JX singletons. Each engine (one per test file) gets its own.

#include <algorithm>
#include <functional>

#include <QObject>
#include <QQmlEngine>
#include <QTest>
#include <QWindow>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "ClipDelegateFixture.h"
#include "TimelineViewFixture.h"
#include "ui/shell/viewmodel/ShellViewModel.h"

namespace jx::test {

// The import batch progress as the session reports it: every property is
// announced by the one `changed()` signal, and `beginBatch` sets the count
// before it turns the batch active, as the real tracker does.
class FakeImportProgressTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(int cancelCalls READ cancelCalls NOTIFY changed)

public:
    using QObject::QObject;

    bool active() const { return active_; }
    int totalCount() const { return total_; }
    int doneCount() const { return done_; }
    int failedCount() const { return failed_; }
    double fraction() const { return fractionOverride_ >= -0.5 ? fractionOverride_ : (total_ ? double(done_) / total_ : 0.0); }
    int cancelCalls() const { return cancelCalls_; }

    Q_INVOKABLE void beginBatch(int n) {
        if (!active_) { total_ = 0; done_ = 0; failed_ = 0; fractionOverride_ = -1; }
        total_ += n;
        active_ = true;
        Q_EMIT changed();
    }
    Q_INVOKABLE void finishItem(bool ok) {
        if (!active_) return;
        (ok ? done_ : failed_)++;
        if (done_ + failed_ >= total_) active_ = false;
        Q_EMIT changed();
    }
    // A weighted blend may report any value; the card must clamp it.
    Q_INVOKABLE void reportFraction(double f) { fractionOverride_ = f; Q_EMIT changed(); }
    Q_INVOKABLE void cancel() {
        ++cancelCalls_;
        if (!active_) { Q_EMIT changed(); return; }
        active_ = false;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool active_ = false;
    int total_ = 0;
    int done_ = 0;
    int failed_ = 0;
    double fractionOverride_ = -1;
    int cancelCalls_ = 0;
};

// The playback controller as the timeline reaches it: seeks are recorded and
// clamp to the project the way the real controller does (a time at or past
// the end lands on the last millisecond).
class FakePlayback : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList seeks READ seeks NOTIFY seeksChanged)

public:
    using QObject::QObject;
    std::function<qlonglong()> durationMs;
    std::function<void(qlonglong)> movePlayhead;
    QVariantList seeks() const { return seeks_; }
    Q_INVOKABLE void seek(qlonglong ms) {
        const qlonglong duration = durationMs ? durationMs() : 0;
        const qlonglong clamped = std::max<qlonglong>(0, std::min(ms, std::max<qlonglong>(0, duration - 1)));
        seeks_ << clamped;
        if (movePlayhead)
            movePlayhead(clamped);
        Q_EMIT seeksChanged();
    }
    Q_INVOKABLE void clearSeeks() {
        seeks_.clear();
        Q_EMIT seeksChanged();
    }
    Q_INVOKABLE void stop() {}
    Q_INVOKABLE void stopForeignPreview() {}

Q_SIGNALS:
    void seeksChanged();

private:
    QVariantList seeks_;
};

// The clip edit controller as the timeline clips read it: the locked ids.
class FakeClipEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList lockedIds MEMBER lockedIds_ NOTIFY lockedIdsChanged)

public:
    using QObject::QObject;
    Q_INVOKABLE bool isClipLocked(const QString &id) const { return lockedIds_.contains(id); }

Q_SIGNALS:
    void lockedIdsChanged();

private:
    QStringList lockedIds_;
};

class FakeEditorSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *importProgress READ importProgress NOTIFY importProgressChanged)
    // Selection, locks, tracks and pictograms as the timeline clips read them.
    Q_PROPERTY(QString selectedClipId MEMBER selectedClipId_ NOTIFY selectedClipIdChanged)
    Q_PROPERTY(qulonglong clipLockRevision MEMBER clipLockRevision_ NOTIFY clipLockChanged)
    Q_PROPERTY(QStringList pipSliceIds MEMBER pipSliceIds_ NOTIFY pipSliceIdsChanged)
    Q_PROPERTY(QObject *clipEdit READ clipEdit CONSTANT)
    Q_PROPERTY(QObject *atlasRegistry READ atlasRegistry CONSTANT)
    Q_PROPERTY(QStringList pictogramRequests MEMBER pictogramRequests_ NOTIFY pictogramRequestsChanged)
    Q_PROPERTY(bool mainVideoEmbeddedAudioMuted MEMBER mainVideoEmbeddedAudioMuted_ NOTIFY
                   mainVideoEmbeddedAudioMutedChanged)
    Q_PROPERTY(bool hasModalDialogOpen READ hasModalDialogOpen WRITE setHasModalDialogOpen NOTIFY
                   hasModalDialogOpenChanged)
    // What the main window reads and calls; the test drives the values.
    Q_PROPERTY(bool maskPanelActive MEMBER maskPanelActive_ NOTIFY maskPanelActiveChanged)
    Q_PROPERTY(qlonglong projectDurationMs MEMBER projectDurationMs_ NOTIFY projectDurationMsChanged)
    Q_PROPERTY(int saveCalls MEMBER saveCalls_ NOTIFY saveCallsChanged)
    Q_PROPERTY(QObject *playback READ playback NOTIFY playbackChanged)
    Q_PROPERTY(bool hasProject MEMBER hasProject_ NOTIFY hasProjectChanged)
    Q_PROPERTY(bool playing MEMBER playing_ NOTIFY playingChanged)
    Q_PROPERTY(qlonglong playheadMs MEMBER playheadMs_ NOTIFY playheadMsChanged)
    Q_PROPERTY(QString trimClipId MEMBER trimClipId_ NOTIFY trimClipIdChanged)

public:
    explicit FakeEditorSession(QObject *parent = nullptr)
        : QObject(parent), playback_(new FakePlayback(this)), tracker_(new FakeImportProgressTracker(this)) {
        playback_->durationMs = [this] { return projectDurationMs_; };
        playback_->movePlayhead = [this](qlonglong ms) {
            playheadMs_ = ms;
            Q_EMIT playheadMsChanged();
        };
    }

    QObject *importProgress() const { return withTracker_ ? tracker_ : nullptr; }
    bool hasModalDialogOpen() const { return hasModalDialogOpen_; }
    void setHasModalDialogOpen(bool open) {
        if (open == hasModalDialogOpen_) return;
        hasModalDialogOpen_ = open;
        Q_EMIT hasModalDialogOpenChanged();
    }
    // Detached unless a test attaches it, as in the application today.
    QObject *playback() const { return withPlayback_ ? playback_ : nullptr; }
    Q_INVOKABLE QObject *fakePlayback() const { return playback_; }
    Q_INVOKABLE void setPlaybackAttached(bool attached) {
        withPlayback_ = attached;
        Q_EMIT playbackChanged();
    }
    QObject *clipEdit() const { return clipEdit_; }
    QObject *atlasRegistry() const { return nullptr; }
    Q_INVOKABLE bool sliceOnPipTrack(const QString &id) const { return pipSliceIds_.contains(id); }
    Q_INVOKABLE void requestPictogram(const QString &path) {
        pictogramRequests_ << path;
        Q_EMIT pictogramRequestsChanged();
    }
    Q_INVOKABLE void reportPictogramReady(const QString &path) { Q_EMIT pictogramReady(path); }
    Q_INVOKABLE void saveProject() {
        ++saveCalls_;
        Q_EMIT saveCallsChanged();
    }
    // The tracker stays reachable for the test after it is detached.
    Q_INVOKABLE QObject *tracker() const { return tracker_; }
    Q_INVOKABLE void setTrackerAttached(bool attached) {
        withTracker_ = attached;
        Q_EMIT importProgressChanged();
    }

Q_SIGNALS:
    void importProgressChanged();
    void hasModalDialogOpenChanged();
    void maskPanelActiveChanged();
    void projectDurationMsChanged();
    void saveCallsChanged();
    void playbackChanged();
    void hasProjectChanged();
    void playingChanged();
    void playheadMsChanged();
    void trimClipIdChanged();
    void selectedClipIdChanged();
    void clipLockChanged();
    void pipSliceIdsChanged();
    void pictogramRequestsChanged();
    void pictogramReady(const QString &absPath);
    void mainVideoEmbeddedAudioMutedChanged();

private:
    QString trimClipId_;
    QString selectedClipId_;
    qulonglong clipLockRevision_ = 0;
    QStringList pipSliceIds_;
    QStringList pictogramRequests_;
    bool mainVideoEmbeddedAudioMuted_ = false;
    FakeClipEdit *clipEdit_ = new FakeClipEdit(this);
    bool maskPanelActive_ = false;
    bool hasProject_ = false;
    bool playing_ = false;
    qlonglong playheadMs_ = 0;
    FakePlayback *playback_;
    bool withPlayback_ = false;
    qlonglong projectDurationMs_ = 0;
    int saveCalls_ = 0;
    FakeImportProgressTracker *tracker_;
    bool withTracker_ = true;
    bool hasModalDialogOpen_ = false;
};

// Records the identifiers whose import tips were dismissed.
class FakeAppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList dismissed READ dismissed NOTIFY dismissedChanged)

public:
    using QObject::QObject;
    QStringList dismissed() const { return dismissed_; }
    Q_INVOKABLE bool shouldShowCopyrightTips(const QString &identifier, bool) const {
        return !dismissed_.contains(identifier);
    }
    Q_INVOKABLE void dismissCopyrightTips(const QString &identifier) {
        if (identifier.isEmpty() || dismissed_.contains(identifier)) return;
        dismissed_ << identifier;
        Q_EMIT dismissedChanged();
    }

Q_SIGNALS:
    void dismissedChanged();

private:
    QStringList dismissed_;
};

// Stands in for the system URL opener.
class UrlOpenRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList opened READ opened NOTIFY openedChanged)

public:
    using QObject::QObject;
    QStringList opened() const { return opened_; }

public Q_SLOTS:
    void open(const QUrl &url) {
        opened_ << url.toString();
        Q_EMIT openedChanged();
    }

Q_SIGNALS:
    void openedChanged();

private:
    QStringList opened_;
};

// TestCase sends keys to its own window only; widgets with windows of their
// own get theirs through this.
class WindowKeys : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void click(QObject *window, int key, int modifiers = 0) {
        if (auto *w = qobject_cast<QWindow *>(window))
            QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
};

// Stands in for the window-manager requests of the frameless chrome.
class FakeWindowChrome : public QObject {
    Q_OBJECT
    Q_PROPERTY(int minimizeCalls MEMBER minimizeCalls_ NOTIFY changed)
    Q_PROPERTY(int toggleMaximizeCalls MEMBER toggleMaximizeCalls_ NOTIFY changed)

public:
    using QObject::QObject;
    Q_INVOKABLE void minimize(QObject *) {
        ++minimizeCalls_;
        Q_EMIT changed();
    }
    Q_INVOKABLE void toggleMaximize(QObject *) {
        ++toggleMaximizeCalls_;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    int minimizeCalls_ = 0;
    int toggleMaximizeCalls_ = 0;
};

// Real view models for tests of the screens that receive them; each belongs
// to the JavaScript that asked for it.
class ViewModelFactory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE QObject *newShellViewModel() {
        auto *vm = new ShellViewModel;
        QQmlEngine::setObjectOwnership(vm, QQmlEngine::JavaScriptOwnership);
        return vm;
    }
    // Six main-track clips and an overlay clip of generated media, with filmstrips.
    Q_INVOKABLE QObject *newClipDelegateFixture() {
        auto *fixture = new ClipDelegateFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
    // A session over a generated 10 s project with the timeline's models.
    Q_INVOKABLE QObject *newTimelineFixture() {
        auto *fixture = new TimelineViewFixture;
        QQmlEngine::setObjectOwnership(fixture, QQmlEngine::JavaScriptOwnership);
        return fixture;
    }
};

} // namespace jx::test
