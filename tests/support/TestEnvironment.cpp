#include "support/TestEnvironment.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace jx::test {
namespace {

std::filesystem::path g_home;

void setDefault(const char *name, const char *value) { setenv(name, value, 0); }

} // namespace

void preparePrivateEnvironment() {
    if (!g_home.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "jxtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the private test home");
    g_home = pattern;
    const auto make = [](const std::filesystem::path &p) {
        std::filesystem::create_directories(p);
        ::chmod(p.c_str(), 0700);
        return p.string();
    };
    setenv("HOME", make(g_home / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", make(g_home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", make(g_home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", make(g_home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", make(g_home / "runtime").c_str(), 1);
    setenv("TMPDIR", make(g_home / "tmp").c_str(), 1);
    setDefault("SDL_AUDIODRIVER", "dummy");
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::atexit([] {
        if (!std::getenv("JX_TEST_KEEP_HOME")) {
            std::error_code ec;
            std::filesystem::remove_all(g_home, ec);
        }
    });
}

std::filesystem::path privateHome() { return g_home; }

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = g_home / "tmp" / ("t" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path &path, const std::string &content) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::filesystem::path testDataDir() { return JX_TEST_DATA_DIR; }

namespace {
std::map<std::string, ChildMain> &childMains() {
    static std::map<std::string, ChildMain> mains;
    return mains;
}
} // namespace

bool registerChildMain(const char *name, ChildMain main) {
    childMains()[name] = main;
    return true;
}

int runRequestedChildMain() {
    const char *name = std::getenv("JX_TEST_CHILD");
    if (!name)
        return -1;
    const auto it = childMains().find(name);
    if (it == childMains().end()) {
        std::fprintf(stderr, "no child main named '%s' in this test binary\n", name);
        return 127;
    }
    return it->second();
}

} // namespace jx::test
