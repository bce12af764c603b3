#pragma once
// Drives the render cache for the editing session when the build setting
// JX_RENDER_CACHE is on: the worker, the build requests, the idle tick and
// the hooks on project changes and playback. This build leaves the setting
// off, so the session never creates one.
//
// GUI thread only; the worker's results arrive queued.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "export/RenderCacheManager.h"

namespace jx {

class EditorSession;
class RenderCacheWorker;

class RenderCacheDriver : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 250;
    static constexpr int kResumeAfterPlaybackMs = 1500;

    RenderCacheDriver(EditorSession *session, RenderCacheManager *manager);
    ~RenderCacheDriver() override;

    void tick();
    void enqueueBuild(const RenderCacheManager::BuildRequest &request);
    RenderCacheWorker *worker() const { return worker_; }

private:
    void noteActivity() { activity_.restart(); }

    EditorSession *session_;
    RenderCacheManager *manager_;
    RenderCacheWorker *worker_;
    QTimer tickTimer_;
    QTimer resumeTimer_;
    QElapsedTimer activity_;
    bool previousEditing_ = false;
};

} // namespace jx
