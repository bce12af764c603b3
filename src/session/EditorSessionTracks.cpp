// Track operations and text items of the editing session.

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QUuid>

#include <nlohmann/json.hpp>

#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/LaneLayout.h"
#include "project/Project.h"
#include "project/RecordReadHelpers.h"
#include "render/TitleTemplateRegistry.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kNewTextLengthUs = 3000000;

std::string freshUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// Title types whose text is fixed by their preset.
bool isSubtitleTextLocked(const SubtitleItem &item) { return item.titleType >= 1 && item.titleType <= 4; }

} // namespace

QString EditorSession::addAudioTrack() try {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("addAudioTrack: no open project");
        return {};
    }
    const std::string uuid = project_->addAudioTrack();
    if (uuid.empty())
        return {};
    SPDLOG_INFO("addAudioTrack: created '{}'", uuid);
    JX_OPLOG("track_add type=audio uuid={}", uuid);
    Q_EMIT audioTracksChanged();
    return QString::fromStdString(uuid);
} catch (...) {
    reportEntryFailure("addAudioTrack");
    return {};
}

QString EditorSession::insertVideoTrackAdjacent(const QString &refTrackUuid, bool insertAbove) try {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("insertVideoTrackAdjacent: no open project");
        return {};
    }
    const std::string ref = refTrackUuid.toStdString();
    const std::string uuid = project_->insertVideoTrackAdjacent(ref, insertAbove);
    if (uuid.empty())
        return {};
    SPDLOG_INFO("insertVideoTrackAdjacent: ref='{}' above={} -> '{}'", ref.substr(0, 8), insertAbove, uuid);
    JX_OPLOG("track_add type=video uuid={}", uuid);
    Q_EMIT videoTracksChanged();
    Q_EMIT photoTracksChanged();
    return QString::fromStdString(uuid);
} catch (...) {
    reportEntryFailure("insertVideoTrackAdjacent");
    return {};
}

bool EditorSession::removeAudioTrack(const QString &trackUuid) try {
    if (!project_->isOpen())
        return false;
    const std::string uuid = trackUuid.toStdString();
    if (!project_->removeAudioTrack(uuid))
        return false;
    SPDLOG_INFO("removeAudioTrack: removed '{}'", uuid);
    JX_OPLOG("track_remove type=audio uuid={}", uuid);
    Q_EMIT audioTracksChanged();
    Q_EMIT projectDurationMsChanged();
    return true;
} catch (...) {
    reportEntryFailure("removeAudioTrack");
    return false;
}

bool EditorSession::removePhotoTrack(const QString &trackUuid) try {
    if (!project_->isOpen())
        return false;
    const std::string uuid = trackUuid.toStdString();
    if (!project_->removeVideoTrack(uuid))
        return false;
    SPDLOG_INFO("EditorSession::removePhotoTrack: removed video track '{}'", uuid);
    JX_OPLOG("track_remove type=video uuid={}", uuid);
    Q_EMIT videoTracksChanged();
    Q_EMIT photoTracksChanged();
    Q_EMIT projectDurationMsChanged();
    Q_EMIT durationMsChanged();
    return true;
} catch (...) {
    reportEntryFailure("removePhotoTrack");
    return false;
}

int EditorSession::reservePipNewLane(const QString &trackUuid, bool aboveTop) try {
    if (!project_->isOpen() || trackUuid.isEmpty() || project_->page().videoTracks.empty())
        return -1;
    const std::string uuid = trackUuid.toStdString();
    auto &tracks = project_->page().videoTracks;
    if (tracks.front().uuid == uuid) {
        SPDLOG_WARN("reservePipNewLane: refused on main track {}", uuid.substr(0, 8));
        return -1;
    }
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const VideoTrack &t) { return t.uuid == uuid; });
    if (track == tracks.end()) {
        SPDLOG_WARN("reservePipNewLane: track {} not found", uuid.substr(0, 8));
        return -1;
    }
    auto &items = track->items;
    if (items.empty())
        return 0;

    std::vector<LaneItem> lanes;
    for (size_t i = 0; i < items.size(); ++i)
        lanes.push_back({items[i].startTimeUs, items[i].startTimeUs + items[i].displayDurationUs, items[i].lanePinned,
                         items[i].laneIndex, items[i].uuid, static_cast<int>(i)});
    const LaneLayout layout = computeLaneLayout(lanes);
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (layout.lanes[a] != layout.lanes[b])
            return layout.lanes[a] < layout.lanes[b];
        if (items[a].startTimeUs != items[b].startTimeUs)
            return items[a].startTimeUs < items[b].startTimeUs;
        return items[a].uuid < items[b].uuid;
    });

    // Every slice gets a pinned lane of its own, leaving the reserved lane free.
    std::vector<std::string> uuids;
    for (size_t i : order)
        uuids.push_back(items[i].uuid);
    const int reserved = aboveTop ? static_cast<int>(uuids.size()) : 0;
    bool anySet = false;
    for (size_t k = 0; k < uuids.size(); ++k)
        anySet = project_->setVideoSliceLane(uuids[k], static_cast<int>(k) + (aboveTop ? 0 : 1)) || anySet;
    if (anySet) {
        rebuildCompositionSnapshot();
        Q_EMIT clipChanged(currentPageId(), -1, -1, trackUuid);
    }
    SPDLOG_TRACE("reservePipNewLane: track={} {} lane={} spread={}", uuid.substr(0, 8), aboveTop ? "aboveTop" : "below",
                 reserved, uuids.size());
    return reserved;
} catch (...) {
    reportEntryFailure("reservePipNewLane");
    return -1;
}

std::optional<std::string> EditorSession::resolveSubtitleTrackId(const QString &trackUuid) const {
    const auto &tracks = project_->page().subtitleTracks;
    if (!trackUuid.isEmpty()) {
        const std::string uuid = trackUuid.toStdString();
        for (const SubtitleTrack &t : tracks)
            if (t.uuid == uuid)
                return uuid;
        SPDLOG_WARN("resolveSubtitleTrackId: track '{}' not found", uuid);
        return std::nullopt;
    }
    if (tracks.empty()) {
        SPDLOG_ERROR("resolveSubtitleTrackId: subtitleTracks empty (project state should have been seeded on open)");
        return std::nullopt;
    }
    if (tracks.front().uuid.empty()) {
        SPDLOG_ERROR("resolveSubtitleTrackId: main subtitle track has empty uuid (assignAllTrackUuidsIfEmpty did not "
                     "run)");
        return std::nullopt;
    }
    return tracks.front().uuid;
}

void EditorSession::removeSubtitleItem(const QString &id) try {
    if (!project_->isOpen() || id.isEmpty())
        return;
    const std::string uuid = id.toStdString();
    for (const SubtitleTrack &t : project_->page().subtitleTracks) {
        for (size_t row = 0; row < t.items.size(); ++row) {
            if (t.items[row].uuid != uuid)
                continue;
            const QString trackUuid = QString::fromStdString(t.uuid);
            project_->removeSubtitleItem(uuid);
            Q_EMIT subtitleRemoved(currentPageId(), static_cast<int>(row), trackUuid);
            Q_EMIT subtitlesChanged();
            Q_EMIT projectDurationMsChanged();
            return;
        }
    }
} catch (...) {
    reportEntryFailure("removeSubtitleItem");
}

void EditorSession::requestEditText(const QString &uuid) try {
    if (uuid.isEmpty())
        return;
    const SubtitleItem *item = project_->isOpen() ? findSubtitleItem(uuid.toStdString()) : nullptr;
    if (item && isSubtitleTextLocked(*item)) {
        SPDLOG_DEBUG("requestEditText: suppressed, uuid={} is text-locked", uuid);
        return;
    }
    SPDLOG_INFO("EditorSession::requestEditText: uuid={}", uuid);
    Q_EMIT editTextRequested(uuid);
} catch (...) {
    reportEntryFailure("requestEditText");
}

QString EditorSession::addDefaultTextItemToTrack(const QString &trackUuid) {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("addDefaultTextItem: no open project");
        return {};
    }
    const auto track = resolveSubtitleTrackId(trackUuid);
    if (!track)
        return {};
    SubtitleItem item;
    item.uuid = freshUuid();
    item.startTimeUs = std::max<int64_t>(0, playheadUs());
    item.endTimeUs = item.startTimeUs + kNewTextLengthUs;
    item.content = "Text";
    item.fontPointSize = 24.0;
    for (const SubtitleTrack &t : project_->page().subtitleTracks) {
        if (t.uuid != *track)
            continue;
        for (const SubtitleItem &other : t.items)
            if (other.startTimeUs < item.endTimeUs && other.endTimeUs > item.startTimeUs)
                item.lanePinned = true;
        break;
    }
    return insertSubtitleItemCommand(*track, std::move(item));
}

QString EditorSession::addStyledTextItemToTrack(const QString &trackUuid, const StyledTextSpec &spec, int64_t startUs) {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("addStyledTextItem: no open project");
        return {};
    }
    const auto track = resolveSubtitleTrackId(trackUuid);
    if (!track)
        return {};
    SubtitleItem item;
    item.uuid = freshUuid();
    item.startTimeUs = startUs >= 0 ? startUs : std::max<int64_t>(0, playheadUs());
    item.endTimeUs = item.startTimeUs + kNewTextLengthUs;
    item.content = spec.content.toStdString();
    item.placeholder = spec.placeholder.toStdString();
    item.fontFamily = spec.fontFamily.toStdString();
    item.fontStyle = spec.fontStyle.toStdString();
    item.fontPointSize = spec.fontPointSize;
    item.fillColor = spec.fillColor;
    item.strokeColor = spec.strokeColor;
    item.strokeWidth = spec.strokeWidth;
    item.borderEnabled = spec.borderEnabled;
    item.underline = spec.underline;
    item.alignment = spec.alignment;
    item.letterSpacing = spec.letterSpacing;
    item.backgroundEnabled = spec.backgroundEnabled;
    item.backgroundColor = spec.backgroundColor;
    item.backgroundRadius = spec.backgroundRadius;
    item.backgroundPaddingX = spec.backgroundPaddingX;
    item.backgroundPaddingY = spec.backgroundPaddingY;
    item.titleType = spec.titleType;
    item.posXNorm = spec.posXNorm;
    item.posYNorm = spec.posYNorm;
    item.gridPosition = spec.gridPosition;
    item.anchorPointX01 = spec.anchorPointX01;
    item.anchorPointY01 = spec.anchorPointY01;
    item.dateIntervalMs = spec.dateIntervalMs;
    item.widthBehavior = spec.widthBehavior;
    item.widthNorm = spec.widthNorm;
    return insertSubtitleItemCommand(*track, std::move(item));
}

QString EditorSession::addTitleTemplateItemToTrack(const QString &trackUuid, const QString &md5, const QString &text,
                                                   double posXNorm, double posYNorm, int64_t startUs) {
    if (!project_->isOpen()) {
        SPDLOG_ERROR("addTitleTemplateItemToTrack: no open project");
        return {};
    }
    if (md5.isEmpty()) {
        SPDLOG_ERROR("addTitleTemplateItemToTrack: empty md5");
        return {};
    }
    const auto track = resolveSubtitleTrackId(trackUuid);
    if (!track)
        return {};
    SubtitleItem item;
    item.uuid = freshUuid();
    item.startTimeUs = startUs >= 0 ? startUs : std::max<int64_t>(0, playheadUs());
    item.endTimeUs = item.startTimeUs + kNewTextLengthUs;
    item.content = text.toStdString();
    item.titleTemplateMd5 = md5.toStdString();
    item.titleType = kTitleTypeTitleTemplate;
    item.posXNorm = posXNorm;
    item.posYNorm = posYNorm;

    const auto dir = tpl::payloadDirForMd5(item.titleTemplateMd5);
    if (dir.empty()) {
        SPDLOG_WARN("addTitleTemplateItemToTrack: no payload dir for md5 '{}'", item.titleTemplateMd5);
    } else {
        const auto meta = dir / "meta.json";
        std::ifstream in(meta, std::ios::binary);
        if (!in) {
            SPDLOG_WARN("addTitleTemplateItemToTrack: cannot read meta '{}'", meta.string());
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            item.titleTemplateJSON = text.str();
        }
    }
    if (item.content.empty() && !item.titleTemplateJSON.empty()) {
        const auto doc = parseKeptText(item.titleTemplateJSON);
        if (doc.is_object() && doc.contains("titles") && doc["titles"].is_array()) {
            std::string joined;
            bool first = true;
            for (const auto &title : doc["titles"]) {
                std::string piece;
                if (title.is_object() && title.contains("text") && title["text"].is_string())
                    piece = title["text"].get<std::string>();
                if (!first)
                    joined += '\n';
                joined += piece;
                first = false;
            }
            item.content = joined;
        }
    }
    return insertSubtitleItemCommand(*track, std::move(item));
}

QString EditorSession::insertSubtitleItemCommand(const std::string &trackUuid, SubtitleItem item) {
    const std::string itemUuid = item.uuid;
    const QString pageId = currentPageId();
    auto addFn = [this, item, trackUuid, pageId]() -> bool {
        if (!project_->isOpen())
            return false;
        if (!project_->addSubtitleItemToTrack(trackUuid, item)) {
            SPDLOG_ERROR("insertSubtitleItemCommand.addFn: addSubtitleItemToTrack failed (track='{}')", trackUuid);
            return false;
        }
        int row = 0;
        for (const SubtitleTrack &t : project_->page().subtitleTracks)
            if (t.uuid == trackUuid)
                row = static_cast<int>(t.items.size()) - 1;
        upsertUuidLocation(item.uuid, ItemLocation::Kind::SubtitleItem, trackUuid, static_cast<size_t>(row));
        Q_EMIT subtitleInserted(pageId, row, QString::fromStdString(trackUuid));
        Q_EMIT subtitlesChanged();
        Q_EMIT projectDurationMsChanged();
        return true;
    };
    auto removeFn = [this, itemUuid, trackUuid, pageId]() -> bool {
        if (!project_->isOpen())
            return false;
        int row = -1;
        for (const SubtitleTrack &t : project_->page().subtitleTracks) {
            if (t.uuid != trackUuid)
                continue;
            for (size_t i = 0; i < t.items.size(); ++i)
                if (t.items[i].uuid == itemUuid)
                    row = static_cast<int>(i);
        }
        project_->removeSubtitleItem(itemUuid);
        if (row >= 0)
            Q_EMIT subtitleRemoved(pageId, row, QString::fromStdString(trackUuid));
        Q_EMIT subtitlesChanged();
        Q_EMIT projectDurationMsChanged();
        return true;
    };
    const bool pushed = commandStack_->push(std::make_unique<AddSubtitleCommand>(itemUuid, addFn, removeFn));
    notifyUndoStateChanged();
    if (!pushed)
        return {};

    const QString uuid = QString::fromStdString(itemUuid);
    setTrimClipId(uuid);
    applySelection(uuid, true);
    Q_EMIT clipSelectedByUserClick();
    if (const SubtitleItem *added = findSubtitleItem(itemUuid)) {
        const int64_t t = playheadUs();
        if (t < added->startTimeUs || t >= added->endTimeUs)
            seekPlayheadMs(added->startTimeUs / 1000);
    }
    return uuid;
}

} // namespace jx
