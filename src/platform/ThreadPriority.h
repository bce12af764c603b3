#pragma once
// Scheduling priority of the calling thread (setpriority on the thread id).

namespace jx {

// Lowers the calling thread to the weakest normal priority (nice 19); false
// when the system refused.
bool setCurrentThreadLowestPriority();
// The nice value of the calling thread, read back from the system.
int currentThreadNiceValue();

} // namespace jx
