#pragma once
// Copies of every track but the main one, taken when a main-track edit
// ripples them, so the edit's undo puts every item back exactly.

#include <vector>

#include "project/PageState.h"

namespace jx::detail {

struct SecondaryTracks {
    std::vector<VideoTrack> videoTracks; // the video tracks after the main one
    std::vector<AudioTrack> audioTracks;
    std::vector<SubtitleTrack> subtitleTracks;
    bool taken = false;

    void take(const PageState &page) {
        videoTracks.assign(page.videoTracks.begin() + (page.videoTracks.empty() ? 0 : 1), page.videoTracks.end());
        audioTracks = page.audioTracks;
        subtitleTracks = page.subtitleTracks;
        taken = true;
    }
    // Replaces the page's secondary tracks by the copies; nothing when none was taken.
    void restoreInto(PageState &page) const {
        if (!taken)
            return;
        page.videoTracks.resize(page.videoTracks.empty() ? 0 : 1);
        page.videoTracks.insert(page.videoTracks.end(), videoTracks.begin(), videoTracks.end());
        page.audioTracks = audioTracks;
        page.subtitleTracks = subtitleTracks;
    }
    size_t itemCount() const {
        size_t n = 0;
        for (const auto &t : videoTracks)
            n += t.items.size();
        for (const auto &t : audioTracks)
            n += t.items.size();
        for (const auto &t : subtitleTracks)
            n += t.items.size();
        return n;
    }
};

} // namespace jx::detail
