#pragma once
// What the session needs of background removal: the on-disk store of mattes
// (a greyscale video per source window, whose luma is the clip's alpha) and
// the jobs that compute them. The matting itself lives with the cutout engine.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

namespace jx {

// One matting run over a source window. Same source and window give the
// same key. Signals arrive on the thread the job object lives on.
class CutoutMatteJob : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString key() const = 0;
    virtual void start() = 0;
    // Raises the cancel flag; the job still reports finished(key, false).
    virtual void cancel() = 0;

Q_SIGNALS:
    void started(const QString &jobKey);
    void progress(const QString &jobKey, int percent);
    void finished(const QString &jobKey, bool ok);
};

class CutoutMatteService {
public:
    virtual ~CutoutMatteService() = default;
    // The newest matte of the source whose window covers [beginUs, endUs).
    virtual std::optional<std::filesystem::path> findCoveringMatte(const std::string &sourcePath, int64_t beginUs,
                                                                   int64_t endUs) const = 0;
    // A job over the padded window, not started yet; parent owns it.
    virtual CutoutMatteJob *makeJob(const std::string &sourcePath, int64_t beginUs, int64_t endUs,
                                    const std::filesystem::path &maskManifest, QObject *parent) = 0;
};

// The matte window of a slice's window: 0.5 s either side, within
// [0, media duration] (no upper clamp without a duration); never inverted.
inline std::pair<int64_t, int64_t> paddedCutoutWindow(int64_t beginUs, int64_t endUs, int64_t mediaDurationUs) {
    constexpr int64_t kPadUs = 500'000;
    int64_t begin = beginUs - kPadUs < 0 ? 0 : beginUs - kPadUs;
    int64_t end = endUs + kPadUs;
    if (mediaDurationUs > 0 && end > mediaDurationUs)
        end = mediaDurationUs;
    if (end < begin)
        end = begin;
    return {begin, end};
}

} // namespace jx
