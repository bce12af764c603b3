#include "support/MediaFixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/TestEnvironment.h"

namespace jx::test {
namespace {

std::filesystem::path fixtureDir() {
    const auto dir = privateHome() / "fixtures";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

bool runFfmpeg(const std::vector<std::string> &args) {
    std::vector<std::string> full = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path makeVideoFixture(const std::string &name, const VideoFixtureOptions &o) {
    const auto out = fixtureDir() / name;
    if (std::filesystem::exists(out)) return out;
    const std::string dur = std::to_string(o.seconds);
    std::vector<std::string> args = {
        "-f", "lavfi", "-i",
        "testsrc2=size=" + std::to_string(o.width) + "x" + std::to_string(o.height) + ":rate=" + std::to_string(o.fps) +
            ":duration=" + dur};
    if (o.withAudio) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + dur});
    }
    args.insert(args.end(), {"-c:v", o.videoCodec, "-pix_fmt", "yuv420p"});
    if (o.videoCodec == "libx264") args.insert(args.end(), {"-preset", "ultrafast", "-g", std::to_string(o.fps)});
    if (o.withAudio) args.insert(args.end(), {"-c:a", "aac", "-ac", "2"});
    args.push_back(out.string());
    if (!runFfmpeg(args)) return {};
    return out;
}

std::filesystem::path makeSolidVideoFixture(const std::string &name, const std::string &colour) {
    const auto out = fixtureDir() / name;
    if (std::filesystem::exists(out)) return out;
    if (!runFfmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":s=320x240:r=30:d=1", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", out.string()}))
        return {};
    return out;
}

std::filesystem::path makeAudioFixture(const std::string &name, double seconds, int sampleRate, int channels) {
    const auto out = fixtureDir() / name;
    if (std::filesystem::exists(out)) return out;
    if (!runFfmpeg({"-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=" + std::to_string(sampleRate) + ":duration=" + std::to_string(seconds),
                    "-ac", std::to_string(channels), out.string()}))
        return {};
    return out;
}

std::filesystem::path makeImageFixture(const std::string &name, int width, int height) {
    const auto out = fixtureDir() / name;
    if (std::filesystem::exists(out)) return out;
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height),
                    "-frames:v", "1", out.string()}))
        return {};
    return out;
}

} // namespace jx::test
