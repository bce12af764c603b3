#pragma once
// One running instance per user, and the hand-over to it.
//
// The lock is an fcntl record lock on a per-user file named after the lock
// name ($XDG_RUNTIME_DIR/JX, else /tmp/JX-<uid>, folder mode 0700). The kernel
// drops it when the holder ends, so a crashed instance never blocks a start.
// The running instance publishes its main window (pid + X11 window id) in a
// small file beside the lock; a starting instance trusts it only while that
// pid still holds the lock.

#include <cstdint>
#include <optional>
#include <string>

namespace jx::platform {

enum class InstanceLockResult { Acquired, HeldElsewhere, Failed };

// Folder of the lock and window files for this user (created on demand).
std::string instanceRuntimeDir();

// Takes the named lock for the life of the process. The descriptor is never
// closed: closing any descriptor of the file would drop the lock.
InstanceLockResult acquireInstanceLock(const std::string &name);

// Pid of the process holding the named lock, or 0.
long instanceLockHolder(const std::string &name);

// Writes this process's main window id under the given name (temp + rename).
bool publishMainWindow(const std::string &name, uint64_t windowId);

// The window published under name, when the publisher still holds lockName.
std::optional<uint64_t> readPublishedWindow(const std::string &name, const std::string &lockName);

// Restores (when minimised) and raises another process's X11 window and gives
// it focus. False when there is no display or the window does not exist.
bool activateForeignWindow(uint64_t windowId);

// Waits up to timeoutMs for process pid to end. True when it ended (or did
// not exist), false on time-out.
bool waitForProcessExit(long pid, int timeoutMs);

} // namespace jx::platform
