#include "export/AnimatedImageFrames.h"

#include <algorithm>

#include <QImageReader>

namespace jx {

namespace {
// Frames without a usable delay are shown for 100 ms, as browsers do.
constexpr int kDefaultDelayMs = 100;
} // namespace

const AnimatedImageFrames::File &AnimatedImageFrames::load(const std::string &path)
{
    auto it = files_.find(path);
    if (it != files_.end()) return it->second;
    File file;
    QImageReader reader(QString::fromStdString(path));
    int64_t t = 0;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        file.frames.push_back(frame);
        file.startsUs.push_back(t);
        const int delay = reader.nextImageDelay();
        t += int64_t(delay > 10 ? delay : kDefaultDelayMs) * 1000;
        if (!reader.supportsAnimation()) break;
    }
    file.totalUs = t;
    return files_.emplace(path, std::move(file)).first->second;
}

QImage AnimatedImageFrames::frameAt(const std::string &path, int64_t timeUs, bool loop)
{
    const File &file = load(path);
    if (file.frames.empty()) return {};
    int64_t t = std::max<int64_t>(0, timeUs);
    if (file.totalUs > 0) t = loop ? t % file.totalUs : std::min(t, file.totalUs - 1);
    const auto next = std::upper_bound(file.startsUs.begin(), file.startsUs.end(), t);
    return file.frames[size_t(std::max<std::ptrdiff_t>(0, (next - file.startsUs.begin()) - 1))];
}

} // namespace jx
