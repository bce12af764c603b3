#include "ui/editor/viewmodel/SessionPlaybackPort.h"

#include "session/EditorSession.h"
#include "session/PlaybackController.h"

namespace jx {

SessionPlaybackPort::SessionPlaybackPort(EditorSession *session) : session_(session) {}

void SessionPlaybackPort::play() {
    if (session_ && session_->playback())
        session_->playback()->play();
}

void SessionPlaybackPort::pause() {
    if (session_ && session_->playback())
        session_->playback()->pause();
}

void SessionPlaybackPort::seek(qlonglong ms) {
    if (session_ && session_->playback())
        session_->playback()->seek(ms);
}

} // namespace jx
