#pragma once
// The do and undo of a slice placed on the main track at a time: the later
// slices move right by its length (and, with linked layers, the overlay items
// from that time), and undo closes the gap again. Shared by the main-track
// duplicate and the conversion of an overlay slice to the main track.

#include <cstdint>
#include <functional>
#include <string>

#include <QString>

#include "project/VideoSlice.h"

namespace jx {
class EditorSession;
}

namespace jx::detail {

struct MainTrackInsert {
    std::function<bool()> place;
    std::function<bool()> remove;
};

// `selectAndSeek` selects the slice as a user click and moves the playhead to
// it after placing; otherwise it is selected only.
MainTrackInsert mainTrackInsert(EditorSession *session, const QString &pageId, const std::string &trackUuid,
                                const VideoSlice &slice, int64_t atUs, bool selectAndSeek);

} // namespace jx::detail
