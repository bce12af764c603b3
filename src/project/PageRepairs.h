#pragma once
// Rules that keep a page sound while it is edited, opened and saved, on the
// page alone: lane 0 on the main track, the contiguity check of the main
// track, junction transitions that fit their neighbours, compact pinned lanes
// and the page duration.
//
// The main track is the first video track. In memory the transition of the
// junction between main-track slices i-1 and i lives on slice i (the incoming
// slice), and slice 0 carries None with interval 0.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "project/PageState.h"

namespace jx {

// Every main-track slice on a lane other than 0 is logged and put on lane 0.
void clampMainVideoLanes(PageState &page);

// Logs every gap or overlap between neighbouring main-track slices (in start
// order) with the caller's tag; true when there is none. Changes nothing.
bool checkMainTrackContiguity(const PageState &page, const std::string &tag);

// Revalidates junction transitions after their neighbours changed: an
// interval above what the two neighbours allow is clamped to that cap, or the
// transition removed when the cap is below the 0.2 s minimum. True when
// anything changed.
bool clampOrZeroCross(PageState &page);

// Renumbers the lanes that pinned items use to 0, 1, 2, ... keeping their
// order; unpinned items keep their lanes. True when any item changed.
bool compactPinnedLanes(std::vector<VideoSlice> &items);
bool compactPinnedLanes(std::vector<MusicItem> &items);
bool compactPinnedLanes(std::vector<SubtitleItem> &items);

// Puts every time, duration, fade, interval and rate of the page into its
// valid range, logging each value it changes: durations, fades, intervals
// and in-points are 0 .. kMaxTimelineUs, start times ±kMaxTimelineUs, a text
// ends no earlier than it starts, a speed that is not a finite number above 0
// becomes 1 and one outside 1/1000 .. 1000 is clamped, and animation
// intervals (seconds) are finite and not negative. Returns the number of
// values changed. Run on every page read from a file or a snapshot.
int repairTimesAndRates(PageState &page);

// An edit's length argument (a fade, a transition interval) held to
// 0 .. kMaxTimelineUs; a value outside is logged with the operation's name.
int64_t clampEditLengthUs(int64_t value, const char *operation, const std::string &uuid);

// True when an edit's times lie within the model's range; otherwise false
// with a warning naming the operation, so the edit can be refused.
bool editTimesInRange(const char *operation, const std::string &uuid, std::initializer_list<int64_t> starts,
                      std::initializer_list<int64_t> lengths);

// A new random track uuid: 36 lower-case characters, no braces.
std::string newTrackUuid();

// End of the page's content in µs: the latest end over every slice, music
// item and subtitle item, never below 0.
int64_t pageContentEndUs(const PageState &page);

} // namespace jx
