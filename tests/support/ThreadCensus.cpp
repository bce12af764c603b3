#include "support/ThreadCensus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QTest>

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

std::vector<std::string> threadsAddedSince(const std::vector<std::string> &before,
                                           const std::function<bool(const std::string &)> &ignore, int timeoutMs) {
    const auto added = [&] {
        const std::vector<std::string> now = liveThreadNames();
        std::vector<std::string> extra;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(extra));
        if (ignore) std::erase_if(extra, ignore);
        return extra;
    };
    // Waits on the system's own list with a deadline: nothing signals the
    // kernel's reaping of a thread that has already been joined.
    std::vector<std::string> extra;
    QTest::qWaitFor([&] { return (extra = added()).empty(); }, timeoutMs);
    return extra;
}

} // namespace jx::test
