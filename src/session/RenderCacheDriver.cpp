#include "session/RenderCacheDriver.h"

#include <QCoreApplication>
#include <QDir>

#include "export/ExportPipeline.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/RenderCacheWorker.h"
#include "utils/Log.h"

namespace jx {

RenderCacheDriver::RenderCacheDriver(EditorSession *session, RenderCacheManager *manager)
    : QObject(session), session_(session), manager_(manager), worker_(new RenderCacheWorker({}, {}, this)) {
    SPDLOG_INFO("EditorSession: render-cache ENABLED (JX_RENDER_CACHE)");
    worker_->start();
    connect(worker_, &RenderCacheWorker::chunkReady, this,
            [this](qlonglong chunk, qulonglong pageId, const QString &path) {
                manager_->notifyChunkReady(chunk, pageId, path.toStdString());
            },
            Qt::QueuedConnection);
    manager_->setBuildCallback([this](const RenderCacheManager::BuildRequest &r) { enqueueBuild(r); });

    Project &project = session_->project();
    connect(&project, &Project::stateChanged, this, [this] {
        manager_->markAllDirty();
        noteActivity();
        worker_->clearPending();
        worker_->pause();
    });
    connect(&project, &Project::opened, this, [this] {
        noteActivity();
        resetRenderCacheTickState(previousEditing_);
        worker_->clearPending();
        worker_->pause();
    });
    connect(&project, &Project::closed, this, [this] {
        worker_->clearPending();
        worker_->pause();
    });
    resumeTimer_.setSingleShot(true);
    resumeTimer_.setInterval(kResumeAfterPlaybackMs);
    connect(&resumeTimer_, &QTimer::timeout, this, [this] { worker_->resume(); });
    connect(session_, &EditorSession::playingChanged, this, [this] {
        worker_->pause();
        noteActivity();
        resumeTimer_.start();
    });
    connect(&tickTimer_, &QTimer::timeout, this, &RenderCacheDriver::tick);
    tickTimer_.start(kTickMs);
    noteActivity();
}

RenderCacheDriver::~RenderCacheDriver() { manager_->setBuildCallback({}); }

void RenderCacheDriver::tick() {
    if (!session_->hasProject()) return;
    const bool playing = session_->playing();
    if (playing) noteActivity();
    const int64_t cursorUs = session_->playheadMs() * 1000;
    const CompositionFrame frame = session_->compositionFrameAtUs(cursorUs);
    int layers = 0;
    for (const CompositionLayer &layer : frame.layers)
        if (layer.kind == kLayerKindVideo || layer.kind == kLayerKindPhoto) ++layers;
    RenderCacheTickInput input;
    input.heavy = layers > 1;
    input.idleMs = activity_.elapsed();
    input.playing = playing;
    input.editing = false;
    SPDLOG_TRACE("[RENDER-CACHE-TICK] layers={} heavy={} idleMs={} playing={} editing={}", layers, input.heavy,
                 input.idleMs, input.playing, input.editing);
    const RenderCacheTickAction action = decideRenderCacheTick(previousEditing_, input);
    SPDLOG_TRACE("[RENDER-CACHE-TICK] action={}", renderCacheActionName(action));
    switch (action) {
    case RenderCacheTickAction::Build:
        worker_->resume();
        SPDLOG_DEBUG("[RENDER-CACHE] tick->Build cursorUs={} layers={} idleMs={}", cursorUs, layers, input.idleMs);
        manager_->requestBuild(cursorUs);
        break;
    case RenderCacheTickAction::Pause:
    case RenderCacheTickAction::InvalidateAndPause:
        worker_->pause();
        break;
    case RenderCacheTickAction::Idle:
        break;
    }
}

void RenderCacheDriver::enqueueBuild(const RenderCacheManager::BuildRequest &request) {
    if (!session_->hasProject()) return;
    const QString folder =
        QString::fromStdString((session_->project().projectDir() / "RenderCache").string());
    QDir().mkpath(folder);
    RenderCacheJob job;
    job.page = session_->project().page();
    job.chunk = request.chunk;
    job.startUs = request.startUs;
    job.endUs = request.endUs;
    job.pageId = request.pageId;
    job.fps = 30;
    job.outputPath = (folder + QStringLiteral("/chunk_%1_%2.mp4").arg(request.chunk).arg(request.pageId)).toStdString();
    job.shaderDir = (QCoreApplication::applicationDirPath() + QStringLiteral("/shaders")).toStdString();
    // The chunk renders on the worker's thread with a context made here.
    job.pipeline = std::make_shared<ExportPipeline>();
    job.pipeline->prepareOnGuiThread();
    worker_->enqueue(std::move(job));
}

} // namespace jx
