#pragma once
// Usage events. The analytics library is not part of this build, so every
// event is only written at debug level; an installed sink (tests, a later
// uploader) receives each event as well. GUI thread only.

#include <functional>
#include <map>
#include <string>

namespace jx::analytics {

using EventParams = std::map<std::string, std::string>;
using EventSink = std::function<void(const std::string &name, const EventParams &params)>;

// Sends one event; does nothing beyond the debug line when no sink is set.
void logEvent(const std::string &name, const EventParams &params = {});

// Replaces the sink (an empty function removes it).
void setEventSink(EventSink sink);

} // namespace jx::analytics
