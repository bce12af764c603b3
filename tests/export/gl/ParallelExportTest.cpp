// The parallel export against the single path on the same timeline: the
// workers' frames, encoded in order by one sink, decode to the same pictures.

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "export/ExportConfigWork.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 320, kH = 180, kFrames = 150;

std::string run(const std::string &cmd) {
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((cmd + " 2>&1").c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    return out;
}

// Runs an export the way the runner does: prepared here, run on another thread.
int exportOnWorkerThread(const jx::ExportConfig &config, bool parallel) {
    const QByteArray saved = qgetenv("JX_EXPORT_PARALLEL");
    if (parallel)
        qputenv("JX_EXPORT_PARALLEL", "1");
    else
        qunsetenv("JX_EXPORT_PARALLEL");
    std::unique_ptr<jx::ExportWork> work = jx::makeExportWork(config);
    int rc = -1;
    std::thread worker([&] { rc = work->run({}); });
    worker.join();
    work.reset();
    if (saved.isNull())
        qunsetenv("JX_EXPORT_PARALLEL");
    else
        qputenv("JX_EXPORT_PARALLEL", saved);
    return rc;
}

} // namespace

TEST(ParallelExport, EqualsTheSinglePathOnMoreThan120Frames) {
    jx::test::TempDir dir;
    const fs::path clip =
        jx::test::makeVideoFixture("parallel_clip.mp4", {.seconds = 6.0, .width = kW, .height = kH, .fps = 30});
    jx::ExportConfig c;
    c.width = kW;
    c.height = kH;
    c.fps = 30;
    c.videoBitRate = 20000000; // near-lossless, so two encodes compare by their pictures
    c.shaderDir = JX_SHADER_SOURCE_DIR;
    c.encoderChain = {"libx264"};
    jx::ExportSegment s;
    s.kind = jx::kLayerKindVideo;
    s.sourcePath = clip.string();
    s.sliceUuid = "a";
    s.endUs = int64_t(kFrames) * 1000000 / 30;
    s.sourceEndUs = s.endUs;
    s.scaleMode = 1000;
    c.segments = {s};

    const fs::path single = dir / "single.mp4";
    const fs::path parallel = dir / "parallel.mp4";
    c.outputPath = single.string();
    ASSERT_EQ(exportOnWorkerThread(c, false), 0);
    c.outputPath = parallel.string();
    jx::test::LogCapture log;
    ASSERT_EQ(exportOnWorkerThread(c, true), 0);
    EXPECT_TRUE(log.contains("ParallelExportCoordinator: N=2 workers, 150 frames")) << "the parallel path ran";

    const std::string count = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '";
    EXPECT_EQ(run(count + single.string() + "'"), "150\n");
    EXPECT_EQ(run(count + parallel.string() + "'"), "150\n");
    const std::string samples = "ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 '";
    EXPECT_EQ(run(samples + single.string() + "'"), run(samples + parallel.string() + "'"));

    const std::string psnr = run("ffmpeg -v info -i '" + single.string() + "' -i '" + parallel.string() +
                                 "' -lavfi '[0:v][1:v]psnr' -f null -");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(psnr, m, std::regex("average:(inf|[0-9.]+)"))) << psnr;
    const double average = m[1] == "inf" ? 1000.0 : std::stod(m[1]);
    EXPECT_GE(average, 45.0) << psnr;
    RecordProperty("psnr_average_db", std::to_string(average));
}
