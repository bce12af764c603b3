#pragma once
// The session's thumbnail and waveform services: the filmstrip atlas registry,
// the pictogram cache and its worker, and the glue between them and the
// session (the atlas pass of a project open, pausing around playback, the
// pictogram generator and its ready signal, shutdown when a project closes).
//
// GUI thread, except the pictogram generator and ready callbacks, which run on
// the pictogram worker's thread; the ready callback only posts a queued call
// back to this object.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace jx {

class PictogramCache;
class PictogramWorker;
class ThumbnailAtlasRegistry;

class ThumbnailServices : public QObject {
    Q_OBJECT
public:
    // No new atlas build or pictogram starts this long after playback starts
    // or stops, so decoding for the preview gets the machine first.
    static constexpr int kResumeDelayMs = 1500;
    static constexpr int64_t kPictogramSoftLimitBytes = 64ll * 1024 * 1024;

    // pictogramDumpFolder: where waveform dumps live (empty: memory only).
    ThumbnailServices(std::string pictogramDumpFolder, QObject *parent = nullptr);
    ~ThumbnailServices() override;

    ThumbnailAtlasRegistry *atlasRegistry() const { return registry_; }
    PictogramCache *pictogramCache() const { return cache_.get(); }
    PictogramWorker *pictogramWorker() const { return worker_.get(); }

    // The folder of a project's atlas sidecars.
    static std::filesystem::path thumbsDirFor(const std::filesystem::path &projectDir);
    // Loads the asset's sidecar, or queues a sparse build when it is missing
    // or stale; true when the sidecar was loaded.
    bool loadOrBuildAtlas(const std::filesystem::path &projectDir, const std::string &hash, const std::string &source,
                          int64_t knownDurationUs, int64_t earliestStartUs, int rotation90Step);
    // Queues a sparse build of one asset (QML asks when a strip shows).
    void ensureAtlasBuilt(const std::filesystem::path &projectDir, const QString &hash, const QString &path,
                          int rotation90Step);
    void requestPictogram(const QString &absPath);

    // Playback started or stopped: pause both workers and resume them
    // kResumeDelayMs later (each toggle restarts the delay).
    void onPlaybackToggled();
    void onProjectOpened();
    // Stops the workers (the atlas pool within its shared join budget, the
    // pictogram generation by its cancel flag) and forgets the atlases.
    void onProjectClosed();

Q_SIGNALS:
    void pictogramReady(QString absPath);

private:
    void resume();

    ThumbnailAtlasRegistry *registry_ = nullptr;  // child object
    std::unique_ptr<PictogramCache> cache_;
    std::unique_ptr<PictogramWorker> worker_;  // destroyed before cache_
    QTimer resumeTimer_;
};

} // namespace jx
