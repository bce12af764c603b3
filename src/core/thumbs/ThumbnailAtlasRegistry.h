#pragma once
// Owns the filmstrip atlases of the open project's media, one per asset hash:
// loads valid sidecars, queues builds in timeline order, runs them on a few
// lowest-priority workers and publishes partial results (placeholder atlas,
// hero frame, cells) through queued signals.
//
// Threads: the GUI thread calls everything public; the scene-graph thread calls
// atlasFor; image providers call heroImageFor; workers run builds. One mutex
// (Inner::mutex) guards the maps, the queue and the pool flags; it is never held
// while a build runs, a sidecar loads or a signal is emitted. The workers hold
// the inner state by shared pointer, so a worker still inside a decode when the
// shutdown budget runs out goes to the ThreadReaper and outlives the registry
// safely; it emits through Inner::owner, which the destructor clears under
// Inner::emitMutex before the QObject goes away. A build that throws ends as
// Broken (atlasBroken) like one that failed.

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jx {

class ThumbnailAtlas;

class ThumbnailAtlasRegistry : public QObject {
    Q_OBJECT
public:
    enum State : int { Missing = 0, Building = 1, Ready = 2, Broken = 3 };
    Q_ENUM(State)
    enum BuildMode : int { Dense = 0, Sparse = 1 };
    Q_ENUM(BuildMode)

    struct BuildJob {
        QString assetHash;
        QString sourcePath;
        std::filesystem::path thumbsDir;
        int mode = Sparse;
        int64_t knownDurUs = 0;
        int64_t timelineStartUs = 0;
        int rotation90Step = 0;
        uint64_t ticket = 0;  // which request of the hash this job answers
    };

    static constexpr int kShutdownBudgetMs = 500;

    // hardwareThreads < 0 asks the platform; the pool starts at once.
    explicit ThumbnailAtlasRegistry(QObject *parent = nullptr, int hardwareThreads = -1);
    ~ThumbnailAtlasRegistry() override;

    // Workers for a hardware thread count: min(3, h < 3 ? 1 : h - 2).
    static int workerCountFor(int hardwareThreads);
    static std::filesystem::path sidecarPathFor(const std::filesystem::path &thumbsDir, const QString &assetHash);
    static const char *stateName(int state);

    void ensureBuilt(const QString &assetHash, const QString &sourcePath, const std::filesystem::path &thumbsDir,
                     int mode, int64_t knownDurUs, int64_t timelineStartUs, int rotation90Step);
    bool tryLoadFromDisk(const QString &assetHash, const std::filesystem::path &thumbsDir, int64_t knownDurUs,
                         int rotation90Step);
    std::shared_ptr<ThumbnailAtlas> atlasFor(const QString &assetHash) const;
    QImage heroImageFor(const QString &assetHash) const;
    State lookupState(const QString &assetHash) const;
    Q_INVOKABLE bool isReady(const QString &assetHash) const { return lookupState(assetHash) == Ready; }
    Q_INVOKABLE int atlasStateOf(const QString &assetHash) const { return int(lookupState(assetHash)); }
    void invalidate(const QString &assetHash);
    void rekey(const QString &oldKey, const QString &newKey);
    void setPaused(bool paused);
    bool isPaused() const;
    void shutdown();

    // Diagnostics for tests: pool generation and live worker threads.
    uint64_t generation() const;
    int workerCount() const;

Q_SIGNALS:
    void atlasReady(QString assetHash);
    void atlasBroken(QString assetHash);
    void atlasStateChanged(QString assetHash, int newState);
    void firstFrameReady(QString assetHash, QImage image);
    void atlasProgressiveStarted(QString assetHash);
    void atlasSlotReady(QString assetHash, uint slotIndex);
    void atlasRefreshRequested();

public:
    struct Inner;

private:
    std::shared_ptr<Inner> inner_;
};

} // namespace jx
