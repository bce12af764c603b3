#pragma once
// The threads of this process as the system lists them (/proc/self/task), for
// tests that check that a shut-down leaves no worker running.

#include <functional>
#include <string>
#include <vector>

namespace jx::test {

// The name of every live thread of the process, sorted.
std::vector<std::string> liveThreadNames();

// The threads alive now that were not in before (by name, counted), leaving
// out those ignore accepts. A joined thread may linger in the system's list
// for a moment, so this waits up to timeoutMs for the list to settle.
std::vector<std::string> threadsAddedSince(const std::vector<std::string> &before,
                                           const std::function<bool(const std::string &)> &ignore = {},
                                           int timeoutMs = 10000);

} // namespace jx::test
