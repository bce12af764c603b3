#include "render/AnimatedImageCache.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <spdlog/spdlog.h>

#include "utils/WorkerThread.h"

namespace jx {

namespace {
// Frames without a usable delay are shown for 100 ms, as browsers do.
constexpr int kDefaultDelayMs = 100;

struct Frames {
    std::vector<QImage> images;
    std::vector<int64_t> endsUs; // cumulative
};

Frames decodeFrames(const std::filesystem::path &path, const AnimatedImageCache::Limits &limits)
{
    Frames out;
    QImageReader reader(QString::fromStdU16String(path.u16string()));
    const std::string name = path.string();
    int64_t t = 0;
    size_t bytes = 0;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        if (limits.maxLongEdge > 0 && std::max(frame.width(), frame.height()) > limits.maxLongEdge)
            frame = frame.scaled(limits.maxLongEdge, limits.maxLongEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const int delay = reader.nextImageDelay();
        const size_t size = size_t(frame.sizeInBytes());
        if (out.images.size() >= limits.maxFrames || (!out.images.empty() && bytes + size > limits.maxBytes)) {
            SPDLOG_WARN("AnimatedImageCache: '{}' cut at {} frames ({} bytes; caps {} frames, {} bytes)", name,
                        out.images.size(), bytes, limits.maxFrames, limits.maxBytes);
            break;
        }
        bytes += size;
        out.images.push_back(std::move(frame));
        t += int64_t(delay > 10 ? delay : kDefaultDelayMs) * 1000;
        out.endsUs.push_back(t);
        if (!reader.supportsAnimation()) break;
    }
    if (out.images.empty())
        SPDLOG_ERROR("AnimatedImageCache: no frames in '{}': {}", name, reader.errorString().toStdString());
    else
        SPDLOG_INFO("AnimatedImageCache: '{}' {} frames {}x{} over {} us", name, out.images.size(),
                    out.images.front().width(), out.images.front().height(), t);
    return out;
}
} // namespace

struct AnimatedImageCache::State {
    Limits limits;
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<const Frames>> files;
    std::set<std::filesystem::path> inFlight;
    uint64_t epoch = 0;
    std::function<void()> ready;
};

AnimatedImageCache::AnimatedImageCache(Limits limits) : state_(std::make_shared<State>())
{
    state_->limits = limits;
}

AnimatedImageCache::AnimatedImageCache() : AnimatedImageCache(Limits{}) {}

AnimatedImageCache::~AnimatedImageCache() = default;

int AnimatedImageCache::frameIndexAt(const std::vector<int64_t> &ends, int64_t t, bool loop)
{
    if (ends.empty()) return 0;
    const int64_t total = ends.back();
    if (total <= 0) return 0;
    t = std::max<int64_t>(t, 0);
    if (loop)
        t %= total;
    else if (t >= total)
        return int(ends.size()) - 1;
    const auto it = std::upper_bound(ends.begin(), ends.end(), t);
    return it == ends.end() ? int(ends.size()) - 1 : int(it - ends.begin());
}

namespace {
QImage pick(const Frames &f, int64_t t, bool loop, int *index)
{
    if (f.images.empty()) return {};
    const int i = AnimatedImageCache::frameIndexAt(f.endsUs, t, loop);
    if (index) *index = i;
    return f.images[size_t(i)];
}
} // namespace

QImage AnimatedImageCache::frameAt(const std::filesystem::path &path, int64_t t, bool loop)
{
    std::shared_ptr<const Frames> frames;
    {
        std::lock_guard lock(state_->mutex);
        if (auto it = state_->files.find(path); it != state_->files.end()) frames = it->second;
    }
    if (!frames) {
        frames = std::make_shared<const Frames>(decodeFrames(path, state_->limits));
        std::lock_guard lock(state_->mutex);
        state_->files[path] = frames;
    }
    return pick(*frames, t, loop, nullptr);
}

QImage AnimatedImageCache::tryFrameAt(const std::filesystem::path &path, int64_t t, bool loop, int *frameIndex)
{
    std::shared_ptr<const Frames> frames;
    {
        std::lock_guard lock(state_->mutex);
        if (auto it = state_->files.find(path); it != state_->files.end()) frames = it->second;
    }
    if (!frames) {
        request(path);
        return {};
    }
    return pick(*frames, t, loop, frameIndex);
}

void AnimatedImageCache::request(const std::filesystem::path &path)
{
    uint64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->files.count(path) || !state_->inFlight.insert(path).second) return;
        epoch = state_->epoch;
    }
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool) {
        std::lock_guard lock(state_->mutex);
        state_->inFlight.erase(path);
        SPDLOG_WARN("AnimatedImageCache: no thread pool, decode of '{}' cancelled", path.string());
        return;
    }
    (void)QtConcurrent::run(pool, [state = state_, path, epoch] {
        Frames frames;
        if (runGuarded("AnimatedImageCache decode", [&] { frames = decodeFrames(path, state->limits); }))
            frames = {};
        std::function<void()> ready;
        {
            std::lock_guard lock(state->mutex);
            state->inFlight.erase(path);
            if (epoch != state->epoch) return; // cleared meanwhile: the project it belongs to is gone
            state->files[path] = std::make_shared<const Frames>(std::move(frames));
            ready = state->ready;
        }
        if (ready) ready();
    });
}

void AnimatedImageCache::setReadyCallback(std::function<void()> callback)
{
    std::lock_guard lock(state_->mutex);
    state_->ready = std::move(callback);
}

void AnimatedImageCache::clear()
{
    std::lock_guard lock(state_->mutex);
    state_->files.clear();
    state_->inFlight.clear();
    ++state_->epoch;
}

} // namespace jx
