#pragma once
// The mixer's view of the timeline: for a time, the audio-relevant frame
// built from the session's published snapshot (layers active at that time,
// by stacking order, keyframes evaluated), or the previewed library asset
// while one is shown. Called on the audio thread; reaches the session only
// through its thread-safe snapshot readers.

#include "core/audio/AudioMixer.h"

namespace jx {

class EditorSession;

AudioMixer::CompositionSource makeTimelineCompositionSource(const EditorSession *session);

} // namespace jx
