// The program's worker helper: an escaping exception becomes the job's
// failure and one log line, stop tokens end bodies, every thread is joined
// (by its owner, or by the reaper when its owner let go of it).

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "support/LogCapture.h"
#include "support/ThreadCensus.h"
#include "utils/ThreadReaper.h"
#include "utils/WorkerThread.h"

namespace {

using namespace std::chrono_literals;

struct ThrowCase {
    const char *name;
    void (*body)();
    const char *reason;
};

const ThrowCase kThrowCases[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, "out of memory"},
    {"runtime_error", [] { throw std::runtime_error("decoder exploded"); }, "decoder exploded"},
    {"non-standard", [] { throw 42; }, "unknown exception"},
};

TEST(WorkerThread, AThrowingBodyBecomesTheJobsFailureAndOneLogLine) {
    for (const ThrowCase &c : kThrowCases) {
        jx::test::LogCapture log;
        std::mutex m;
        std::string reported;
        {
            jx::WorkerThread worker("FailingJob", [&](std::stop_token) { c.body(); },
                                    [&](const std::string &reason) {
                                        std::lock_guard lock(m);
                                        reported = reason;
                                    });
            worker.join();
            EXPECT_TRUE(worker.finished()) << c.name;
        }
        EXPECT_EQ(reported, c.reason) << c.name;
        EXPECT_EQ(log.count("worker 'FailingJob': job failed"), 1) << c.name;
        EXPECT_TRUE(log.contains(std::string("job failed: ") + c.reason, spdlog::level::err)) << c.name;
    }
}

TEST(WorkerThread, GuardedCallAnswersWithTheFallbackWhenTheJobThrows) {
    for (const ThrowCase &c : kThrowCases) {
        jx::test::LogCapture log;
        EXPECT_EQ(jx::guardedCall("pool job", [&] { c.body(); return 7; }, -1), -1) << c.name;
        EXPECT_EQ(log.count("worker 'pool job': job failed"), 1) << c.name;
    }
    EXPECT_EQ(jx::guardedCall("pool job", [] { return 7; }, -1), 7);
    EXPECT_FALSE(jx::runGuarded("plain", [] {}));
}

TEST(WorkerThread, DestructorStopsAndJoinsAndTheThreadCarriesItsName) {
    std::atomic<bool> sawStop{false};
    std::mutex m;
    std::condition_variable cv;
    bool running = false;
    std::vector<std::string> whileRunning;
    {
        jx::WorkerThread worker("NamedWorker", [&](std::stop_token stop) {
            {
                std::lock_guard lock(m);
                running = true;
            }
            cv.notify_all();
            std::mutex wm;
            std::condition_variable_any wake;
            std::unique_lock lock(wm);
            wake.wait(lock, stop, [] { return false; });
            sawStop = stop.stop_requested();
        });
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return running; }));
        whileRunning = jx::test::liveThreadNames();
    }
    EXPECT_TRUE(sawStop.load());
    EXPECT_NE(std::find(whileRunning.begin(), whileRunning.end(), "NamedWorker"), whileRunning.end());
}

TEST(ThreadReaper, JoinsTheThreadsItWasHandedAndThoseReleasedOnTheirOwnThread) {
    const auto before = jx::test::liveThreadNames();
    // A job its owner cannot wait for: the reaper raises its stop and joins it.
    jx::WorkerThread slow("SlowJob", [](std::stop_token stop) {
        std::mutex wm;
        std::condition_variable_any wake;
        std::unique_lock lock(wm);
        wake.wait(lock, stop, [] { return false; });
    });
    jx::ThreadReaper::instance().adopt(std::move(slow));
    EXPECT_FALSE(slow.joinable());

    // An owner whose last reference goes on its own worker: the thread cannot
    // join itself, so it goes to the reaper instead of ending the process.
    struct Owner {
        jx::WorkerThread thread;
    };
    auto owner = std::make_shared<Owner>();
    std::atomic<bool> released{false};
    std::weak_ptr<Owner> weak = owner;
    owner->thread = jx::WorkerThread("SelfReleasing", [keep = std::make_shared<std::shared_ptr<Owner>>(owner),
                                                       &released](std::stop_token) mutable {
        keep->reset(); // may be the last reference: ~Owner runs here
        released = true;
        released.notify_all();
    });
    owner.reset();
    released.wait(false);
    jx::ThreadReaper::instance().joinAll();
    EXPECT_EQ(jx::ThreadReaper::instance().pending(), 0u);
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(weak.expired());
    const auto extra = jx::test::threadsAddedSince(before);
    EXPECT_TRUE(extra.empty()) << "left running: " << (extra.empty() ? "" : extra.front());
}

} // namespace
