#include "session/KeyframeController.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cstdlib>

#include "session/EditorSession.h"
#include "session/TimelineSnap.h"

namespace jx {

KeyframeController::KeyframeController(EditorSession *session, QObject *parent)
    : QObject(parent), session_(session) {}

int64_t KeyframeController::toleranceUs() const {
    const int64_t byZoom = snapToleranceUs(kTolerancePixels, session_->timelineZoomPxPerMs());
    return std::max(kMinToleranceUs, byZoom);
}

bool KeyframeController::clipKeyframes(const QString &uuid, const KeyframeContext **context,
                                       int64_t *startUs) const {
    if (!session_->hasProject() || uuid.isEmpty())
        return false;
    const std::string id = uuid.toStdString();
    if (const VideoSlice *s = session_->findVideoSlice(id)) {
        *context = &s->keyframeContext;
        *startUs = s->startTimeUs;
        return true;
    }
    if (const MusicItem *m = session_->findMusicItem(id)) {
        *context = &m->keyframeContext;
        *startUs = m->startTimeUs;
        return true;
    }
    if (const SubtitleItem *t = session_->findSubtitleItem(id)) {
        *context = &t->keyframeContext;
        *startUs = t->startTimeUs;
        return true;
    }
    return false;
}

bool KeyframeController::hasKeyframeAtPlayhead(const QString &uuid) const try {
    const KeyframeContext *context = nullptr;
    int64_t startUs = 0;
    if (!clipKeyframes(uuid, &context, &startUs))
        return false;
    const int64_t offsetUs = session_->playheadUs() - startUs;
    const int64_t tolerance = toleranceUs();
    return std::any_of(context->keyframeArray.begin(), context->keyframeArray.end(), [&](const Keyframe &k) {
        return k.timeOffsetUs >= 0 && std::llabs(k.timeOffsetUs - offsetUs) <= tolerance;
    });
} catch (...) {
    reportEntryFailure("KeyframeController::hasKeyframeAtPlayhead");
    return {};
}

bool KeyframeController::keyframeCurveEnabled(const QString &uuid) const try {
    const KeyframeContext *context = nullptr;
    int64_t startUs = 0;
    if (!clipKeyframes(uuid, &context, &startUs))
        return false;
    const auto &frames = context->keyframeArray;
    // Keyframes before the clip's start are kept in the file but never play.
    const auto first = std::find_if(frames.begin(), frames.end(), [](const Keyframe &k) { return k.timeOffsetUs >= 0; });
    if (first == frames.end() || std::next(first) == frames.end())
        return false;
    const int64_t offsetUs = session_->playheadUs() - startUs;
    return offsetUs - first->timeOffsetUs > toleranceUs();
} catch (...) {
    reportEntryFailure("KeyframeController::keyframeCurveEnabled");
    return {};
}

} // namespace jx
