#pragma once
// Media fixtures made at test time with the ffmpeg command-line tool from its
// synthetic lavfi sources, cached per test process in the private home.

#include <filesystem>
#include <string>
#include <vector>

namespace jx::test {

struct VideoFixtureOptions {
    double seconds = 2.0;
    int width = 320;
    int height = 240;
    int fps = 30;
    bool withAudio = true;
    std::string videoCodec = "libx264";
    std::string container = "mp4";
};

// Runs ffmpeg with the given arguments (after "-y -loglevel error"); true on exit code 0.
bool runFfmpeg(const std::vector<std::string> &args);

// A video file with a moving test pattern (and a sine tone when withAudio).
std::filesystem::path makeVideoFixture(const std::string &name, const VideoFixtureOptions &options = {});

// One second of a flat colour (an ffmpeg colour name or 0xRRGGBB), 320 x 240, no sound.
std::filesystem::path makeSolidVideoFixture(const std::string &name, const std::string &colour);

// A sine tone of the given length as an audio file (format from the extension of name).
std::filesystem::path makeAudioFixture(const std::string &name, double seconds = 2.0, int sampleRate = 48000,
                                       int channels = 2);

// A still image (format from the extension of name).
std::filesystem::path makeImageFixture(const std::string &name, int width = 640, int height = 480);

} // namespace jx::test
