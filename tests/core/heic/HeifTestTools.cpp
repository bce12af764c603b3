#include "core/heic/HeifTestWriter.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx::test {

// Runs heif-enc (libheif's encoder tool) on a PNG; "" when the tool is missing or fails.
std::string heifEnc(const std::string &png, const std::string &out, std::vector<std::string> extra) {
    if (std::filesystem::exists(out)) return out;
    std::vector<std::string> args = {"heif-enc", "-q", "95"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {png, "-o", out});
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", 1);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// A solid-colour HEVC tile item taken from a heif-enc file.
heic::HeicCodedItem colourTile(const std::string &colour, int w, int h) {
    const auto dir = privateHome() / "fixtures";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / (colour + ".png")).string();
    if (!std::filesystem::exists(png))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h),
                   "-frames:v", "1", png});
    const std::string file = heifEnc(png, (dir / (colour + ".heic")).string());
    const std::string bytes = readFile(file);
    auto items = heic::parseHeicCodedItems(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return items.empty() ? heic::HeicCodedItem{} : items.front();
}

} // namespace jx::test
