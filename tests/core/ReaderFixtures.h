#pragma once
// Media made with the ffmpeg tool for the reader and cache tests, cached per
// test process by name.

#include <filesystem>
#include <string>
#include <vector>

#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx::test {

// Runs ffmpeg with args, writing name in the fixture folder (args end with the output).
inline std::string customFixture(const std::string &name, std::vector<std::string> args) {
    const auto dir = privateHome() / "fixtures";
    std::filesystem::create_directories(dir);
    const auto out = dir / name;
    if (std::filesystem::exists(out)) return out.string();
    args.push_back(out.string());
    if (!runFfmpeg(args)) return {};
    return out.string();
}

// Small H.264 video with a keyframe every gop frames (and an AAC tone when audio).
inline std::string gopClip(const std::string &name, double seconds, int gop, int fps = 30, bool audio = false,
                           const std::string &size = "160x120") {
    std::vector<std::string> a = {"-f", "lavfi", "-i",
                                  "testsrc2=size=" + size + ":rate=" + std::to_string(fps) +
                                      ":duration=" + std::to_string(seconds)};
    if (audio) a.insert(a.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" +
                                                            std::to_string(seconds)});
    // Made in and tagged with the reader's own convention (BT.709 limited), so
    // its pictures pass through unconverted and compare byte for byte with
    // ffmpeg's decode.
    a.insert(a.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709", "-color_range",
                       "tv", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g",
                       std::to_string(gop), "-keyint_min", std::to_string(gop), "-sc_threshold", "0"});
    if (audio) a.insert(a.end(), {"-c:a", "aac", "-ac", "2"});
    return customFixture(name, a);
}

// The raw planar 4:2:0 picture ffmpeg decodes at exactly timeSec (accurate seek).
inline std::string referenceYuv(const std::string &path, double timeSec, const std::string &name) {
    const auto out = privateHome() / "fixtures" / name;
    if (!std::filesystem::exists(out)) {
        if (!runFfmpeg({"-ss", std::to_string(timeSec), "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                        "yuv420p", out.string()}))
            return {};
    }
    return readFile(out);
}

} // namespace jx::test
