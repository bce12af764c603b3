#include "session/ThumbnailServices.h"

#include <QMetaObject>

#include <spdlog/spdlog.h>

#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/PictogramGenerator.h"
#include "core/thumbs/PictogramWorker.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/ProjectFileManager.h"

namespace jx {

ThumbnailServices::ThumbnailServices(std::string pictogramDumpFolder, QObject *parent)
    : QObject(parent), registry_(new ThumbnailAtlasRegistry(this)),
      cache_(std::make_unique<PictogramCache>(kPictogramSoftLimitBytes, std::move(pictogramDumpFolder))),
      worker_(std::make_unique<PictogramWorker>(cache_.get())) {
    PictogramCache *cache = cache_.get();
    worker_->setGenerator([cache](const std::string &path, const std::atomic<bool> &cancel) {
        const PictogramGenerator::Result r = PictogramGenerator().generate(path, &cancel);
        if (r.status != PictogramGenerator::Ok) {
            if (r.status != PictogramGenerator::Cancelled)
                SPDLOG_WARN("ThumbnailServices: pictogram generation failed status={} for '{}'", r.status, path);
            return Pictogram::absent();
        }
        cache->store(path, r.rawPeaks);
        return Pictogram::of(r.levels);
    });
    worker_->setOnReady([this](const QString &path) {
        // Runs on the worker thread; the queued call is dropped once this
        // object is gone (the worker is stopped before that anyway).
        QMetaObject::invokeMethod(this, [this, path] { Q_EMIT pictogramReady(path); }, Qt::QueuedConnection);
    });
    worker_->start();
    resumeTimer_.setSingleShot(true);
    resumeTimer_.setInterval(kResumeDelayMs);
    connect(&resumeTimer_, &QTimer::timeout, this, &ThumbnailServices::resume);
}

ThumbnailServices::~ThumbnailServices() {
    resumeTimer_.stop();
    worker_.reset();
    registry_->shutdown();
}

std::filesystem::path ThumbnailServices::thumbsDirFor(const std::filesystem::path &projectDir) {
    return projectAssetDir(projectDir) / "_thumbs";
}

bool ThumbnailServices::loadOrBuildAtlas(const std::filesystem::path &projectDir, const std::string &hash,
                                         const std::string &source, int64_t knownDurationUs, int64_t earliestStartUs,
                                         int rotation90Step) {
    const QString key = QString::fromStdString(hash);
    const auto dir = thumbsDirFor(projectDir);
    if (registry_->tryLoadFromDisk(key, dir, knownDurationUs, rotation90Step)) return true;
    registry_->ensureBuilt(key, QString::fromStdString(source), dir, ThumbnailAtlasRegistry::Sparse, knownDurationUs,
                           earliestStartUs, rotation90Step);
    return false;
}

void ThumbnailServices::ensureAtlasBuilt(const std::filesystem::path &projectDir, const QString &hash,
                                         const QString &path, int rotation90Step) {
    if (hash.isEmpty() || path.isEmpty()) return;
    registry_->ensureBuilt(hash, path, thumbsDirFor(projectDir), ThumbnailAtlasRegistry::Sparse, 0, 0,
                           rotation90Step);
}

void ThumbnailServices::requestPictogram(const QString &absPath) { worker_->request(absPath.toStdString()); }

void ThumbnailServices::onPlaybackToggled() {
    registry_->setPaused(true);
    worker_->setPaused(true);
    resumeTimer_.start();
}

void ThumbnailServices::resume() {
    registry_->setPaused(false);
    worker_->setPaused(false);
}

void ThumbnailServices::onProjectOpened() { worker_->start(); }

void ThumbnailServices::onProjectClosed() {
    resumeTimer_.stop();
    registry_->shutdown();
    worker_->stop();
    resume();
}

} // namespace jx
