// Zoom motion (slow zoom or pan over the clip) of main-track slices: the
// preset type and its intensity, with a drag preview that records nothing
// and one entry per drag.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <memory>

#include "editor/ProjectSetCommands.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr int kZoomNone = static_cast<int>(ZoomType::None);
constexpr double kMinIntensity = 0.1;
constexpr double kMaxIntensity = 3.0;

bool isZoomType(int type) {
    return type >= kZoomNone && type <= static_cast<int>(ZoomType::TranslateToBottom);
}

float clampIntensity(double value) {
    return static_cast<float>(std::isfinite(value) ? std::clamp(value, kMinIntensity, kMaxIntensity) : 1.0);
}

const VideoSlice *mainTrackSlice(const PageState &page, const std::string &uuid) {
    if (page.videoTracks.empty() || uuid.empty())
        return nullptr;
    for (const VideoSlice &s : page.videoTracks.front().items)
        if (s.uuid == uuid)
            return &s;
    return nullptr;
}

} // namespace

const VideoSlice *EffectsController::zoomTarget(const char *op, const std::string &uuid) const {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return nullptr;
    }
    const VideoSlice *s = mainTrackSlice(session_->project().page(), uuid);
    if (!s) {
        SPDLOG_WARN("{}: slice uuid '{}' not found on the main track", op, uuid);
        return nullptr;
    }
    if (s->lockedInEditor) {
        SPDLOG_WARN("{}: clip '{}' is locked", op, uuid);
        return nullptr;
    }
    return s;
}

int EffectsController::sliceZoomType(const QString &uuid) const try {
    if (!session_ || !session_->hasProject())
        return kZoomNone;
    const VideoSlice *s = mainTrackSlice(session_->project().page(), uuid.toStdString());
    return s ? s->mZoomType : kZoomNone;
} catch (...) {
    reportEntryFailure("EffectsController::sliceZoomType");
    return {};
}

double EffectsController::sliceZoomIntensity(const QString &uuid) const try {
    if (!session_ || !session_->hasProject())
        return 1.0;
    const VideoSlice *s = mainTrackSlice(session_->project().page(), uuid.toStdString());
    return s ? s->zoomIntensity : 1.0;
} catch (...) {
    reportEntryFailure("EffectsController::sliceZoomIntensity");
    return {};
}

bool EffectsController::pushZoom(const std::string &uuid, int oldType, float oldIntensity, int newType,
                                 float newIntensity) {
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const ZoomType &type, const float &intensity) {
        if (!session || !session->project().setSliceZoom(target, static_cast<int>(type), intensity))
            return false;
        announceSlice(target);
        return true;
    };
    return pushCommand(
        std::make_unique<SetSliceZoomCommand>(uuid, static_cast<ZoomType>(oldType), oldIntensity,
                                              static_cast<ZoomType>(newType), newIntensity, apply));
}

bool EffectsController::setSliceZoom(const QString &uuid, int zoomType) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = zoomTarget("setSliceZoom", id);
    if (!s)
        return false;
    if (!isZoomType(zoomType)) {
        SPDLOG_WARN("setSliceZoom: unknown zoom type {} for '{}'", zoomType, id);
        return false;
    }
    if (s->mZoomType == zoomType)
        return true;
    return pushZoom(id, s->mZoomType, s->zoomIntensity, zoomType, s->zoomIntensity);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceZoom");
    return {};
}

bool EffectsController::setSliceZoomIntensity(const QString &uuid, double intensity) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = zoomTarget("setSliceZoomIntensity", id);
    if (!s || s->mZoomType == kZoomNone)
        return false;
    const float next = clampIntensity(intensity);
    if (next == s->zoomIntensity)
        return true;
    return pushZoom(id, s->mZoomType, s->zoomIntensity, s->mZoomType, next);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceZoomIntensity");
    return {};
}

bool EffectsController::previewZoomIntensity(const QString &uuid, double intensity) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = zoomTarget("previewZoomIntensity", id);
    if (!s || s->mZoomType == kZoomNone)
        return false;
    if (!session_->project().setSliceZoom(id, s->mZoomType, clampIntensity(intensity)))
        return false;
    announceSlice(id);
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::previewZoomIntensity");
    return {};
}

bool EffectsController::commitZoomIntensityDrag(const QString &uuid, double fromIntensity, double toIntensity) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = zoomTarget("commitZoomIntensityDrag", id);
    if (!s || s->mZoomType == kZoomNone)
        return false;
    const float from = clampIntensity(fromIntensity);
    const float to = clampIntensity(toIntensity);
    if (std::abs(static_cast<double>(to) - from) < 1e-6) {
        // No entry; the live preview may still show another value.
        if (s->zoomIntensity != from)
            previewZoomIntensity(uuid, from);
        return true;
    }
    return pushZoom(id, s->mZoomType, from, s->mZoomType, to);
} catch (...) {
    reportEntryFailure("EffectsController::commitZoomIntensityDrag");
    return {};
}

bool EffectsController::applyZoomToAllVideoSlices(const QString &referenceUuid, int zoomType) try {
    const std::string ref = referenceUuid.toStdString();
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("applyZoomToAllVideoSlices: no project");
        return false;
    }
    const PageState &page = session_->project().page();
    if (!mainTrackSlice(page, ref)) {
        SPDLOG_WARN("applyZoomToAllVideoSlices: reference uuid '{}' is not on the main track", ref);
        return false;
    }
    if (!isZoomType(zoomType)) {
        SPDLOG_WARN("applyZoomToAllVideoSlices: unknown zoom type {}", zoomType);
        return false;
    }
    QStringList targets;
    for (const VideoSlice &s : page.videoTracks.front().items)
        if (!s.lockedInEditor)
            targets.append(QString::fromStdString(s.uuid));
    runInMacro(QStringLiteral("Apply Zoom to All"), [&] {
        for (const QString &uuid : targets)
            setSliceZoom(uuid, zoomType);
    });
    SPDLOG_INFO("applyZoomToAllVideoSlices: ref='{}' type={} clips={}", ref, zoomType, targets.size());
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::applyZoomToAllVideoSlices");
    return {};
}

} // namespace jx
