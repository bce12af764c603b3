#pragma once
// Every test process runs in a private home: HOME, the XDG data, config, cache
// and runtime folders and TMPDIR point into one fresh temporary folder, so no
// test reads or writes the real user folders.

#include <filesystem>
#include <string>

namespace jx::test {

// Called by the test main before any Qt object exists.
void preparePrivateEnvironment();

// The private home of this process.
std::filesystem::path privateHome();

// A fresh empty folder inside the private home, removed when it goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Whole-file helpers for fixtures.
std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::string &content);

// Folder of checked-in test data (tests/data).
std::filesystem::path testDataDir();

// Helper processes (a program that must crash, say) live in the test binary
// without being test cases: a test file registers a child main under a name
// (from a static initialiser), and a test re-executes its own binary with
// JX_TEST_CHILD=<name> in the environment, which runs that main instead of
// the tests.
using ChildMain = int (*)();
bool registerChildMain(const char *name, ChildMain main);
// The exit code of the child main named by JX_TEST_CHILD, or -1 when the
// process is not such a child. Called by the test main first of all.
int runRequestedChildMain();

} // namespace jx::test
