// Read-only timeline queries of the editing session for QML and the view
// models. Every query answers "nothing" (0, -1, false, empty, or the
// transition type 1000) when no project is open.

#include <algorithm>

#include "session/EntryGuard.h"
#include <limits>
#include <mutex>

#include "editor/TransitionPreviewWindow.h"
#include "project/DateTexts.h"
#include "project/LayerBuilder.h"
#include "project/LaneLayout.h"
#include "project/Project.h"
#include "project/TransitionCatalog.h"
#include "project/TrimPlacement.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kNoTransition = kTransitionTypeNone;

// Logs a debug line for a uuid only when it differs from the one this thread
// logged last for the same query, so repeated QML bindings log once.
void logOncePerUuid(std::string &last, const QString &uuid, const char *what) {
    const std::string u = uuid.toStdString();
    if (u == last)
        return;
    last = u;
    SPDLOG_DEBUG("[QML-SEL] {} sid='{}'", what, u.substr(0, 8));
}

const VideoTrack *mainTrackOf(const PageState &page) {
    return page.videoTracks.empty() ? nullptr : &page.videoTracks.front();
}

} // namespace

int EditorSession::kindOfClip(const QString &clipUuid) try {
    thread_local std::string lastLogged;
    logOncePerUuid(lastLogged, clipUuid, "kindOfClip");
    if (!project_->isOpen() || clipUuid.isEmpty())
        return 0;
    const std::string uuid = clipUuid.toStdString();
    if (const VideoSlice *s = findVideoSlice(uuid)) {
        switch (s->mediaInfo.type) {
        case kMediaTypeMosaic:
            return 5;
        case kMediaTypeMagnifier:
            return 6;
        case kMediaTypePhoto:
            return 2;
        default:
            return 1;
        }
    }
    if (findMusicItem(uuid))
        return 3;
    for (const SubtitleTrack &t : project_->page().subtitleTracks)
        for (const SubtitleItem &i : t.items)
            if (i.uuid == uuid)
                return 4;
    return 0;
} catch (...) {
    reportEntryFailure("kindOfClip");
    return 0;
}

bool EditorSession::isSoundFxClip(const QString &uuid) try {
    const MusicItem *m = project_->isOpen() ? findMusicItem(uuid.toStdString()) : nullptr;
    return m && m->mType == static_cast<int>(AudioType::SoundEffect);
} catch (...) {
    reportEntryFailure("isSoundFxClip");
    return false;
}

bool EditorSession::isVoiceClip(const QString &uuid) try {
    const MusicItem *m = project_->isOpen() ? findMusicItem(uuid.toStdString()) : nullptr;
    return m && m->mType == static_cast<int>(AudioType::Voice);
} catch (...) {
    reportEntryFailure("isVoiceClip");
    return false;
}

bool EditorSession::isSubtitleAutoCaption(const QString &uuid) try {
    const SubtitleItem *s = project_->isOpen() ? findSubtitleItem(uuid.toStdString()) : nullptr;
    return s && (s->autoCaptionGenerated || s->srtImported);
} catch (...) {
    reportEntryFailure("isSubtitleAutoCaption");
    return false;
}

bool EditorSession::sliceOnPipTrack(const QString &sliceUuid) const try {
    thread_local std::string lastLogged;
    logOncePerUuid(lastLogged, sliceUuid, "sliceOnPipTrack");
    return project_->isOpen() && videoTrackIndexOfSlice(project_->page(), sliceUuid.toStdString()) > 0;
} catch (...) {
    reportEntryFailure("sliceOnPipTrack");
    return false;
}

bool EditorSession::sliceOnMainTrack(const QString &uuid) const {
    return project_->isOpen() && videoTrackIndexOfSlice(project_->page(), uuid.toStdString()) == 0;
}

bool EditorSession::canConvertToFloatOver(const QString &sliceUuid) const try {
    if (!project_->isOpen() || sliceUuid.isEmpty())
        return false;
    const VideoTrack *main = mainTrackOf(project_->page());
    if (!main)
        return false;
    const std::string uuid = sliceUuid.toStdString();
    for (const VideoSlice &s : main->items) {
        if (s.uuid != uuid)
            continue;
        const bool transitionIn = s.transition.intervalUs > 0 && s.transition.type != kNoTransition;
        return !s.lockedInEditor && !s.mediaInfo.imagePath.empty() &&
               (s.mediaInfo.type == kMediaTypeVideo || s.mediaInfo.type == kMediaTypePhoto) && !transitionIn;
    }
    return false;
} catch (...) {
    reportEntryFailure("canConvertToFloatOver");
    return false;
}

QString EditorSession::videoClipAtPlayhead() const try {
    if (!project_->isOpen())
        return {};
    // Straight from the model: the snapshot may lag one rebuild behind.
    const CompositionFrame frame = compositionFrameAt(project_->page(), playheadUs());
    for (const CompositionLayer *layer : frame.visibleLayers())
        if (layer->kind == kLayerKindVideo)
            return QString::fromStdString(layer->sliceUuid);
    return {};
} catch (...) {
    reportEntryFailure("videoClipAtPlayhead");
    return {};
}

QString EditorSession::playingVideoSliceUuid() const try {
    thread_local int64_t lastStep = std::numeric_limits<int64_t>::min();
    const int64_t t = playheadUs();
    if (t / 100000 != lastStep) {
        lastStep = t / 100000;
        SPDLOG_DEBUG("[QML-SEL] playingVideoSliceUuid playheadUs={}", t);
    }
    if (!project_->isOpen())
        return {};
    for (const VideoTrack &track : project_->page().videoTracks)
        for (const VideoSlice &s : track.items)
            if (s.mediaInfo.type == kMediaTypeVideo && s.startTimeUs <= t && t < s.startTimeUs + s.displayDurationUs)
                return QString::fromStdString(s.uuid);
    return {};
} catch (...) {
    reportEntryFailure("playingVideoSliceUuid");
    return {};
}

qlonglong EditorSession::mainTrackEndUs() const try {
    if (!project_->isOpen())
        return 0;
    const VideoTrack *main = mainTrackOf(project_->page());
    int64_t end = 0;
    if (main)
        for (const VideoSlice &s : main->items)
            end = std::max(end, s.startTimeUs + s.displayDurationUs);
    return end;
} catch (...) {
    reportEntryFailure("mainTrackEndUs");
    return 0;
}

qlonglong EditorSession::allTracksEndUs() const try {
    if (!project_->isOpen())
        return 0;
    const PageState &page = project_->page();
    int64_t end = 0;
    for (const VideoTrack &t : page.videoTracks)
        for (const VideoSlice &s : t.items)
            end = std::max(end, s.startTimeUs + s.displayDurationUs);
    for (const AudioTrack &t : page.audioTracks)
        for (const MusicItem &m : t.items)
            end = std::max(end, m.startTimeUs + m.sliceDurationUs);
    for (const SubtitleTrack &t : page.subtitleTracks)
        for (const SubtitleItem &s : t.items)
            end = std::max(end, s.endTimeUs);
    return end;
} catch (...) {
    reportEntryFailure("allTracksEndUs");
    return 0;
}

qlonglong EditorSession::mainTrackLeadingOffsetMs() const {
    if (!project_->isOpen())
        return 0;
    const VideoTrack *main = mainTrackOf(project_->page());
    if (!main || main->items.empty())
        return 0;
    int64_t first = std::numeric_limits<int64_t>::max();
    for (const VideoSlice &s : main->items)
        first = std::min(first, s.startTimeUs);
    return std::max<int64_t>(0, first) / 1000;
}

qlonglong EditorSession::mainTrackSliceStartAtPlayheadMs() const try {
    if (!project_->isOpen())
        return -1;
    const VideoTrack *main = mainTrackOf(project_->page());
    if (!main)
        return -1;
    const int64_t t = playheadUs();
    for (const VideoSlice &s : main->items)
        if (s.startTimeUs <= t && t < s.startTimeUs + s.displayDurationUs)
            return s.startTimeUs / 1000;
    return -1;
} catch (...) {
    reportEntryFailure("mainTrackSliceStartAtPlayheadMs");
    return -1;
}

QStringList EditorSession::mainTrackVideoSliceUuids() const try {
    QStringList out;
    if (!project_->isOpen())
        return out;
    if (const VideoTrack *main = mainTrackOf(project_->page()))
        for (const VideoSlice &s : main->items)
            out.append(QString::fromStdString(s.uuid));
    return out;
} catch (...) {
    reportEntryFailure("mainTrackVideoSliceUuids");
    return {};
}

qlonglong EditorSession::sliceStartMsByUuid(const QString &uuid) try {
    if (!project_->isOpen() || uuid.isEmpty())
        return -1;
    const std::string u = uuid.toStdString();
    if (const VideoSlice *s = findVideoSlice(u))
        return s->startTimeUs / 1000;
    if (const SubtitleItem *s = findSubtitleItem(u))
        return s->startTimeUs / 1000;
    return -1;
} catch (...) {
    reportEntryFailure("sliceStartMsByUuid");
    return -1;
}

qlonglong EditorSession::sliceEndMsByUuid(const QString &uuid) try {
    if (!project_->isOpen() || uuid.isEmpty())
        return -1;
    const std::string u = uuid.toStdString();
    if (const VideoSlice *s = findVideoSlice(u))
        return (s->startTimeUs + s->displayDurationUs) / 1000;
    if (const SubtitleItem *s = findSubtitleItem(u))
        return s->endTimeUs / 1000;
    return -1;
} catch (...) {
    reportEntryFailure("sliceEndMsByUuid");
    return -1;
}

QStringList EditorSession::stackedPipVideoSliceUuids() const try {
    QStringList out;
    if (!project_->isOpen() || project_->page().videoTracks.size() < 2)
        return out;
    const auto &tracks = project_->page().videoTracks;
    for (size_t t = 1; t < tracks.size(); ++t) {
        const auto &items = tracks[t].items;
        std::vector<LaneItem> lanes;
        for (size_t i = 0; i < items.size(); ++i)
            lanes.push_back({items[i].startTimeUs, items[i].startTimeUs + items[i].displayDurationUs,
                             items[i].lanePinned, items[i].laneIndex, items[i].uuid, static_cast<int>(i)});
        const LaneLayout layout = computeLaneLayout(lanes);
        std::vector<size_t> keep;
        for (size_t i = 0; i < items.size(); ++i) {
            const int type = items[i].mediaInfo.type;
            if (type != kMediaTypeBlank && type != kMediaTypeMagnifier && type != kMediaTypeMosaic)
                keep.push_back(i);
        }
        std::sort(keep.begin(), keep.end(), [&](size_t a, size_t b) {
            if (layout.lanes[a] != layout.lanes[b])
                return layout.lanes[a] < layout.lanes[b];
            if (items[a].startTimeUs != items[b].startTimeUs)
                return items[a].startTimeUs < items[b].startTimeUs;
            return a < b;
        });
        for (size_t i : keep)
            out.append(QString::fromStdString(items[i].uuid));
    }
    return out;
} catch (...) {
    reportEntryFailure("stackedPipVideoSliceUuids");
    return {};
}

int64_t EditorSession::mainClipCreationDateMsAt(int64_t timeUs) const {
    if (!project_->isOpen())
        return 0;
    const VideoTrack *main = mainTrackOf(project_->page());
    if (!main)
        return 0;
    for (const VideoSlice &s : main->items) {
        const int64_t len = s.durationUsWithSpeed > 0 ? s.durationUsWithSpeed : s.displayDurationUs;
        if (s.startTimeUs <= timeUs && timeUs < s.startTimeUs + len)
            return s.mediaInfo.creationDateMs;
    }
    return 0;
}

QStringList EditorSession::subtitleTitleTemplateTexts(const QString &uuid) {
    QStringList out;
    const SubtitleItem *s = project_->isOpen() && !uuid.isEmpty() ? findSubtitleItem(uuid.toStdString()) : nullptr;
    if (s)
        for (const std::string &t : s->titleTemplateTexts)
            out.append(QString::fromStdString(t));
    return out;
}

QString EditorSession::subtitleTitleTemplateJson(const QString &uuid) {
    const SubtitleItem *s = project_->isOpen() && !uuid.isEmpty() ? findSubtitleItem(uuid.toStdString()) : nullptr;
    return s ? QString::fromStdString(s->titleTemplateJSON) : QString();
}

QString EditorSession::subtitleTitleTemplateMd5(const QString &uuid) {
    const SubtitleItem *s = project_->isOpen() && !uuid.isEmpty() ? findSubtitleItem(uuid.toStdString()) : nullptr;
    return s ? QString::fromStdString(s->titleTemplateMd5) : QString();
}

EditorSession::SliceSourceAndBegin EditorSession::sliceSourcePathAndBeginUs(const QString &uuid) {
    SliceSourceAndBegin out;
    const VideoSlice *s = project_->isOpen() && !uuid.isEmpty() ? findVideoSlice(uuid.toStdString()) : nullptr;
    if (s) {
        out.path = QString::fromStdString(s->mediaInfo.imagePath);
        out.beginUs = s->beginUs;
        out.found = true;
    }
    return out;
}

std::vector<VideoSlice *> EditorSession::videoSlicesOfTrack(const std::string &trackUuid, int mediaType) {
    std::vector<VideoSlice *> out;
    if (!project_->isOpen())
        return out;
    auto &tracks = project_->page().videoTracks;
    VideoTrack *track = nullptr;
    if (trackUuid.empty())
        track = tracks.empty() ? nullptr : &tracks.front();
    else
        for (VideoTrack &t : tracks)
            if (t.uuid == trackUuid) {
                track = &t;
                break;
            }
    if (!track)
        return out;
    for (VideoSlice &s : track->items) {
        const int type = s.mediaInfo.type;
        const bool matches = type == mediaType ||
                             (mediaType == kMediaTypeVideo &&
                              (type == kMediaTypeBlank || type == kMediaTypeMagnifier || type == kMediaTypeMosaic));
        if (matches)
            out.push_back(&s);
    }
    return out;
}

namespace {

template <typename Item, typename Track>
std::vector<Item *> itemsOfTrack(std::vector<Track> &tracks, const std::string &trackUuid) {
    std::vector<Item *> out;
    Track *track = nullptr;
    if (trackUuid.empty())
        track = tracks.empty() ? nullptr : &tracks.front();
    else
        for (Track &t : tracks)
            if (t.uuid == trackUuid) {
                track = &t;
                break;
            }
    if (track)
        for (Item &i : track->items)
            out.push_back(&i);
    return out;
}

} // namespace

std::vector<MusicItem *> EditorSession::musicItemsOfTrack(const std::string &trackUuid) {
    if (!project_->isOpen())
        return {};
    return itemsOfTrack<MusicItem>(project_->page().audioTracks, trackUuid);
}

std::vector<SubtitleItem *> EditorSession::subtitleItemsOfTrack(const std::string &trackUuid) {
    if (!project_->isOpen())
        return {};
    return itemsOfTrack<SubtitleItem>(project_->page().subtitleTracks, trackUuid);
}

int EditorSession::transitionSlotCount() const try {
    if (!project_->isOpen())
        return 0;
    const VideoTrack *main = mainTrackOf(project_->page());
    return main && !main->items.empty() ? static_cast<int>(main->items.size()) + 1 : 0;
} catch (...) {
    reportEntryFailure("transitionSlotCount");
    return 0;
}

namespace {

const TransitionModel *transitionAtSlot(const PageState &page, int index) {
    const VideoTrack *main = mainTrackOf(page);
    const int n = main ? static_cast<int>(main->items.size()) : 0;
    if (n == 0 || index < 0 || index > n)
        return nullptr;
    if (index == 0)
        return &page.headTransition;
    if (index == n)
        return &page.tailTransition;
    return &main->items[static_cast<size_t>(index)].transition;
}

} // namespace

int EditorSession::transitionTypeAtIndex(int index) const try {
    const TransitionModel *t = project_->isOpen() ? transitionAtSlot(project_->page(), index) : nullptr;
    return t ? t->type : kNoTransition;
} catch (...) {
    reportEntryFailure("transitionTypeAtIndex");
    return kNoTransition;
}

qlonglong EditorSession::transitionIntervalUsAtIndex(int index) const try {
    const TransitionModel *t = project_->isOpen() ? transitionAtSlot(project_->page(), index) : nullptr;
    return t ? t->intervalUs : 0;
} catch (...) {
    reportEntryFailure("transitionIntervalUsAtIndex");
    return {};
}

int EditorSession::headTransitionType() const try {
    return project_->isOpen() ? project_->page().headTransition.type : kNoTransition;
} catch (...) {
    reportEntryFailure("headTransitionType");
    return kNoTransition;
}

int EditorSession::tailTransitionType() const try {
    return project_->isOpen() ? project_->page().tailTransition.type : kNoTransition;
} catch (...) {
    reportEntryFailure("tailTransitionType");
    return kNoTransition;
}

qlonglong EditorSession::headTransitionIntervalUs() const try {
    return project_->isOpen() ? project_->page().headTransition.intervalUs : 0;
} catch (...) {
    reportEntryFailure("headTransitionIntervalUs");
    return {};
}

qlonglong EditorSession::tailTransitionIntervalUs() const try {
    return project_->isOpen() ? project_->page().tailTransition.intervalUs : 0;
} catch (...) {
    reportEntryFailure("tailTransitionIntervalUs");
    return {};
}

QString EditorSession::transitionPanelIconBasename(int typeWire) const try { return transitionPanelIconBasename(typeWire, 0); } catch (...) {
    reportEntryFailure("transitionPanelIconBasename");
    return {};
}

QString EditorSession::transitionPanelIconBasename(int typeWire, int kindWire) const try {
    return QString::fromStdString(jx::transitionPanelIconBasename(typeWire, kindWire));
} catch (...) {
    reportEntryFailure("transitionPanelIconBasename");
    return {};
}

QString EditorSession::transitionTrackIconBasename(int typeWire) const try { return transitionTrackIconBasename(typeWire, 0); } catch (...) {
    reportEntryFailure("transitionTrackIconBasename");
    return {};
}

QString EditorSession::transitionTrackIconBasename(int typeWire, int kindWire) const try {
    return QString::fromStdString(jx::transitionTrackIconStem(typeWire, kindWire));
} catch (...) {
    reportEntryFailure("transitionTrackIconBasename");
    return {};
}

int EditorSession::transitionTypeForFamilyVariant(int family, int variantIndex) const try {
    return static_cast<int>(jx::transitionTypeForFamilyVariant(family, variantIndex));
} catch (...) {
    reportEntryFailure("transitionTypeForFamilyVariant");
    return {};
}

bool EditorSession::transitionPreviewWindowMs(int slotKind, const QString &sliceUuid, int64_t *startMs,
                                              int64_t *endMs, int64_t *anchorMs, int64_t intervalMs,
                                              int64_t padMs) const {
    if (!project_->isOpen() || slotKind < 0 || slotKind > 2)
        return false;
    const int64_t length = intervalMs < 1 ? 0 : intervalMs * 1000;
    const int64_t pad = padMs < 1 ? 400000 : padMs * 1000;
    std::vector<TransitionPreviewClip> clips;
    if (const VideoTrack *main = mainTrackOf(project_->page()))
        for (const VideoSlice &s : main->items)
            clips.push_back({s.uuid, s.startTimeUs});
    const TransitionPreviewWindow w =
        computeTransitionPreviewWindow(clips, mainTrackEndUs(), slotKind, sliceUuid.toStdString(), length, pad);
    if (!w.valid)
        return false;
    if (startMs)
        *startMs = w.start / 1000;
    if (endMs)
        *endMs = w.end / 1000;
    if (anchorMs)
        *anchorMs = w.anchor / 1000;
    return true;
}

bool EditorSession::hasPreviewOverride() const { return previewOverrideUs() != -1; }

bool EditorSession::previewOverrideIsOnTrimClip() const {
    const int64_t o = previewOverrideUs();
    if (o == -1 || trimClipId_.isEmpty() || !project_->isOpen())
        return false;
    auto *self = const_cast<EditorSession *>(this);
    const std::string uuid = trimClipId_.toStdString();
    if (const VideoSlice *s = self->findVideoSlice(uuid))
        return s->startTimeUs <= o && o < s->startTimeUs + s->displayDurationUs;
    if (const SubtitleItem *s = self->findSubtitleItem(uuid))
        return s->startTimeUs <= o && o < s->endTimeUs;
    return false;
}

bool EditorSession::previewOverrideIsMotionSelfPreview() const {
    std::lock_guard lock(previewSoloMutex_);
    return !previewSoloUuid_.empty();
}

int64_t EditorSession::effectivePlayheadMs() const {
    const int64_t o = previewOverrideUs();
    return (o != -1 ? o : playheadUs()) / 1000;
}

bool EditorSession::trimClipIsPip() const { return sliceOnPipTrack(trimClipId_); }

bool EditorSession::trimClipIsMusic() const {
    return project_->isOpen() && !trimClipId_.isEmpty() &&
           const_cast<EditorSession *>(this)->findMusicItem(trimClipId_.toStdString()) != nullptr;
}

bool EditorSession::trimClipIsText() const {
    return project_->isOpen() && !trimClipId_.isEmpty() &&
           const_cast<EditorSession *>(this)->findSubtitleItem(trimClipId_.toStdString()) != nullptr;
}

} // namespace jx
