#pragma once
// Scheduling priority (setpriority on the thread id) and name (the name the
// system's thread list shows) of the calling thread.

namespace jx {

// Lowers the calling thread to the weakest normal priority (nice 19); false
// when the system refused.
bool setCurrentThreadLowestPriority();
// The nice value of the calling thread, read back from the system.
int currentThreadNiceValue();
// Names the calling thread; the system keeps the first 15 bytes.
void setCurrentThreadName(const char *name);

} // namespace jx
