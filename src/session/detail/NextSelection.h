#pragma once
// The item that takes the selection when the selected item of a track is
// deleted: an item under the playhead on a higher lane, then on a lower lane,
// then the right and the left neighbour on the deleted item's lane, a sibling
// with the same start, and last the nearest item of another lane.

#include <cstdint>
#include <string>
#include <vector>

#include "project/PageState.h"

namespace jx::detail {

std::string chooseNextSelectionOnTrack(const std::vector<VideoTrack> &tracks, const std::string &trackUuid,
                                       const std::string &deletedUuid, int deletedLane, int64_t deletedStartUs,
                                       int64_t playheadUs);
std::string chooseNextSelectionOnTrack(const std::vector<AudioTrack> &tracks, const std::string &trackUuid,
                                       const std::string &deletedUuid, int deletedLane, int64_t deletedStartUs,
                                       int64_t playheadUs);
std::string chooseNextSelectionOnTrack(const std::vector<SubtitleTrack> &tracks, const std::string &trackUuid,
                                       const std::string &deletedUuid, int deletedLane, int64_t deletedStartUs,
                                       int64_t playheadUs);

} // namespace jx::detail
