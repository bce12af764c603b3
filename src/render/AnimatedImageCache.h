#pragma once
// The decoded frames of animated image files (GIF, animated WebP), each with
// its cumulative end time, picked by time. The export reads frames on its own
// thread (frameAt decodes a missing file there); the preview never waits: it
// asks for a file (request), draws a still until the decode on the thread
// pool ends, and then reads frames with tryFrameAt.
//
// A file's frames are bounded: scaled to a long edge, at most maxFrames of
// them and maxBytes in all; a file cut short is logged and plays the frames
// it kept. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>

namespace jx {

class AnimatedImageCache {
public:
    struct Limits {
        int maxLongEdge = 0; // 0: the file's own size
        size_t maxFrames = 600;
        size_t maxBytes = size_t(256) << 20;
    };
    AnimatedImageCache();
    explicit AnimatedImageCache(Limits limits);
    ~AnimatedImageCache();
    AnimatedImageCache(const AnimatedImageCache &) = delete;
    AnimatedImageCache &operator=(const AnimatedImageCache &) = delete;

    // The frame shown at t microseconds from the clip's start, decoding the
    // file on this thread when it is not held yet; null when it has no frames.
    QImage frameAt(const std::filesystem::path &path, int64_t t, bool loop);
    // The same without waiting: null (and the decode started on the thread
    // pool) while the file is not decoded yet. frameIndex, when given,
    // receives the index of the frame returned.
    QImage tryFrameAt(const std::filesystem::path &path, int64_t t, bool loop, int *frameIndex = nullptr);
    void request(const std::filesystem::path &path);
    // Runs on a pool thread when a requested decode ends.
    void setReadyCallback(std::function<void()> callback);
    void clear();

    // Which of the frames ending at these cumulative times is shown at t:
    // the first whose end exceeds t (modulo the total when looping, the
    // last one past the end otherwise); 0 when the total is 0 or less.
    static int frameIndexAt(const std::vector<int64_t> &endsUs, int64_t t, bool loop);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace jx
