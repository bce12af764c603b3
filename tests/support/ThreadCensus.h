#pragma once
// The threads of this process as the system lists them (/proc/self/task), for
// tests that check that a shut-down leaves no worker running.

#include <string>
#include <vector>

namespace jx::test {

// The name of every live thread of the process, sorted.
std::vector<std::string> liveThreadNames();

// Waits (on the system's list, up to timeoutMs) until at most count threads
// are left; returns the names of those alive at the end. A thread that has
// been joined may linger in the list for a moment while the kernel reaps it.
std::vector<std::string> waitForThreadCountAtMost(std::size_t count, int timeoutMs = 10000);

// The names in after that are not in before (multiset difference).
std::vector<std::string> extraThreads(const std::vector<std::string> &before, const std::vector<std::string> &after);

} // namespace jx::test
