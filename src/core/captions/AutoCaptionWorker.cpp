#include "core/captions/AutoCaptionWorker.h"

#include <algorithm>
#include <chrono>

#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx {

AutoCaptionWorker::AutoCaptionWorker(WhisperContextCache *cache, QObject *parent) : QObject(parent), cache_(cache) {}

AutoCaptionWorker::~AutoCaptionWorker() {
    cancel();
    joinThread();
}

void AutoCaptionWorker::start(const QString &mediaPath, const QString &language, const QString &modelPath,
                              qint64 sourceStartUs, qint64 durationUs, qint64 timelineStartUs) {
    if (started_) {
        SPDLOG_WARN("AutoCaptionWorker::start called twice; ignored");
        return;
    }
    started_ = true;
    running_.store(true, std::memory_order_release);
    const Job job{mediaPath, language, modelPath, sourceStartUs, durationUs, timelineStartUs};
    thread_ = WorkerThread("AutoCaption", [this, job](std::stop_token) {
        Outcome out;
        if (runGuarded("AutoCaptionWorker recognition", [&] { out = recognize(job); }))
            out = Outcome{false, {}, QStringLiteral("transcription failed")};
        if (out.ok)
            out.segments = placeOnTimeline(out.segments, job.durationUs, job.timelineStartUs);
        Q_EMIT finished(out.ok, out.segments, out.error);
        running_.store(false, std::memory_order_release);
    });
}

AutoCaptionWorker::Outcome AutoCaptionWorker::recognize(const Job &) {
    SPDLOG_WARN("AutoCaptionWorker: no speech recognition engine in this build");
    return Outcome{false, {}, QString::fromLatin1(kUnavailableError)};
}

bool AutoCaptionWorker::wait(int timeoutMs) {
    if (!thread_.joinable())
        return true;
    if (!thread_.waitFinished(std::chrono::milliseconds(timeoutMs)))
        return false;
    thread_.join();
    return true;
}

void AutoCaptionWorker::joinThread() { thread_.join(); }

QList<CaptionSegment> AutoCaptionWorker::placeOnTimeline(const QList<CaptionSegment> &segments, qint64 durationUs,
                                                         qint64 timelineStartUs) {
    QList<CaptionSegment> out;
    for (const CaptionSegment &s : segments) {
        const qint64 start = std::clamp<qint64>(s.startUs, 0, std::max<qint64>(durationUs, 0));
        const qint64 end = std::clamp<qint64>(s.endUs, 0, std::max<qint64>(durationUs, 0));
        if (end <= start || s.text.trimmed().isEmpty())
            continue;
        out.append(CaptionSegment{start + timelineStartUs, end + timelineStartUs, s.text});
    }
    return out;
}

} // namespace jx
