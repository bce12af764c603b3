// Sticker recolouring: the colours of an SVG slice, its colour map, the one
// colour session of the sticker colour sheet (live previews without entries,
// then one commit from the snapshot or a roll-back) and spreading a colour
// over the other stickers.

#include <QFile>

#include "session/EntryGuard.h"

#include <memory>

#include "editor/PropertyCommands.h"
#include "project/HexColor.h"
#include "project/KeyframeEval.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "project/SubtitleItem.h"
#include "project/VideoSlice.h"
#include "render/SvgRecolor.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {
namespace {

bool isSvgPath(const std::string &path) {
    return QString::fromStdString(path).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

std::map<std::string, std::string> mapFromVariant(const QVariantMap &map) {
    std::map<std::string, std::string> out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto key = normalizeHexRgb(it.key().toStdString());
        const auto value = normalizeHexRgb(it.value().toString().toStdString());
        if (key && value)
            out[*key] = *value;
    }
    return out;
}

QVariantMap variantFromMap(const std::map<std::string, std::string> &map) {
    QVariantMap out;
    for (const auto &[k, v] : map)
        out.insert(QString::fromStdString(k), QString::fromStdString(v));
    return out;
}

std::optional<std::string> hexKey(const QString &hex) { return normalizeHexRgb(hex.trimmed().toStdString()); }

} // namespace

bool EffectsController::writeSvgColorMap(const std::string &uuid, const std::string &json) {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("effects: svg colour map write with no project [{}]", uuid);
        return false;
    }
    if (!session_->findVideoSlice(uuid)) {
        SPDLOG_WARN("effects: svg colour map write, uuid not found [{}]", uuid);
        return false;
    }
    if (!session_->project().setSliceSvgColorMap(uuid, json)) {
        SPDLOG_ERROR("effects: project rejected the svg colour map write for uuid=[{}] blobBytes={}", uuid,
                     json.size());
        return false;
    }
    announceSlice(uuid);
    return true;
}

QStringList EffectsController::sliceSvgColors(const QString &uuid) try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return {};
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s) {
        SPDLOG_DEBUG("effects: sliceSvgColors uuid not found [{}]", uuid.toStdString());
        return {};
    }
    const std::string &path = s->mediaInfo.imagePath;
    if (!isSvgPath(path))
        return {};
    if (auto it = svgColorCache_.find(path); it != svgColorCache_.end())
        return it->second;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        // Not cached: the file may turn up (a restored link) on a later read.
        SPDLOG_WARN("effects: cannot read svg for colour extraction path='{}'", path);
        return {};
    }
    QStringList colors;
    for (const std::string &c : svgColorsByCoverage(file.readAll()))
        colors.append(QString::fromStdString(c));
    svgColorCache_[path] = colors;
    return colors;
} catch (...) {
    reportEntryFailure("EffectsController::sliceSvgColors");
    return {};
}

QVariantMap EffectsController::sliceSvgColorMap(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return {};
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s) {
        SPDLOG_DEBUG("effects: sliceSvgColorMap uuid not found [{}]", uuid.toStdString());
        return {};
    }
    return variantFromMap(parseSvgColorMap(s->svgColorMap));
} catch (...) {
    reportEntryFailure("EffectsController::sliceSvgColorMap");
    return {};
}

void EffectsController::beginSvgColorSession(const QString &uuid) try {
    if (!svgSessionUuid_.isEmpty()) {
        if (svgSessionUuid_ == uuid)
            return; // the first snapshot stays
        SPDLOG_WARN("effects: svg colour session for [{}] abandoned by a new session on [{}]; rolling the old one back",
                    svgSessionUuid_.toStdString(), uuid.toStdString());
        cancelSvgColorSession(svgSessionUuid_);
    }
    const VideoSlice *s = session_ && session_->hasProject() ? session_->findVideoSlice(uuid.toStdString()) : nullptr;
    if (!s) {
        SPDLOG_WARN("effects: beginSvgColorSession uuid not found [{}]", uuid.toStdString());
        return;
    }
    svgSessionUuid_ = uuid;
    svgSessionSnapshot_ = s->svgColorMap;
} catch (...) {
    reportEntryFailure("EffectsController::beginSvgColorSession");
}

void EffectsController::previewSliceSvgColorMap(const QString &uuid, const QVariantMap &map) try {
    if (svgSessionUuid_.isEmpty() || svgSessionUuid_ != uuid) {
        SPDLOG_WARN("effects: previewSliceSvgColorMap without an open session for [{}]", uuid.toStdString());
        return;
    }
    const std::string id = uuid.toStdString();
    const std::string json = serializeSvgColorMap(mapFromVariant(map));
    const VideoSlice *s = session_ ? session_->findVideoSlice(id) : nullptr;
    if (s && s->svgColorMap == json)
        return;
    writeSvgColorMap(id, json);
} catch (...) {
    reportEntryFailure("EffectsController::previewSliceSvgColorMap");
}

void EffectsController::cancelSvgColorSession(const QString &uuid) try {
    if (svgSessionUuid_.isEmpty() || svgSessionUuid_ != uuid) {
        SPDLOG_WARN("effects: cancelSvgColorSession with no open session for [{}]", uuid.toStdString());
        return;
    }
    const std::string id = uuid.toStdString();
    const std::string snapshot = svgSessionSnapshot_;
    svgSessionUuid_.clear();
    svgSessionSnapshot_.clear();
    const VideoSlice *s = session_ && session_->hasProject() ? session_->findVideoSlice(id) : nullptr;
    if (s && s->svgColorMap != snapshot)
        writeSvgColorMap(id, snapshot);
} catch (...) {
    reportEntryFailure("EffectsController::cancelSvgColorSession");
}

bool EffectsController::setSliceSvgColorMap(const QString &uuid, const QVariantMap &map) try {
    const std::string id = uuid.toStdString();
    const bool inSession = !svgSessionUuid_.isEmpty() && svgSessionUuid_ == uuid;
    const std::string snapshot = svgSessionSnapshot_;
    if (inSession) {
        svgSessionUuid_.clear();
        svgSessionSnapshot_.clear();
    }
    const VideoSlice *s = session_ && session_->hasProject() ? session_->findVideoSlice(id) : nullptr;
    if (!s) {
        SPDLOG_WARN("effects: setSliceSvgColorMap uuid not found [{}]", id);
        return false;
    }
    const std::string old = inSession ? snapshot : s->svgColorMap;
    const std::string next = serializeSvgColorMap(mapFromVariant(map));
    if (next == old) {
        // Nothing to record; a preview left on the slice goes back.
        if (s->svgColorMap != next)
            writeSvgColorMap(id, next);
        return true;
    }
    // The command spans from the snapshot: put it back before executing.
    if (s->svgColorMap != old && !writeSvgColorMap(id, old))
        return false;
    auto apply = [this](const std::string &target, const std::string &json) { return writeSvgColorMap(target, json); };
    return pushCommand(std::make_unique<SetSliceSvgColorMapCommand>(id, old, next, apply));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceSvgColorMap");
    return {};
}

int EffectsController::countSvgColorUsage(const QString &hex, const QString &excludeUuid) try {
    const auto key = hexKey(hex);
    if (!key || !session_ || !session_->hasProject())
        return 0;
    int count = 0;
    const std::string exclude = excludeUuid.toStdString();
    for (const VideoTrack &track : session_->project().page().videoTracks)
        for (const VideoSlice &s : track.items) {
            if (s.uuid == exclude || !isSvgPath(s.mediaInfo.imagePath))
                continue;
            const auto map = parseSvgColorMap(s.svgColorMap);
            for (const QString &c : sliceSvgColors(QString::fromStdString(s.uuid))) {
                const auto it = map.find(c.toStdString());
                const std::string shown = it != map.end() ? it->second : c.toStdString();
                if (shown == *key)
                    ++count;
            }
        }
    return count;
} catch (...) {
    reportEntryFailure("EffectsController::countSvgColorUsage");
    return {};
}

bool EffectsController::applySvgColorValueToAll(const QString &uuid, const QString &baselineHex,
                                                const QString &newHex) try {
    const auto baseline = hexKey(baselineHex);
    const auto next = hexKey(newHex);
    if (!session_ || !session_->hasProject() || !baseline || !next) {
        SPDLOG_WARN("effects: applySvgColorValueToAll rejected uuid='{}' baseline='{}' new='{}'", uuid.toStdString(),
                    baselineHex.toStdString(), newHex.toStdString());
        return false;
    }
    std::vector<std::pair<QString, QVariantMap>> changes;
    int candidates = 0;
    for (const VideoTrack &track : session_->project().page().videoTracks)
        for (const VideoSlice &s : track.items) {
            if (s.uuid == uuid.toStdString() || !isSvgPath(s.mediaInfo.imagePath))
                continue;
            ++candidates;
            auto map = parseSvgColorMap(s.svgColorMap);
            bool changed = false;
            for (const QString &c : sliceSvgColors(QString::fromStdString(s.uuid))) {
                const std::string source = c.toStdString();
                const auto it = map.find(source);
                const std::string shown = it != map.end() ? it->second : source;
                if (shown == *baseline) {
                    map[source] = *next;
                    changed = true;
                }
            }
            if (changed)
                changes.emplace_back(QString::fromStdString(s.uuid), variantFromMap(map));
        }
    runInMacro(QStringLiteral("Apply Element Colour to All"), [&] {
        for (const auto &[target, map] : changes)
            setSliceSvgColorMap(target, map);
    });
    SPDLOG_INFO("effects: applySvgColorValueToAll uuid={} baseline={} new={} candidates={}", uuid.toStdString(),
                *baseline, *next, candidates);
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::applySvgColorValueToAll");
    return {};
}

QStringList EffectsController::subtitleDocumentColors() const try {
    QStringList out;
    if (!session_ || !session_->hasProject())
        return out;
    for (const SubtitleTrack &track : session_->project().page().subtitleTracks)
        for (const SubtitleItem &item : track.items) {
            out.append(QStringLiteral("%1").arg(item.fillColor & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
            out.append(QStringLiteral("%1").arg(item.strokeColor & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
        }
    return out;
} catch (...) {
    reportEntryFailure("EffectsController::subtitleDocumentColors");
    return {};
}

} // namespace jx
