// Fade lengths of video slices: the live preview of the fade sheet and the
// undoable write it ends with.

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/LambdaCommand.h"
#include "project/MediaInfo.h"
#include "project/Project.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr int64_t kFadeStepUs = 100'000;
constexpr int64_t kFadeMaxUs = 10'000'000;
// Both fades together leave this much of the clip unfaded.
constexpr int64_t kFadeGapUs = 10'000;

int64_t maxFadeUs(int64_t durationUs) {
    if (durationUs <= kFadeGapUs)
        return 0;
    return std::min((durationUs - kFadeGapUs) / 2 / kFadeStepUs * kFadeStepUs, kFadeMaxUs);
}

int64_t clampFadeUs(double seconds, int64_t maxUs) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const int64_t us = std::llround(seconds * 1e6);
    return std::min(us / kFadeStepUs * kFadeStepUs, maxUs);
}

} // namespace

QVariantMap EffectsController::sliceFade(const QString &uuid) const {
    QVariantMap map{{QStringLiteral("fadeInSec"), 0.0},      {QStringLiteral("fadeOutSec"), 0.0},
                    {QStringLiteral("durationSec"), 0.0},    {QStringLiteral("maxFadeSec"), 0.0},
                    {QStringLiteral("startMs"), qlonglong{0}}, {QStringLiteral("endMs"), qlonglong{0}},
                    {QStringLiteral("assetPath"), QString()}, {QStringLiteral("mediaBeginUs"), qlonglong{0}},
                    {QStringLiteral("mediaDurationUs"), qlonglong{0}}};
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return map;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s)
        return map;
    const int64_t mediaDuration =
        s->endUs > s->beginUs ? s->endUs - s->beginUs : std::max<int64_t>(0, s->mediaInfo.durationUs - s->beginUs);
    map[QStringLiteral("fadeInSec")] = s->fadeInIntervalUs / 1e6;
    map[QStringLiteral("fadeOutSec")] = s->fadeOutIntervalUs / 1e6;
    map[QStringLiteral("durationSec")] = s->displayDurationUs / 1e6;
    map[QStringLiteral("maxFadeSec")] = maxFadeUs(s->displayDurationUs) / 1e6;
    map[QStringLiteral("startMs")] = qlonglong{s->startTimeUs / 1000};
    map[QStringLiteral("endMs")] = qlonglong{(s->startTimeUs + s->displayDurationUs) / 1000};
    map[QStringLiteral("assetPath")] = QString::fromStdString(s->mediaInfo.imagePath);
    map[QStringLiteral("mediaBeginUs")] = qlonglong{s->beginUs};
    map[QStringLiteral("mediaDurationUs")] = qlonglong{mediaDuration};
    return map;
}

bool EffectsController::previewSliceFade(const QString &uuid, double inSeconds, double outSeconds) {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("previewSliceFade", id))
        return false;
    const VideoSlice *s = session_->findVideoSlice(id);
    const int64_t maxUs = maxFadeUs(s->displayDurationUs);
    if (!session_->project().setSliceFade(id, clampFadeUs(inSeconds, maxUs), clampFadeUs(outSeconds, maxUs)))
        return false;
    announceSlice(id);
    return true;
}

bool EffectsController::setSliceFade(const QString &uuid, double inSeconds, double outSeconds) {
    const std::string id = uuid.toStdString();
    if (!sliceWritable("setSliceFade", id))
        return false;
    const VideoSlice *s = session_->findVideoSlice(id);
    const int64_t maxUs = maxFadeUs(s->displayDurationUs);
    const int64_t newIn = clampFadeUs(inSeconds, maxUs);
    const int64_t newOut = clampFadeUs(outSeconds, maxUs);
    const int64_t oldIn = s->fadeInIntervalUs;
    const int64_t oldOut = s->fadeOutIntervalUs;
    if (newIn == oldIn && newOut == oldOut)
        return true;
    QPointer<EditorSession> session = session_;
    auto write = [this, session, id](int64_t in, int64_t out) {
        if (!session || !session->project().setSliceFade(id, in, out))
            return false;
        announceSlice(id);
        return true;
    };
    return pushCommand(std::make_unique<LambdaCommand>(
        "Set Slice Fade", [write, newIn, newOut] { return write(newIn, newOut); },
        [write, oldIn, oldOut] { write(oldIn, oldOut); }));
}

} // namespace jx
