#include "support/ThreadCensus.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace jx::test {

std::vector<std::string> liveThreadNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (comm && std::getline(comm, name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> waitForThreadCountAtMost(std::size_t count, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> names = liveThreadNames();
    // Polls the system's own list: there is nothing to wait on for the
    // kernel's reaping of a thread that has already been joined.
    while (names.size() > count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        names = liveThreadNames();
    }
    return names;
}

std::vector<std::string> extraThreads(const std::vector<std::string> &before, const std::vector<std::string> &after) {
    std::vector<std::string> extra;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(extra));
    return extra;
}

} // namespace jx::test
