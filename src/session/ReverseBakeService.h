#pragma once
// What the session needs of the background baker of reversed media: one
// source at a time baked into the project's reverse folder, an index of the
// bakes by key, and four callbacks that the baker calls on its own worker
// thread. The session wires it to the open project; the baker itself lives
// with the media layer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace jx {

struct ReverseBakeEntry {
    std::string originalAbsPath; // the source as the slices store it
    std::string reversedRelPath; // the bake's file name inside the reverse folder
    int64_t sourceDurationUs = 0;
};

struct ReverseBakeProgress {
    int64_t done = 0;
    int64_t total = 0;
};

enum class ReverseBakeResult {
    Ok = 0,
    Cancelled = 1,
    OpenSourceFailed,
    NoVideoStream,
    EncoderInitFailed,
    MuxerInitFailed,
    EncodeFailed,
    MuxWriteFailed,
};

class ReverseBakeService {
public:
    using OnStarted = std::function<void(const std::string &key, const ReverseBakeEntry &entry)>;
    using OnProgress = std::function<void(const std::string &key, const ReverseBakeProgress &progress)>;
    using OnReady = std::function<void(const std::string &key, const ReverseBakeEntry &entry)>;
    using OnFinished =
        std::function<void(const std::string &key, const ReverseBakeEntry &entry, ReverseBakeResult result)>;

    virtual ~ReverseBakeService() = default;

    virtual bool start(const std::filesystem::path &reverseFolder) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Queues a source once; a source whose bake the index holds is reported
    // ready at once.
    virtual void enqueue(const std::string &sourcePath) = 0;
    // A queued bake leaves the queue and a running one stops; both report Cancelled.
    virtual void cancel(const std::string &key) = 0;
    virtual std::optional<ReverseBakeEntry> lookup(const std::string &key) const = 0;
    // The key and the entry of a source path.
    virtual std::optional<std::pair<std::string, ReverseBakeEntry>> lookupByPath(
        const std::string &sourcePath) const = 0;

    virtual void setOnStarted(OnStarted callback) = 0;
    virtual void setOnProgress(OnProgress callback) = 0;
    virtual void setOnReady(OnReady callback) = 0;
    virtual void setOnFinished(OnFinished callback) = 0;
};

// The percent of a progress report: done x 100 / total within 0..100, 0
// while the total is below 1.
inline int reverseBakePercent(const ReverseBakeProgress &progress) {
    if (progress.total < 1)
        return 0;
    const int64_t percent = progress.done * 100 / progress.total;
    return static_cast<int>(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
}

} // namespace jx
