#include "session/PinManager.h"

#include <algorithm>
#include <functional>

#include "utils/Log.h"

namespace jx {
namespace {

struct Section {
    int64_t startUs = 0;
    int64_t endUs = 0;
    int64_t length() const { return endUs - startUs; }
};

std::vector<Section> sectionsOf(const PageState &page) {
    std::vector<Section> out;
    if (page.videoTracks.empty())
        return out;
    for (const VideoSlice &s : page.videoTracks.front().items)
        out.push_back({s.startTimeUs, s.startTimeUs + s.displayDurationUs});
    return out;
}

struct Anchor {
    int sec = kUnpinnedSection;
    int64_t ft = 0;
};

// A start on a junction belongs to the later section, an end to the earlier one.
Anchor anchorOf(const std::vector<Section> &sections, int64_t u, bool isEnd) {
    if (sections.empty())
        return {};
    const int n = static_cast<int>(sections.size());
    const int64_t mainEnd = sections.back().endUs;
    if (u <= sections.front().startUs)
        return {0, 0};
    if (u >= mainEnd)
        return {n - 1, std::min(mainEnd - sections.back().startUs, sections.back().length())};
    for (int i = 0; i < n; ++i) {
        const Section &s = sections[static_cast<size_t>(i)];
        if (s.startUs <= u && u < s.endUs)
            return {i, u - s.startUs};
        if (u == s.endUs) {
            if (isEnd || i == n - 1)
                return {i, s.length()};
            return {i + 1, 0};
        }
    }
    return {};
}

bool pinned(const MainTrackPin &pin) { return pin.pinStartSec != kUnpinnedSection; }

void clearPin(MainTrackPin &pin) { pin = MainTrackPin{}; }

struct Resolved {
    int64_t start = 0;
    int64_t length = 0;
};

Resolved resolve(const MainTrackPin &pin, const std::vector<Section> &sections, int64_t length,
                 bool lengthFollows) {
    const int n = static_cast<int>(sections.size());
    const Section &si = sections[static_cast<size_t>(std::clamp(pin.pinStartSec, 0, n - 1))];
    const int64_t room = std::max<int64_t>(0, si.length() - kPinFloorUs);
    Resolved r{si.startUs + std::clamp<int64_t>(pin.pinStartFt, 0, room), length};
    if (lengthFollows && pin.pinEndSec != kUnpinnedSection) {
        const Section &sj = sections[static_cast<size_t>(std::clamp(pin.pinEndSec, 0, n - 1))];
        const int64_t end = sj.startUs + std::clamp<int64_t>(pin.pinEndFt, 0, sj.length());
        if (end > r.start)
            r.length = end - r.start;
    }
    return r;
}

// Resolves every pinned item; reports below-floor overlay slices and subtitles.
PinRippleResult resolveAll(PageState &page, const std::vector<Section> &sections) {
    PinRippleResult report;
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (VideoSlice &s : page.videoTracks[t].items) {
            if (!pinned(s.pin)) {
                SPDLOG_TRACE("[{}] skip uuid={} invalidPin", "rippleVideoSliceItem", s.uuid);
                continue;
            }
            const bool follows = pinLengthFollows(s);
            const Resolved r = resolve(s.pin, sections, s.displayDurationUs, follows);
            SPDLOG_TRACE("[{}] uuid={} lengthFollows={} pinStartSec={} pinStartFt={} pinEndValid={} pinEndSec={} "
                         "pinEndFt={} newStart={} newLen={}",
                         "rippleVideoSliceItem", s.uuid, follows, s.pin.pinStartSec, s.pin.pinStartFt,
                         s.pin.pinEndSec != kUnpinnedSection, s.pin.pinEndSec, s.pin.pinEndFt, r.start, r.length);
            if (s.mediaInfo.type != kMediaTypeVideo && r.length <= kPinFloorUs) {
                report.deletedSliceUuids.push_back(s.uuid);
                continue;
            }
            s.startTimeUs = r.start;
            s.displayDurationUs = s.durationUsWithSpeed = r.length;
        }
    for (AudioTrack &track : page.audioTracks)
        for (MusicItem &m : track.items)
            if (pinned(m.pin))
                m.startTimeUs = resolve(m.pin, sections, m.sliceDurationUs, false).start;
    for (SubtitleTrack &track : page.subtitleTracks)
        for (SubtitleItem &s : track.items) {
            if (!pinned(s.pin))
                continue;
            const int64_t oldLength = s.endTimeUs - s.startTimeUs;
            const Resolved r = resolve(s.pin, sections, oldLength, true);
            if (r.length > 0 && r.length <= kPinFloorUs) {
                report.deletedSubtitleUuids.push_back(s.uuid);
                continue;
            }
            s.startTimeUs = r.start;
            s.endTimeUs = r.start + (r.length > 0 ? r.length : oldLength);
        }
    return report;
}

void forEachPin(PageState &page, const std::function<void(MainTrackPin &)> &f) {
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (VideoSlice &s : page.videoTracks[t].items)
            f(s.pin);
    for (AudioTrack &track : page.audioTracks)
        for (MusicItem &m : track.items)
            f(m.pin);
    for (SubtitleTrack &track : page.subtitleTracks)
        for (SubtitleItem &s : track.items)
            f(s.pin);
}

} // namespace

bool pinLengthFollows(const VideoSlice &slice) { return slice.mediaInfo.type != kMediaTypeVideo; }

PinAnchor computePinAnchor(int64_t startUs, int64_t lengthUs, const VideoTrack &mainTrack, bool lengthFollows) {
    std::vector<Section> sections;
    for (const VideoSlice &s : mainTrack.items)
        sections.push_back({s.startTimeUs, s.startTimeUs + s.displayDurationUs});
    PinAnchor a;
    const Anchor start = anchorOf(sections, startUs, false);
    a.startSec = start.sec;
    a.startFt = start.ft;
    if (lengthFollows && lengthUs > 0) {
        const Anchor end = anchorOf(sections, startUs + lengthUs, true);
        a.endSec = end.sec;
        a.endFt = end.ft;
    }
    return a;
}

void PinManager::rebuildAllPins(PageState &page) {
    if (page.videoTracks.empty())
        return;
    const std::vector<Section> sections = sectionsOf(page);
    if (sections.empty()) {
        forEachPin(page, clearPin);
        return;
    }
    const int64_t mainEnd = sections.back().endUs;
    const auto pastEnd = [&](int64_t start) { return mainEnd > 0 && start >= mainEnd; };
    const auto setStart = [&](MainTrackPin &pin, int64_t start) {
        const Anchor a = anchorOf(sections, start, false);
        pin.pinStartSec = a.sec;
        pin.pinStartFt = a.ft;
        pin.pinEndSec = kUnpinnedSection;
        pin.pinEndFt = 0;
    };
    const auto setEnd = [&](MainTrackPin &pin, int64_t end) {
        const Anchor a = anchorOf(sections, end, true);
        pin.pinEndSec = a.sec;
        pin.pinEndFt = a.ft;
    };
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        for (VideoSlice &s : page.videoTracks[t].items) {
            const int64_t end = s.startTimeUs + s.displayDurationUs;
            if (pastEnd(s.startTimeUs)) {
                SPDLOG_TRACE("[{}] unpin uuid={} startUs={} mainEndUs={} (starts past main end)",
                             "rebuildAllPins", s.uuid, s.startTimeUs, mainEnd);
                clearPin(s.pin);
                continue;
            }
            if (mainEnd > 0 && end > mainEnd)
                SPDLOG_TRACE("[{}] straddle uuid={} startUs={} tailUs={} mainEndUs={} (tail extends past main end)",
                             "rebuildAllPins", s.uuid, s.startTimeUs, end, mainEnd);
            setStart(s.pin, s.startTimeUs);
            if (pinLengthFollows(s) && s.displayDurationUs > 0 && end <= mainEnd)
                setEnd(s.pin, end);
        }
    for (AudioTrack &track : page.audioTracks)
        for (MusicItem &m : track.items) {
            if (pastEnd(m.startTimeUs))
                clearPin(m.pin);
            else
                setStart(m.pin, m.startTimeUs);
        }
    for (SubtitleTrack &track : page.subtitleTracks)
        for (SubtitleItem &s : track.items) {
            if (pastEnd(s.startTimeUs)) {
                clearPin(s.pin);
                continue;
            }
            setStart(s.pin, s.startTimeUs);
            if (s.endTimeUs - s.startTimeUs > 0 && s.endTimeUs <= mainEnd)
                setEnd(s.pin, s.endTimeUs);
        }
    SPDLOG_DEBUG("PinManager::rebuildAllPins: re-anchored against {} sections", sections.size());
}

void PinManager::onMainSplit(PageState &page, int section, int64_t leftDisplayUs) {
    if (page.videoTracks.empty())
        return;
    const std::vector<Section> sections = sectionsOf(page);
    if (sections.empty())
        return;
    forEachPin(page, [&](MainTrackPin &pin) {
        if (!pinned(pin))
            return;
        if (pin.pinStartSec > section) {
            ++pin.pinStartSec;
        } else if (pin.pinStartSec == section && pin.pinStartFt >= leftDisplayUs) {
            ++pin.pinStartSec;
            pin.pinStartFt -= leftDisplayUs;
        }
        if (pin.pinEndSec == kUnpinnedSection)
            return;
        if (pin.pinEndSec > section) {
            ++pin.pinEndSec;
        } else if (pin.pinEndSec == section && pin.pinEndFt > leftDisplayUs) {
            ++pin.pinEndSec;
            pin.pinEndFt -= leftDisplayUs;
        }
    });
    resolveAll(page, sections);
    SPDLOG_DEBUG("PinManager::onMainSplit: section={} leftDisplayUs={}", section, leftDisplayUs);
}

PinRippleResult PinManager::onMainRipple(PageState &page) {
    if (page.videoTracks.empty())
        return {};
    const std::vector<Section> sections = sectionsOf(page);
    if (sections.empty())
        return {};
    PinRippleResult report = resolveAll(page, sections);
    SPDLOG_DEBUG("PinManager::onMainRipple: re-resolved against {} sections, {} below-floor deletes", sections.size(),
                 report.deletedSliceUuids.size() + report.deletedSubtitleUuids.size());
    return report;
}

void PinManager::onMainReorder(PageState &page, const std::vector<int> &order) {
    if (page.videoTracks.empty() || order.empty())
        return;
    const int n = static_cast<int>(order.size());
    std::vector<int> map(order.size(), -1);
    for (int i = 0; i < n; ++i)
        if (order[static_cast<size_t>(i)] >= 0 && order[static_cast<size_t>(i)] < n)
            map[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
    const std::vector<Section> sections = sectionsOf(page);
    if (sections.empty())
        return;
    const auto remap = [&](int &sec) {
        if (sec >= 0 && sec < n && map[static_cast<size_t>(sec)] >= 0)
            sec = map[static_cast<size_t>(sec)];
    };
    forEachPin(page, [&](MainTrackPin &pin) {
        if (!pinned(pin))
            return;
        remap(pin.pinStartSec);
        if (pin.pinEndSec != kUnpinnedSection)
            remap(pin.pinEndSec);
    });
    resolveAll(page, sections);
    SPDLOG_DEBUG("PinManager::onMainReorder: n={} sections", n);
}

} // namespace jx
