// Video cutout (background removal) of a slice: on or off with its matting
// job, the matte's feather and expand, and the outline around the subject.
// Every write records the slice's whole cutout record before and after, so
// undo brings back exactly what was there.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <memory>

#include "core/cutout/CutoutStrokeSpec.h"
#include "editor/LambdaCommand.h"
#include "project/HexColor.h"
#include "project/MediaInfo.h"
#include "project/Project.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr char kWhiteOpaque[] = "FFFFFFFF";

int opacityPercent(const std::string &hexColor) {
    if (hexColor.size() < 8)
        return 100;
    bool ok = false;
    const int alpha = QString::fromStdString(hexColor.substr(6, 2)).toInt(&ok, 16);
    return ok ? static_cast<int>(std::lround(alpha * 100.0 / 255.0)) : 100;
}

std::string alphaHex(double opacityPct) {
    const int alpha = static_cast<int>(std::lround(std::clamp(opacityPct, 0.0, 100.0) * 255.0 / 100.0));
    return QStringLiteral("%1").arg(alpha, 2, 16, QLatin1Char('0')).toUpper().toStdString();
}

bool isOfferedStroke(int type) { return type >= 0 && type <= 9 && type != 2 && type != 4; }

} // namespace

QVariantMap EffectsController::sliceCutout(const QString &uuid) const try {
    QVariantMap map{{QStringLiteral("enabled"), false},     {QStringLiteral("feather"), 0.0},
                    {QStringLiteral("expand"), 0.0},        {QStringLiteral("matteReady"), false},
                    {QStringLiteral("jobKey"), QString()}};
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return map;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s || !s->videoCutoutInfo)
        return map;
    map[QStringLiteral("enabled")] = true;
    map[QStringLiteral("feather")] = s->videoCutoutInfo->feather;
    map[QStringLiteral("expand")] = s->videoCutoutInfo->expand;
    map[QStringLiteral("matteReady")] = session_->cutoutMatteInfo(s->uuid).has_value();
    if (session_->isCutoutJobRunning(uuid))
        map[QStringLiteral("jobKey")] = uuid;
    return map;
} catch (...) {
    reportEntryFailure("EffectsController::sliceCutout");
    return {};
}

QVariantMap EffectsController::sliceCutoutStroke(const QString &uuid) const try {
    QVariantMap map{{QStringLiteral("type"), 0},      {QStringLiteral("size"), 0.0},
                    {QStringLiteral("distance"), 0.0}, {QStringLiteral("opacity"), 100},
                    {QStringLiteral("hexColor"), QStringLiteral("FFFFFF")}};
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return map;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s || !s->stroke)
        return map;
    map[QStringLiteral("type")] = sanitizeCutoutStrokeType(s->stroke->type);
    map[QStringLiteral("size")] = s->stroke->size;
    map[QStringLiteral("distance")] = s->stroke->distance;
    map[QStringLiteral("opacity")] = opacityPercent(s->stroke->hexColor);
    map[QStringLiteral("hexColor")] = QString::fromStdString(s->stroke->hexColor.substr(0, 6)).toUpper();
    return map;
} catch (...) {
    reportEntryFailure("EffectsController::sliceCutoutStroke");
    return {};
}

const VideoSlice *EffectsController::cutoutTarget(const char *op, const std::string &uuid) const {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return nullptr;
    }
    const VideoSlice *s = session_->findVideoSlice(uuid);
    if (!s || s->mediaInfo.type != kMediaTypeVideo) {
        SPDLOG_WARN("{}: '{}' is no video slice", op, uuid);
        return nullptr;
    }
    if (s->lockedInEditor) {
        SPDLOG_WARN("{}: clip '{}' is locked", op, uuid);
        return nullptr;
    }
    return s;
}

bool EffectsController::pushCutout(const char *text, const std::string &uuid, std::optional<CutoutState> cutout,
                                   std::optional<CutoutStrokeState> stroke) {
    const VideoSlice *s = session_->findVideoSlice(uuid);
    const std::optional<CutoutState> oldCutout = s->videoCutoutInfo;
    const std::optional<CutoutStrokeState> oldStroke = s->stroke;
    if (oldCutout == cutout && oldStroke == stroke)
        return true;
    QPointer<EditorSession> session = session_;
    auto write = [this, session, uuid](const std::optional<CutoutState> &c, const std::optional<CutoutStrokeState> &k) {
        if (!session)
            return false;
        Project &project = session->project();
        const bool wasOn = session->findVideoSlice(uuid) && session->findVideoSlice(uuid)->videoCutoutInfo;
        const bool ok = (c ? project.setSliceCutout(uuid, *c) : project.clearSliceCutout(uuid)) &&
                        (k ? project.setSliceCutoutStroke(uuid, *k) : project.clearSliceCutoutStroke(uuid));
        if (!ok)
            return false;
        const QString id = QString::fromStdString(uuid);
        // The matte follows the switch: a cutout that comes on needs one, one
        // that goes off leaves no job running for nothing.
        if (c && !wasOn)
            session->startCutoutJob(id);
        else if (!c && wasOn)
            session->cancelInflightCutoutJob(id);
        announceSlice(uuid);
        return true;
    };
    return pushCommand(std::make_unique<LambdaCommand>(
        text, [write, cutout, stroke] { return write(cutout, stroke); },
        [write, oldCutout, oldStroke] { write(oldCutout, oldStroke); }));
}

bool EffectsController::setSliceCutoutEnabled(const QString &uuid, bool enabled) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = cutoutTarget("setSliceCutoutEnabled", id);
    if (!s)
        return false;
    if (enabled)
        return pushCutout("Set Cutout", id, s->videoCutoutInfo ? s->videoCutoutInfo : CutoutState{}, s->stroke);
    return pushCutout("Set Cutout", id, std::nullopt, std::nullopt);
} catch (...) {
    reportEntryFailure("EffectsController::setSliceCutoutEnabled");
    return {};
}

bool EffectsController::setCutoutFeather(const QString &uuid, double feather) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = cutoutTarget("setCutoutFeather", id);
    if (!s || !s->videoCutoutInfo)
        return false;
    CutoutState next = *s->videoCutoutInfo;
    next.feather = std::clamp(std::isfinite(feather) ? feather : next.feather, 0.0, 100.0);
    return pushCutout("Set Cutout Feather", id, next, s->stroke);
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutFeather");
    return {};
}

bool EffectsController::setCutoutExpand(const QString &uuid, double expand) try {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = cutoutTarget("setCutoutExpand", id);
    if (!s || !s->videoCutoutInfo)
        return false;
    CutoutState next = *s->videoCutoutInfo;
    next.expand = std::clamp(std::isfinite(expand) ? expand : next.expand, -20.0, 20.0);
    return pushCutout("Set Cutout Expand", id, next, s->stroke);
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutExpand");
    return {};
}

bool EffectsController::setCutoutStrokeType(const QString &uuid, int type) try {
    const std::string id = uuid.toStdString();
    if (!isOfferedStroke(type)) {
        SPDLOG_WARN("setCutoutStrokeType: unsupported type {}", type);
        return false;
    }
    const VideoSlice *s = cutoutTarget("setCutoutStrokeType", id);
    if (!s)
        return false;
    if (type == 0)
        return pushCutout("Set Cutout Outline", id, s->videoCutoutInfo, std::nullopt);
    const core::cutout::CutoutStrokeSpec spec = core::cutout::strokeSpecForType(type);
    CutoutStrokeState next;
    next.type = type;
    next.size = spec.defaultSize;
    next.distance = spec.defaultDistance;
    next.hexColor = kWhiteOpaque;
    return pushCutout("Set Cutout Outline", id, s->videoCutoutInfo, next);
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutStrokeType");
    return {};
}

bool EffectsController::editStroke(const char *op, const QString &uuid,
                                   const std::function<void(CutoutStrokeState &)> &edit) {
    const std::string id = uuid.toStdString();
    const VideoSlice *s = cutoutTarget(op, id);
    if (!s)
        return false;
    if (!s->stroke || sanitizeCutoutStrokeType(s->stroke->type) == 0) {
        SPDLOG_WARN("{}: no stroke style selected on '{}'", op, id);
        return false;
    }
    CutoutStrokeState next = *s->stroke;
    edit(next);
    return pushCutout("Set Cutout Outline", id, s->videoCutoutInfo, next);
}

bool EffectsController::setCutoutStrokeSize(const QString &uuid, double size) try {
    return editStroke("setCutoutStrokeSize", uuid, [size](CutoutStrokeState &k) {
        const auto spec = core::cutout::strokeSpecForType(k.type);
        if (spec.sizeAdjustable && std::isfinite(size))
            k.size = std::clamp(size, double(spec.sizeMin), double(spec.sizeMax));
    });
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutStrokeSize");
    return {};
}

bool EffectsController::setCutoutStrokeDistance(const QString &uuid, double distance) try {
    return editStroke("setCutoutStrokeDistance", uuid, [distance](CutoutStrokeState &k) {
        const auto spec = core::cutout::strokeSpecForType(k.type);
        if (spec.distanceAdjustable && std::isfinite(distance))
            k.distance = std::clamp(distance, double(spec.distanceMin), double(spec.distanceMax));
    });
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutStrokeDistance");
    return {};
}

bool EffectsController::setCutoutStrokeOpacity(const QString &uuid, double opacityPct) try {
    if (!std::isfinite(opacityPct))
        return false;
    return editStroke("setCutoutStrokeOpacity", uuid, [opacityPct](CutoutStrokeState &k) {
        k.hexColor = k.hexColor.substr(0, 6) + alphaHex(opacityPct);
    });
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutStrokeOpacity");
    return {};
}

bool EffectsController::setCutoutStrokeColor(const QString &uuid, const QString &rrggbb) try {
    const auto rgb = normalizeHexRgb(rrggbb.trimmed().toStdString());
    if (!rgb) {
        SPDLOG_WARN("setCutoutStrokeColor: '{}' is no RRGGBB colour", rrggbb.toStdString());
        return false;
    }
    return editStroke("setCutoutStrokeColor", uuid, [&rgb](CutoutStrokeState &k) {
        const std::string alpha = k.hexColor.size() >= 8 ? k.hexColor.substr(6, 2) : std::string("FF");
        k.hexColor = *rgb + alpha;
    });
} catch (...) {
    reportEntryFailure("EffectsController::setCutoutStrokeColor");
    return {};
}

void EffectsController::cancelCutoutJob(const QString &uuid) try {
    if (!session_ || !session_->hasProject())
        return;
    session_->cancelInflightCutoutJob(uuid);
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (s && s->videoCutoutInfo)
        setSliceCutoutEnabled(uuid, false);
} catch (...) {
    reportEntryFailure("EffectsController::cancelCutoutJob");
}

} // namespace jx
