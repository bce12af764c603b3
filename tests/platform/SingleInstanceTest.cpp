#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

namespace {

// A child that holds the named lock until it is told to go (by closing the pipe).
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    explicit LockHolder(const std::string &name, uint64_t window = 0) {
        int ready[2], go[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(go), 0);
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            const bool ok = jx::platform::acquireInstanceLock(name) == jx::platform::InstanceLockResult::Acquired;
            if (ok && window) jx::platform::publishMainWindow(name + "_window", window);
            char c = ok ? '1' : '0';
            (void)!write(ready[1], &c, 1);
            (void)!read(go[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        release = go[1];
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, '1');
        close(ready[0]);
    }
    void stop() {
        if (pid <= 0) return;
        close(release);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockHolder() { stop(); }
};

TEST(SingleInstance, SecondHolderIsRefusedUntilFirstEnds) {
    const std::string name = "TestLock_" + std::to_string(getpid());
    {
        LockHolder first(name);
        EXPECT_EQ(jx::platform::instanceLockHolder(name), first.pid);
        // Another process (forked so that it is not us) is refused while the first lives.
        const pid_t probe = fork();
        if (probe == 0)
            _exit(jx::platform::acquireInstanceLock(name) == jx::platform::InstanceLockResult::HeldElsewhere ? 0 : 1);
        int status = 0;
        waitpid(probe, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The kernel drops the lock when its holder ends, even without a clean exit.
    EXPECT_EQ(jx::platform::instanceLockHolder(name), 0);
}

TEST(SingleInstance, PublishedWindowIsTrustedOnlyWhileItsPublisherHoldsTheLock) {
    const std::string name = "WinLock_" + std::to_string(getpid());
    LockHolder holder(name, 0x3a00007);
    const auto window = jx::platform::readPublishedWindow(name + "_window", name);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(*window, 0x3a00007u);
    holder.stop();
    // The file stays behind, but its pid no longer holds the lock.
    EXPECT_FALSE(jx::platform::readPublishedWindow(name + "_window", name).has_value());
}

TEST(SingleInstance, OwnLockSurvivesHolderQueries) {
    const std::string name = "OwnLock_" + std::to_string(getpid());
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(go[1]);
        char verdict = '0';
        if (jx::platform::acquireInstanceLock(name) != jx::platform::InstanceLockResult::Acquired) verdict = '2';
        // Asking who holds our own lock must not release it.
        else if (jx::platform::instanceLockHolder(name) != getpid()) verdict = '3';
        else if (jx::platform::instanceLockHolder(name) != getpid()) verdict = '4';
        (void)!write(ready[1], &verdict, 1);
        char c = 0;
        (void)!read(go[0], &c, 1); // hold the lock until the parent has looked
        _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char verdict = 0;
    ASSERT_EQ(read(ready[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, '0');
    // The child has queried its own lock twice and still holds it.
    EXPECT_EQ(jx::platform::instanceLockHolder(name), child);
    close(go[1]);
    close(ready[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WaitForProcessExit, EndedAndRunningProcesses) {
    EXPECT_TRUE(jx::platform::waitForProcessExit(0, 10));
    const pid_t quick = fork();
    if (quick == 0) _exit(0);
    EXPECT_TRUE(jx::platform::waitForProcessExit(quick, 2000));
    waitpid(quick, nullptr, 0);
    EXPECT_TRUE(jx::platform::waitForProcessExit(quick, 10)); // reaped: no such process

    const pid_t slow = fork();
    if (slow == 0) {
        for (;;) pause(); // runs until killed below
    }
    EXPECT_FALSE(jx::platform::waitForProcessExit(slow, 100));
    kill(slow, SIGKILL);
    waitpid(slow, nullptr, 0);
}

} // namespace

namespace {

TEST(SingleInstance, RefusesAFolderOthersCanWrite) {
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string shared = saved + "/shared-runtime";
    std::filesystem::create_directories(shared + "/JX");
    ::chmod((shared + "/JX").c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    EXPECT_TRUE(jx::platform::instanceRuntimeDir().empty());
    EXPECT_FALSE(jx::platform::publishMainWindow("Forged", 1));
    EXPECT_FALSE(jx::platform::readPublishedWindow("Forged", "AnyLock").has_value());
    ::chmod((shared + "/JX").c_str(), 0700);
    EXPECT_EQ(jx::platform::instanceRuntimeDir(), shared + "/JX");
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace
