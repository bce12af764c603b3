#pragma once
// A project folder with one generated clip on the main track, for the tests
// that export through the session, and ffprobe's answer on a written file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "support/MediaFixtures.h"

namespace jx::test {

// The project folder (empty when it could not be made) under parent: a
// canvas of canvasW x canvasH and a generated 320 x 240 clip with sound,
// clipUs long on the main track.
inline std::filesystem::path makeOneClipProject(const std::filesystem::path &parent, int canvasW, int canvasH,
                                                int64_t clipUs) {
    const std::filesystem::path clip =
        makeVideoFixture("export_project_clip.mp4", {.seconds = 2.0, .width = 320, .height = 240});
    if (clip.empty()) return {};
    Project project;
    if (!project.create(parent, "Export", canvasW, canvasH)) return {};
    VideoSlice slice = makeSlice("clip", 0, clipUs);
    slice.mediaInfo.imagePath = clip.string();
    slice.mediaInfo.imageWidth = 320;
    slice.mediaInfo.imageHeight = 240;
    slice.mediaInfo.fps = 30.0;
    slice.mediaInfo.durationUs = 2'000'000;
    slice.mediaInfo.hasAudio = true;
    project.addVideoSlice(slice);
    if (!project.save(false)) return {};
    return project.projectDir();
}

inline std::string ffprobeText(const std::string &args, const std::filesystem::path &path) {
    const std::string cmd = "ffprobe -v error " + args + " '" + path.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[256];
    while (pipe && fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

} // namespace jx::test
