#pragma once
// The transport port over the session's playback controller.

#include <QPointer>

#include "ui/editor/viewmodel/EditorPorts.h"

namespace jx {

class EditorSession;

class SessionPlaybackPort : public PlaybackPort {
public:
    explicit SessionPlaybackPort(EditorSession *session);

    void play() override;
    void pause() override;
    void seek(qlonglong ms) override;

private:
    QPointer<EditorSession> session_;
};

} // namespace jx
