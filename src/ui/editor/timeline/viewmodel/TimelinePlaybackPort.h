#pragma once
// What the timeline view model needs of the transport while the user scrubs
// or clicks: pause, a decode seek, a display-only position and the proxies'
// interactive scrub mode. The composition root hands in the playback
// controller's adapter when there is one; tests hand in recorders.

#include <QtGlobal>

namespace jx {

class TimelinePlaybackPort {
public:
    virtual ~TimelinePlaybackPort() = default;
    virtual void pause() = 0;
    // Clamps to the project, moves the playhead, re-seeks the pipelines and
    // reports the clamped time through the session's seekCompleted, possibly
    // later.
    virtual void seek(qlonglong ms) = 0;
    // Moves the shown playhead without a decode seek.
    virtual void setDisplayPositionMs(qlonglong ms) = 0;
    virtual void setInteractiveScrub(bool on) = 0;
};

} // namespace jx
