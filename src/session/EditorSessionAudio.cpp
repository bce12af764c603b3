// The session's side of the audio engine: the mixer handed over by the
// composition root follows the pitch preference.

#include "core/audio/AudioMixer.h"
#include "session/EditorSession.h"
#include "session/SessionPreferences.h"
#include "utils/Log.h"

namespace jx {

void EditorSession::setAudioMixer(AudioMixer *mixer) {
    audioMixer_ = mixer;
    if (!preferences_) return;
    disconnect(preferences_, &SessionPreferences::audioPitchModeChanged, this, nullptr);
    if (!mixer) return;
    // Sped-up clips keep their pitch exactly when the user chose "remain".
    const auto apply = [this] {
        if (!audioMixer_) return;
        const bool preserve = preferences_->audioPitchMode() == QStringLiteral("remain");
        audioMixer_->setPreservePitch(preserve);
        SPDLOG_INFO("EditorSession: audio pitch mode '{}' (preserve pitch={})", preferences_->audioPitchMode().toStdString(),
                    preserve);
    };
    apply();
    connect(preferences_, &SessionPreferences::audioPitchModeChanged, this, apply);
}

} // namespace jx
