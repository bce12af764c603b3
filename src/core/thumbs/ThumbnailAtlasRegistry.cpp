#include "core/thumbs/ThumbnailAtlasRegistry.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "platform/ThreadPriority.h"
#include "utils/ThreadReaper.h"

namespace jx {
namespace {

using Clock = std::chrono::steady_clock;

struct WorkerFlags {
    std::atomic<bool> abort{false};
};

const char *modeName(int mode) {
    switch (mode) {
    case ThumbnailAtlasRegistry::Dense: return "Dense";
    case ThumbnailAtlasRegistry::Sparse: return "Sparse";
    default: return "?";
    }
}

int64_t elapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

} // namespace

struct ThumbnailAtlasRegistry::Inner {
    // Guards every member below up to `emitMutex`.
    mutable std::mutex mutex;
    std::map<QString, int> states;
    std::map<QString, std::shared_ptr<ThumbnailAtlas>> atlases;
    std::map<QString, QImage> heroes;
    // The ticket of the request a hash's current Building state answers; a
    // build whose ticket is no longer here is stale and changes nothing.
    std::map<QString, uint64_t> tickets;
    uint64_t nextTicket = 0;
    std::deque<BuildJob> queue;  // ascending timelineStartUs
    std::vector<WorkerThread> threads;
    std::vector<std::shared_ptr<WorkerFlags>> flags;
    bool started = false;
    bool stop = false;
    std::condition_variable cv;
    int hardwareThreads = 0;

    std::atomic<bool> paused{false};
    std::atomic<uint64_t> generation{0};

    // Held while a signal is emitted; the destructor clears owner under it, so
    // no late worker emits on a destroyed registry.
    std::recursive_mutex emitMutex;
    ThumbnailAtlasRegistry *owner = nullptr;

    template <class F> void emitOnOwner(F &&f) {
        std::lock_guard lock(emitMutex);
        if (owner) f(*owner);
    }

    bool ticketCurrent_locked(const QString &hash, uint64_t ticket) const {
        auto it = tickets.find(hash);
        return it != tickets.end() && it->second == ticket;
    }

    void ensureWorkerStarted_locked(const std::shared_ptr<Inner> &self);
    static void workerLoop(std::shared_ptr<Inner> self, std::size_t index);
    static void runJob(const std::shared_ptr<Inner> &self, const BuildJob &job, const std::atomic<bool> *abort);
    static void markBroken(const std::shared_ptr<Inner> &self, const BuildJob &job, const char *reason);
};

int ThumbnailAtlasRegistry::workerCountFor(int h) { return std::min(3, h < 3 ? 1 : h - 2); }

std::filesystem::path ThumbnailAtlasRegistry::sidecarPathFor(const std::filesystem::path &thumbsDir,
                                                            const QString &assetHash) {
    return thumbsDir / (assetHash.toStdString() + ".atlas");
}

const char *ThumbnailAtlasRegistry::stateName(int state) {
    switch (state) {
    case Missing: return "Missing";
    case Building: return "Building";
    case Ready: return "Ready";
    case Broken: return "Broken";
    default: return "?";
    }
}

ThumbnailAtlasRegistry::ThumbnailAtlasRegistry(QObject *parent, int hardwareThreads)
    : QObject(parent), inner_(std::make_shared<Inner>()) {
    inner_->hardwareThreads =
        hardwareThreads >= 0 ? hardwareThreads : int(std::thread::hardware_concurrency());
    inner_->owner = this;
    std::lock_guard lock(inner_->mutex);
    inner_->ensureWorkerStarted_locked(inner_);
}

ThumbnailAtlasRegistry::~ThumbnailAtlasRegistry() {
    shutdown();
    std::lock_guard lock(inner_->emitMutex);
    inner_->owner = nullptr;
}

void ThumbnailAtlasRegistry::Inner::ensureWorkerStarted_locked(const std::shared_ptr<Inner> &self) {
    if (started && !threads.empty()) return;
    const int n = workerCountFor(hardwareThreads);
    flags.clear();
    for (int i = 0; i < n; ++i) flags.push_back(std::make_shared<WorkerFlags>());
    stop = false;
    const uint64_t gen = ++generation;
    cv.notify_all();
    started = true;
    for (int i = 0; i < n; ++i)
        threads.emplace_back("AtlasBuilder", [self, i](std::stop_token) { workerLoop(self, std::size_t(i)); });
    SPDLOG_INFO("ThumbnailAtlasRegistry: worker pool started ({} threads, generation={})", n, gen);
}

void ThumbnailAtlasRegistry::Inner::workerLoop(std::shared_ptr<Inner> self, std::size_t index) {
    std::shared_ptr<WorkerFlags> mine;
    uint64_t gen;
    {
        std::lock_guard lock(self->mutex);
        mine = self->flags[index];
        gen = self->generation.load();
    }
    setCurrentThreadLowestPriority();
    std::unique_lock lock(self->mutex);
    for (;;) {
        self->cv.wait(lock, [&] {
            return self->stop || self->generation.load() != gen || mine->abort.load() ||
                   (!self->paused.load() && !self->queue.empty());
        });
        if (self->stop || self->generation.load() != gen || mine->abort.load()) break;
        BuildJob job = std::move(self->queue.front());
        self->queue.pop_front();
        mine->abort.store(false);
        lock.unlock();
        // A build that throws (a failing decoder, no memory for a frame)
        // breaks its own atlas; the worker goes on with the next one.
        if (runGuarded("ThumbnailAtlasRegistry build", [&] { runJob(self, job, &mine->abort); }))
            markBroken(self, job, "build-threw");
        lock.lock();
    }
}

void ThumbnailAtlasRegistry::Inner::markBroken(const std::shared_ptr<Inner> &self, const BuildJob &job,
                                               const char *reason) {
    const QString &hash = job.assetHash;
    {
        std::lock_guard lock(self->mutex);
        if (!self->ticketCurrent_locked(hash, job.ticket)) return;
        self->tickets.erase(hash);
        self->states[hash] = Broken;
        self->heroes.erase(hash);
        // Nothing serves a Broken hash, so its progressive atlas goes as well.
        self->atlases.erase(hash);
    }
    SPDLOG_INFO("ThumbnailAtlasRegistry: transition: Building->Broken hash={} reason={}", hash.toStdString(), reason);
    self->emitOnOwner([&](ThumbnailAtlasRegistry &r) {
        Q_EMIT r.atlasStateChanged(hash, Broken);
        Q_EMIT r.atlasBroken(hash);
    });
}

void ThumbnailAtlasRegistry::Inner::runJob(const std::shared_ptr<Inner> &self, const BuildJob &job,
                                           const std::atomic<bool> *abort) {
    const QString hash = job.assetHash;
    const std::string hashText = hash.toStdString();
    SPDLOG_INFO("ThumbnailAtlasRegistry: worker: build start (mode_requested={}) hash={} path={}", modeName(job.mode),
                hashText, job.sourcePath.toStdString());
    std::error_code ec;
    std::filesystem::create_directories(job.thumbsDir, ec);
    if (ec)
        SPDLOG_ERROR("ThumbnailAtlasRegistry: worker: create_directories('{}') failed: {}", job.thumbsDir.string(),
                     ec.message());
    const std::filesystem::path sidecar = sidecarPathFor(job.thumbsDir, hash);
    const auto started = Clock::now();
    bool heroDelivered = false;

    ThumbnailAtlasBuilder::Options options;
    options.thumbWidth = 80;
    options.thumbHeight = 80;
    options.anchorUs = 1000000;
    options.mode = job.mode;
    options.rotation90Step = job.rotation90Step;
    ThumbnailAtlasBuilder builder(options);

    auto onHero = [&](const QImage &image) {
        {
            std::lock_guard lock(self->mutex);
            if (!self->ticketCurrent_locked(hash, job.ticket)) return;
            self->heroes[hash] = image;
        }
        SPDLOG_INFO("ThumbnailAtlasRegistry: worker: firstFrameReady emit hash={} hero_wall_ms={} (full atlas still "
                    "building)",
                    hashText, elapsedMs(started));
        heroDelivered = true;
        self->emitOnOwner([&](ThumbnailAtlasRegistry &r) { Q_EMIT r.firstFrameReady(hash, image); });
    };
    auto onProgressive = [&](std::shared_ptr<ThumbnailAtlas> atlas) {
        {
            std::lock_guard lock(self->mutex);
            if (!self->ticketCurrent_locked(hash, job.ticket)) return;
            self->atlases[hash] = std::move(atlas);
        }
        SPDLOG_INFO("ThumbnailAtlasRegistry: worker: progressive atlas allocated hash={} (placeholder-filled, "
                    "streaming next)",
                    hashText);
        self->emitOnOwner([&](ThumbnailAtlasRegistry &r) { Q_EMIT r.atlasProgressiveStarted(hash); });
    };
    auto onSlot = [&](uint32_t slot, const QImage &) {
        self->emitOnOwner([&](ThumbnailAtlasRegistry &r) { Q_EMIT r.atlasSlotReady(hash, uint(slot)); });
    };

    ThumbnailAtlasBuilder::BuildResult result = builder.buildAndWrite(
        job.sourcePath, hash, sidecar, abort, onHero, job.knownDurUs, onProgressive, onSlot);
    const int64_t wallMs = elapsedMs(started);
    if (!heroDelivered)
        SPDLOG_DEBUG("ThumbnailAtlasRegistry: worker: no hero frame emitted for hash={} (decode never produced a "
                     "usable first slot, or build cancelled before first decode landed)",
                     hashText);

    bool stopping;
    {
        std::lock_guard lock(self->mutex);
        stopping = self->stop;
    }
    if (abort->load() || stopping) {
        SPDLOG_INFO("ThumbnailAtlasRegistry: worker: build cancelled for hash={} (wallMs={}, atlas={})", hashText,
                    wallMs, result.atlas ? "present" : "null");
        std::lock_guard lock(self->mutex);
        // Only this build's own progressive atlas goes; a newer one stays.
        if (self->ticketCurrent_locked(hash, job.ticket)) self->atlases.erase(hash);
        return;
    }
    if (!result.atlas) {
        SPDLOG_ERROR("ThumbnailAtlasRegistry: worker: build done hash={} FAILED (wallMs={})", hashText, wallMs);
        markBroken(self, job, "builder-returned-null");
        return;
    }
    const int effective = result.mode;
    SPDLOG_INFO("ThumbnailAtlasRegistry: worker: build done (mode_effective={}, mode_requested={}): hash={} slots={} "
                "anchor_us={} padded={} decode_time_ms={}",
                modeName(effective), modeName(job.mode), hashText, result.atlas->count(), result.atlas->anchorUs(),
                result.padded, wallMs);
    if (job.mode == Sparse && effective == Dense)
        SPDLOG_WARN("ThumbnailAtlasRegistry: worker: sparse build fell back to dense (likely no keyframe index): "
                    "hash={}, source={}",
                    hashText, job.sourcePath.toStdString());
    if (result.padded != 0)
        SPDLOG_WARN("ThumbnailAtlasRegistry: worker: degraded build hash={} padded={} (still transitioning to Ready "
                    "-- the strip will render opaque-black for the missed anchors)",
                    hashText, result.padded);
    result.atlas.reset();
    std::shared_ptr<ThumbnailAtlas> loaded = ThumbnailAtlas::loadFromFile(sidecar);
    if (loaded && loaded->isValid()) {
        bool heroRetained;
        {
            std::lock_guard lock(self->mutex);
            if (!self->ticketCurrent_locked(hash, job.ticket)) return;
            self->tickets.erase(hash);
            self->atlases[hash] = std::move(loaded);
            self->states[hash] = Ready;
            heroRetained = self->heroes.count(hash) != 0;
        }
        SPDLOG_INFO("ThumbnailAtlasRegistry: transition: Building->Ready hash={} durationMs={} hero_retained={}",
                    hashText, wallMs, heroRetained ? "yes" : "no");
        self->emitOnOwner([&](ThumbnailAtlasRegistry &r) {
            Q_EMIT r.atlasStateChanged(hash, Ready);
            Q_EMIT r.atlasReady(hash);
        });
        return;
    }
    SPDLOG_ERROR("ThumbnailAtlasRegistry: worker: post-build mmap failed for hash={} sidecar='{}' -- transitioning to "
                 "Broken",
                 hashText, sidecar.string());
    markBroken(self, job, "post-build-mmap-failed");
}

void ThumbnailAtlasRegistry::ensureBuilt(const QString &assetHash, const QString &sourcePath,
                                         const std::filesystem::path &thumbsDir, int mode, int64_t knownDurUs,
                                         int64_t timelineStartUs, int rotation90Step) {
    if (assetHash.isEmpty() || sourcePath.isEmpty()) {
        SPDLOG_WARN("ThumbnailAtlasRegistry::ensureBuilt: empty hash or path (hash='{}' path='{}')",
                    assetHash.toStdString(), sourcePath.toStdString());
        return;
    }
    const std::string hashText = assetHash.toStdString();
    int previous = Missing;
    {
        std::lock_guard lock(inner_->mutex);
        inner_->ensureWorkerStarted_locked(inner_);
        auto it = inner_->states.find(assetHash);
        if (it != inner_->states.end()) previous = it->second;
        if (previous == Building) {
            SPDLOG_DEBUG("ThumbnailAtlasRegistry::ensureBuilt: idempotent no-op for hash={} (state={})", hashText,
                         "Building");
            return;
        }
        if (previous == Ready) {
            const int expected = ThumbnailAtlas::normaliseQuarterTurns(rotation90Step);
            auto at = inner_->atlases.find(assetHash);
            const int step = at != inner_->atlases.end() && at->second
                                 ? ThumbnailAtlas::rotationStepOf(at->second->flagsV2())
                                 : 255;
            if (step == expected) {
                SPDLOG_DEBUG("ThumbnailAtlasRegistry::ensureBuilt: idempotent no-op for hash={} (state={})", hashText,
                             "Ready");
                return;
            }
            SPDLOG_WARN("ThumbnailAtlasRegistry::ensureBuilt: Ready atlas rotation step {} != expected {} for "
                        "hash={} -- rebuilding",
                        step, expected, hashText);
            inner_->atlases.erase(assetHash);
            inner_->heroes.erase(assetHash);
        }
        inner_->states[assetHash] = Building;
        const uint64_t ticket = ++inner_->nextTicket;
        inner_->tickets[assetHash] = ticket;
        BuildJob job{assetHash, sourcePath, thumbsDir, mode, knownDurUs, timelineStartUs, rotation90Step, ticket};
        auto pos = std::upper_bound(inner_->queue.begin(), inner_->queue.end(), timelineStartUs,
                                    [](int64_t t, const BuildJob &j) { return t < j.timelineStartUs; });
        inner_->queue.insert(pos, std::move(job));
        SPDLOG_INFO("ThumbnailAtlasRegistry: ensureBuilt enqueued (mode={} timelineStartUs={}): hash={} path={}",
                    modeName(mode), timelineStartUs, hashText, sourcePath.toStdString());
        SPDLOG_INFO("ThumbnailAtlasRegistry: transition: {}->Building hash={}", stateName(previous), hashText);
    }
    inner_->emitOnOwner([&](ThumbnailAtlasRegistry &r) { Q_EMIT r.atlasStateChanged(assetHash, Building); });
    inner_->cv.notify_one();
}

bool ThumbnailAtlasRegistry::tryLoadFromDisk(const QString &assetHash, const std::filesystem::path &thumbsDir,
                                             int64_t knownDurUs, int rotation90Step) {
    if (assetHash.isEmpty()) return false;
    const std::string hashText = assetHash.toStdString();
    const std::filesystem::path sidecar = sidecarPathFor(thumbsDir, assetHash);
    std::error_code ec;
    if (!std::filesystem::exists(sidecar, ec) || ec) {
        SPDLOG_INFO("ThumbnailAtlasRegistry: tryLoadFromDisk: sidecar missing hash={}", hashText);
        return false;
    }
    std::shared_ptr<ThumbnailAtlas> atlas = ThumbnailAtlas::loadFromFile(sidecar);
    if (!atlas || !atlas->isValid()) {
        SPDLOG_WARN("ThumbnailAtlasRegistry: tryLoadFromDisk: load failed for hash={} (sidecar removed if header was "
                    "malformed)",
                    hashText);
        return false;
    }
    const int64_t a = atlas->anchorUs();
    if (knownDurUs > 0 && a > 0) {
        const auto &times = atlas->anchorTimesUs();
        const bool sparse = atlas->isSparse();
        const int64_t coverage = sparse && !times.empty() ? times.back() : a * int64_t(atlas->count());
        if (a + coverage < knownDurUs) {
            SPDLOG_WARN("ThumbnailAtlasRegistry: tryLoadFromDisk: sidecar coverage {}us (sparse={} count={} "
                        "anchorUs={}) < source duration {}us for hash={} -- rejecting as stale, will rebuild",
                        coverage, sparse, atlas->count(), a, knownDurUs, hashText);
            return false;
        }
        if (sparse && times.size() >= 2) {
            int64_t gap = 0;
            for (std::size_t i = 1; i < times.size(); ++i) gap = std::max(gap, times[i] - times[i - 1]);
            if (2 * gap > knownDurUs) {
                SPDLOG_WARN("ThumbnailAtlasRegistry: tryLoadFromDisk: sparse sidecar for hash={} has a {}us gap ({} "
                            "percent of durationUs={}) -- rejecting as a coverage hole, will rebuild",
                            hashText, gap, gap * 100 / knownDurUs, knownDurUs);
                return false;
            }
        }
    }
    const int expected = ThumbnailAtlas::normaliseQuarterTurns(rotation90Step);
    const int step = ThumbnailAtlas::rotationStepOf(atlas->flagsV2());
    if (step != expected) {
        SPDLOG_WARN("ThumbnailAtlasRegistry: tryLoadFromDisk: sidecar rotation step {} != expected {} for hash={} -- "
                    "rejecting as stale, will rebuild",
                    step, expected, hashText);
        return false;
    }
    QImage hero;
    if (atlas->count() && atlas->thumbWidth() && atlas->thumbHeight() && !atlas->image().isNull())
        hero = atlas->cellImage(0);
    int previous = Missing;
    {
        std::lock_guard lock(inner_->mutex);
        auto it = inner_->states.find(assetHash);
        if (it != inner_->states.end()) previous = it->second;
        inner_->atlases[assetHash] = atlas;
        inner_->states[assetHash] = Ready;
        // A build still queued or running for this hash is now stale.
        inner_->tickets.erase(assetHash);
        if (!hero.isNull() && !inner_->heroes.count(assetHash)) inner_->heroes[assetHash] = hero;
    }
    SPDLOG_INFO("ThumbnailAtlasRegistry: tryLoadFromDisk: found sidecar hash={} -> Ready (was {}) heroSeeded={}",
                hashText, stateName(previous), !hero.isNull());
    inner_->emitOnOwner([&](ThumbnailAtlasRegistry &r) {
        Q_EMIT r.atlasStateChanged(assetHash, Ready);
        Q_EMIT r.atlasReady(assetHash);
        if (!hero.isNull()) Q_EMIT r.firstFrameReady(assetHash, hero);
    });
    return true;
}

std::shared_ptr<ThumbnailAtlas> ThumbnailAtlasRegistry::atlasFor(const QString &assetHash) const {
    std::lock_guard lock(inner_->mutex);
    auto st = inner_->states.find(assetHash);
    if (st == inner_->states.end() || (st->second != Ready && st->second != Building)) return nullptr;
    auto it = inner_->atlases.find(assetHash);
    return it == inner_->atlases.end() ? nullptr : it->second;
}

QImage ThumbnailAtlasRegistry::heroImageFor(const QString &assetHash) const {
    std::lock_guard lock(inner_->mutex);
    auto it = inner_->heroes.find(assetHash);
    return it == inner_->heroes.end() ? QImage() : it->second;
}

ThumbnailAtlasRegistry::State ThumbnailAtlasRegistry::lookupState(const QString &assetHash) const {
    std::lock_guard lock(inner_->mutex);
    auto it = inner_->states.find(assetHash);
    return it == inner_->states.end() ? Missing : State(it->second);
}

void ThumbnailAtlasRegistry::invalidate(const QString &assetHash) {
    if (assetHash.isEmpty()) return;
    int previous = Missing;
    {
        std::lock_guard lock(inner_->mutex);
        auto it = inner_->states.find(assetHash);
        if (it != inner_->states.end()) previous = it->second;
        inner_->states.erase(assetHash);
        inner_->atlases.erase(assetHash);
        inner_->heroes.erase(assetHash);
        // A build still running for the hash finishes its sidecar but no
        // longer brings the forgotten entry back.
        inner_->tickets.erase(assetHash);
    }
    SPDLOG_INFO("ThumbnailAtlasRegistry: invalidate: transition {}->Missing (entry erased) hash={}",
                stateName(previous), assetHash.toStdString());
    inner_->emitOnOwner([&](ThumbnailAtlasRegistry &r) { Q_EMIT r.atlasStateChanged(assetHash, Missing); });
}

void ThumbnailAtlasRegistry::rekey(const QString &oldKey, const QString &newKey) {
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey) return;
    {
        std::lock_guard lock(inner_->mutex);
        auto st = inner_->states.find(oldKey);
        const int oldState = st == inner_->states.end() ? Missing : st->second;
        if (oldState != Ready) {
            SPDLOG_WARN("ThumbnailAtlasRegistry::rekey: refusing -- oldKey={} is not Ready (state={})",
                        oldKey.toStdString(), stateName(oldState));
            return;
        }
        auto nt = inner_->states.find(newKey);
        if (nt != inner_->states.end()) {
            if (nt->second == Ready || nt->second == Building) {
                SPDLOG_WARN("ThumbnailAtlasRegistry::rekey: refusing -- newKey={} already has a live entry (state={})",
                            newKey.toStdString(), stateName(nt->second));
                return;
            }
            SPDLOG_INFO("ThumbnailAtlasRegistry::rekey: clearing stale newKey={} entry (state={}) before rekey",
                        newKey.toStdString(), stateName(nt->second));
            inner_->states.erase(newKey);
            inner_->atlases.erase(newKey);
            inner_->heroes.erase(newKey);
            inner_->tickets.erase(newKey);
        }
        auto at = inner_->atlases.find(oldKey);
        if (at != inner_->atlases.end()) {
            inner_->atlases[newKey] = at->second;
            inner_->atlases.erase(oldKey);
        }
        auto ht = inner_->heroes.find(oldKey);
        if (ht != inner_->heroes.end()) {
            inner_->heroes[newKey] = ht->second;
            inner_->heroes.erase(oldKey);
        }
        inner_->states.erase(oldKey);
        inner_->tickets.erase(oldKey);
        inner_->states[newKey] = Ready;
    }
    SPDLOG_INFO("ThumbnailAtlasRegistry: rekey {} -> {}", oldKey.toStdString(), newKey.toStdString());
    inner_->emitOnOwner([&](ThumbnailAtlasRegistry &r) {
        Q_EMIT r.atlasStateChanged(oldKey, Missing);
        Q_EMIT r.atlasStateChanged(newKey, Ready);
        Q_EMIT r.atlasReady(newKey);
    });
}

void ThumbnailAtlasRegistry::setPaused(bool paused) {
    bool was;
    {
        std::lock_guard lock(inner_->mutex);
        was = inner_->paused.exchange(paused);
    }
    if (paused || !was) return;
    inner_->cv.notify_one();
    inner_->emitOnOwner([&](ThumbnailAtlasRegistry &r) { Q_EMIT r.atlasRefreshRequested(); });
}

bool ThumbnailAtlasRegistry::isPaused() const { return inner_->paused.load(); }

uint64_t ThumbnailAtlasRegistry::generation() const { return inner_->generation.load(); }

int ThumbnailAtlasRegistry::workerCount() const {
    std::lock_guard lock(inner_->mutex);
    return int(inner_->threads.size());
}

void ThumbnailAtlasRegistry::shutdown() {
    std::vector<WorkerThread> threads;
    {
        std::lock_guard lock(inner_->mutex);
        if (!inner_->started && inner_->threads.empty()) return;
        inner_->stop = true;
        for (auto &f : inner_->flags) f->abort.store(true);
        inner_->started = false;
        threads = std::move(inner_->threads);
        inner_->threads.clear();
    }
    inner_->cv.notify_all();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kShutdownBudgetMs);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (threads[i].waitFinished(std::max(left, std::chrono::milliseconds(0)))) {
            threads[i].join();
            SPDLOG_DEBUG("ThumbnailAtlasRegistry: shutdown: worker {} joined cleanly", i);
        } else {
            // It holds the inner state by shared pointer and ends at its next
            // abort check; the reaper joins it before the process tears down.
            // A busy machine makes this happen without any fault, so it is no warning.
            SPDLOG_INFO("ThumbnailAtlasRegistry: shutdown: worker {} did not observe cancel within the shared {} ms "
                        "budget; handing it to the reaper",
                        i, kShutdownBudgetMs);
            ThreadReaper::instance().adopt(std::move(threads[i]));
        }
    }
    {
        std::lock_guard lock(inner_->mutex);
        inner_->queue.clear();
        inner_->atlases.clear();
        inner_->heroes.clear();
        inner_->states.clear();
        inner_->tickets.clear();
    }
    SPDLOG_INFO("ThumbnailAtlasRegistry: shutdown complete");
}

} // namespace jx
