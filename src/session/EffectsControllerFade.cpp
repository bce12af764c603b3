// Fade lengths of video slices: the live preview of the fade sheet and the
// undoable write it ends with.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <functional>
#include <memory>

#include "editor/ProjectSetCommands.h"
#include "project/MediaInfo.h"
#include "project/MusicItem.h"
#include "project/PageState.h"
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

// The fade sheet's view of one item: its fades, length, bounds and source.
// All zero for an item that is not there.
struct FadeView {
    int64_t inUs = 0, outUs = 0, durationUs = 0, startUs = 0, mediaBeginUs = 0, mediaDurationUs = 0;
    QString assetPath;
};

QVariantMap fadeMap(const FadeView &v) {
    return {{QStringLiteral("fadeInSec"), v.inUs / 1e6},
            {QStringLiteral("fadeOutSec"), v.outUs / 1e6},
            {QStringLiteral("durationSec"), v.durationUs / 1e6},
            {QStringLiteral("maxFadeSec"), maxFadeUs(v.durationUs) / 1e6},
            {QStringLiteral("startMs"), qlonglong{v.startUs / 1000}},
            {QStringLiteral("endMs"), qlonglong{(v.startUs + v.durationUs) / 1000}},
            {QStringLiteral("assetPath"), v.assetPath},
            {QStringLiteral("mediaBeginUs"), qlonglong{v.mediaBeginUs}},
            {QStringLiteral("mediaDurationUs"), qlonglong{v.mediaDurationUs}}};
}

} // namespace

QVariantMap EffectsController::sliceFade(const QString &uuid) const try {
    const VideoSlice *s =
        session_ && session_->hasProject() && !uuid.isEmpty() ? session_->findVideoSlice(uuid.toStdString()) : nullptr;
    if (!s)
        return fadeMap({});
    const int64_t mediaDuration =
        s->endUs > s->beginUs ? s->endUs - s->beginUs : std::max<int64_t>(0, s->mediaInfo.durationUs - s->beginUs);
    return fadeMap({s->fadeInIntervalUs, s->fadeOutIntervalUs, s->displayDurationUs, s->startTimeUs, s->beginUs,
                    mediaDuration, QString::fromStdString(s->mediaInfo.imagePath)});
} catch (...) {
    reportEntryFailure("EffectsController::sliceFade");
    return {};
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

bool EffectsController::setSliceFade(const QString &uuid, double inSeconds, double outSeconds) try {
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
    // A slider drag pushes one command per step; they merge into one entry
    // that spans the value before the drag to the last one.
    auto write = [this, session](const std::string &target, const int64_t &in, const int64_t &out) {
        if (!session || !session->project().setSliceFade(target, in, out))
            return false;
        announceSlice(target);
        return true;
    };
    return pushCommand(std::make_unique<SetSliceFadeCommand>(id, oldIn, oldOut, newIn, newOut, write));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceFade");
    return {};
}

// --- Music items ------------------------------------------------------------------

namespace {

int64_t musicFadeInUs(const MusicItem &m) { return m.hasFadeIn ? m.fadeInDurationUs : 0; }
int64_t musicFadeOutUs(const MusicItem &m) { return m.hasFadeOut ? m.fadeOutDurationUs : 0; }

bool musicItemLocked(const PageState &page, const std::string &uuid) {
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &m : track.items)
            if (m.uuid == uuid)
                return m.locked || track.locked;
    return false;
}

} // namespace

void EffectsController::announceMusic(const std::string &uuid) {
    if (!session_)
        return;
    const QString pageId = session_->currentPageId();
    for (const AudioTrack &track : session_->project().page().audioTracks)
        for (size_t row = 0; row < track.items.size(); ++row)
            if (track.items[row].uuid == uuid) {
                Q_EMIT session_->musicChanged(pageId, static_cast<int>(row), QString::fromStdString(track.uuid));
                return;
            }
}

QVariantMap EffectsController::musicFade(const QString &uuid) const try {
    const MusicItem *m =
        session_ && session_->hasProject() && !uuid.isEmpty() ? session_->findMusicItem(uuid.toStdString()) : nullptr;
    if (!m)
        return fadeMap({});
    return fadeMap({musicFadeInUs(*m), musicFadeOutUs(*m), m->sliceDurationUs, m->startTimeUs, m->beginUs,
                    m->sliceDurationUs, QString::fromStdString(m->path)});
} catch (...) {
    reportEntryFailure("EffectsController::musicFade");
    return {};
}

bool EffectsController::previewMusicFade(const QString &uuid, double inSeconds, double outSeconds) {
    const std::string id = uuid.toStdString();
    if (!session_ || !session_->hasProject())
        return false;
    const MusicItem *m = session_->findMusicItem(id);
    if (!m || musicItemLocked(session_->project().page(), id))
        return false;
    const int64_t maxUs = maxFadeUs(m->sliceDurationUs);
    if (!session_->project().setMusicFade(id, clampFadeUs(inSeconds, maxUs), clampFadeUs(outSeconds, maxUs)))
        return false;
    announceMusic(id);
    return true;
}

bool EffectsController::setMusicFade(const QString &uuid, double inSeconds, double outSeconds) try {
    const std::string id = uuid.toStdString();
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("setMusicFade: no project");
        return false;
    }
    const MusicItem *m = session_->findMusicItem(id);
    if (!m) {
        SPDLOG_WARN("setMusicFade: music uuid '{}' not found", id);
        return false;
    }
    if (musicItemLocked(session_->project().page(), id)) {
        SPDLOG_WARN("setMusicFade: music '{}' is locked", id);
        return false;
    }
    const int64_t maxUs = maxFadeUs(m->sliceDurationUs);
    const int64_t newIn = clampFadeUs(inSeconds, maxUs);
    const int64_t newOut = clampFadeUs(outSeconds, maxUs);
    const int64_t oldIn = musicFadeInUs(*m);
    const int64_t oldOut = musicFadeOutUs(*m);
    if (newIn == oldIn && newOut == oldOut)
        return true;
    QPointer<EditorSession> session = session_;
    auto write = [this, session](const std::string &target, const int64_t &in, const int64_t &out) {
        if (!session || !session->project().setMusicFade(target, in, out))
            return false;
        announceMusic(target);
        return true;
    };
    return pushCommand(std::make_unique<SetMusicFadeCommand>(id, oldIn, oldOut, newIn, newOut, write));
} catch (...) {
    reportEntryFailure("EffectsController::setMusicFade");
    return {};
}

bool EffectsController::applyFadeToAllVideoSlices(const QString &referenceUuid, double inSeconds,
                                                  double outSeconds) try {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("applyFadeToAllVideoSlices: no project");
        return false;
    }
    const std::string ref = referenceUuid.toStdString();
    QStringList targets;
    bool found = false;
    for (const VideoTrack &track : session_->project().page().videoTracks) {
        const bool holdsRef =
            std::any_of(track.items.begin(), track.items.end(), [&](const VideoSlice &s) { return s.uuid == ref; });
        if (!holdsRef)
            continue;
        found = true;
        for (const VideoSlice &s : track.items)
            if (!s.lockedInEditor && s.mediaInfo.type != kMediaTypePhoto)
                targets.append(QString::fromStdString(s.uuid));
        break;
    }
    if (!found) {
        SPDLOG_WARN("applyFadeToAllVideoSlices: reference uuid '{}' not found", ref);
        return false;
    }
    runInMacro(QStringLiteral("Apply Fade to All"), [&] {
        for (const QString &uuid : targets)
            setSliceFade(uuid, inSeconds, outSeconds);
    });
    SPDLOG_INFO("applyFadeToAllVideoSlices: ref='{}' in={}s out={}s clips={}", ref, inSeconds, outSeconds,
                targets.size());
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::applyFadeToAllVideoSlices");
    return {};
}

bool EffectsController::applyFadeToAllMusicItems(double inSeconds, double outSeconds) try {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("applyFadeToAllMusicItems: no project");
        return false;
    }
    QStringList targets;
    for (const AudioTrack &track : session_->project().page().audioTracks)
        for (const MusicItem &m : track.items)
            if (!m.locked && !track.locked)
                targets.append(QString::fromStdString(m.uuid));
    runInMacro(QStringLiteral("Apply Fade to All"), [&] {
        for (const QString &uuid : targets)
            setMusicFade(uuid, inSeconds, outSeconds);
    });
    SPDLOG_INFO("applyFadeToAllMusicItems: in={}s out={}s items={}", inSeconds, outSeconds, targets.size());
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::applyFadeToAllMusicItems");
    return {};
}

} // namespace jx
