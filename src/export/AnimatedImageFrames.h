#pragma once
// The frames of animated images (GIF, animated WebP) with their display
// times, decoded once per file and picked by time. One owner thread.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>

namespace jx {

class AnimatedImageFrames {
public:
    // The frame shown at timeUs from the start (looping after the last frame
    // when loop is set, else holding it); a null image when the file has none.
    QImage frameAt(const std::string &path, int64_t timeUs, bool loop);
    void clear() { files_.clear(); }

private:
    struct File {
        std::vector<QImage> frames;
        std::vector<int64_t> startsUs; // start of each frame
        int64_t totalUs = 0;
    };
    const File &load(const std::string &path);
    std::unordered_map<std::string, File> files_;
};

} // namespace jx
