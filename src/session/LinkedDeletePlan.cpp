#include "session/LinkedDeletePlan.h"

#include <algorithm>

#include "session/PinManager.h"

namespace jx {
namespace {

constexpr int kVideo = 0, kMusic = 1, kSubtitle = 2;

bool hasEndPinAfter(const MainTrackPin &pin, int section) {
    return pin.pinEndSec != kUnpinnedSection && pin.pinEndSec > section;
}

template <typename Entry>
const Entry *find(const std::vector<Entry> &entries, const std::string &uuid, int kind) {
    for (const Entry &e : entries)
        if (e.kind == kind && e.uuid == uuid)
            return &e;
    return nullptr;
}

} // namespace

LinkedDeletePlan planLinkedMainDelete(const PageState &page, int section) {
    LinkedDeletePlan plan;
    int64_t removedStart = 0, removedEnd = 0;
    if (!page.videoTracks.empty() && section >= 0 &&
        section < static_cast<int>(page.videoTracks.front().items.size())) {
        const VideoSlice &s = page.videoTracks.front().items[static_cast<size_t>(section)];
        removedStart = s.startTimeUs;
        removedEnd = s.startTimeUs + s.displayDurationUs;
    }
    // The end of the removed range decides first: whatever an item is pinned
    // to, starting at or after that end means it moves.
    const auto movesOn = [&](int64_t start) { return removedEnd > 0 && start >= removedEnd; };
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (const VideoSlice &s : page.videoTracks[t].items) {
            const int sec = s.pin.pinStartSec;
            if (sec == kUnpinnedSection)
                continue;
            if (movesOn(s.startTimeUs) || sec > section)
                plan.survivors.push_back({page.videoTracks[t].uuid, s.uuid, kVideo, s.startTimeUs, 0});
            else if (sec == section)
                plan.cascade.push_back({s.uuid, kVideo});
            else if (hasEndPinAfter(s.pin, section) && pinLengthFollows(s))
                plan.straddlers.push_back({s.uuid, kVideo, 0, s.displayDurationUs, removedStart});
        }
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &m : track.items) {
            const int sec = m.pin.pinStartSec;
            if (sec == kUnpinnedSection)
                continue;
            if (movesOn(m.startTimeUs) || sec > section)
                plan.survivors.push_back({track.uuid, m.uuid, kMusic, m.startTimeUs, 0});
            else if (sec == section)
                plan.cascade.push_back({m.uuid, kMusic});
        }
    for (const SubtitleTrack &track : page.subtitleTracks)
        for (const SubtitleItem &s : track.items) {
            const int sec = s.pin.pinStartSec;
            if (sec == kUnpinnedSection)
                continue;
            if (movesOn(s.startTimeUs) || sec > section) {
                plan.survivors.push_back({track.uuid, s.uuid, kSubtitle, s.startTimeUs, s.endTimeUs});
            } else if (sec == section) {
                if (hasEndPinAfter(s.pin, section))
                    plan.straddleStarts.push_back(
                        {s.uuid, kSubtitle, s.startTimeUs, s.endTimeUs, 0, s.startTimeUs - removedStart});
                else
                    plan.cascade.push_back({s.uuid, kSubtitle});
            } else if (hasEndPinAfter(s.pin, section)) {
                plan.straddlers.push_back({s.uuid, kSubtitle, s.endTimeUs, 0, removedStart});
            }
        }
    return plan;
}

void applyShiftPlan(PageState &page, const LinkedDeletePlan &plan, int64_t deltaUs) {
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (VideoSlice &s : page.videoTracks[t].items) {
            if (const auto *e = find(plan.survivors, s.uuid, kVideo))
                s.startTimeUs = e->startUs + deltaUs;
            if (const auto *e = find(plan.straddlers, s.uuid, kVideo))
                s.displayDurationUs =
                    deltaUs != 0
                        ? std::max(e->durationUs + deltaUs, std::max<int64_t>(1, e->floorUs - s.startTimeUs))
                        : e->durationUs;
        }
    for (AudioTrack &track : page.audioTracks)
        for (MusicItem &m : track.items)
            if (const auto *e = find(plan.survivors, m.uuid, kMusic))
                m.startTimeUs = e->startUs + deltaUs;
    for (SubtitleTrack &track : page.subtitleTracks)
        for (SubtitleItem &s : track.items) {
            if (const auto *e = find(plan.survivors, s.uuid, kSubtitle)) {
                s.startTimeUs = e->startUs + deltaUs;
                s.endTimeUs = e->endUs + deltaUs;
            }
            if (const auto *e = find(plan.straddlers, s.uuid, kSubtitle))
                s.endTimeUs = deltaUs != 0 ? std::max(e->endUs + deltaUs, e->floorUs) : e->endUs;
            if (const auto *e = find(plan.straddleStarts, s.uuid, kSubtitle)) {
                if (deltaUs != 0) {
                    s.startTimeUs = e->startUs - e->offsetUs;
                    s.endTimeUs = std::max(e->endUs + deltaUs, s.startTimeUs + 1);
                } else {
                    s.startTimeUs = e->startUs;
                    s.endTimeUs = e->endUs;
                }
            }
        }
}

} // namespace jx
