// The background denoise job: progress steps, the cache file and the AAC
// sidecar, the sidecar fast path, failures, and a job destroyed mid-run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <cstdio>
#include <filesystem>

#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/denoise/AudioDenoiseJob.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx::core::audio::denoise {
namespace {

namespace fs = std::filesystem;

struct JobRun {
    std::vector<int> progress;
    std::vector<bool> finished;
    int started = 0;
};

// Starts the job and pumps the event loop until its finished signal arrives.
JobRun runJob(AudioDenoiseJob &job, int timeoutMs = 60000) {
    JobRun run;
    QObject::connect(&job, &AudioDenoiseJob::started, [&](const QString &) { ++run.started; });
    QObject::connect(&job, &AudioDenoiseJob::progress, [&](const QString &, int p) { run.progress.push_back(p); });
    QObject::connect(&job, &AudioDenoiseJob::finished, [&](const QString &, bool ok) { run.finished.push_back(ok); });
    job.start();
    QElapsedTimer timer;
    timer.start();
    while (run.finished.empty() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return run;
}

std::string probe(const fs::path &file) {
    const std::string cmd = "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                            file.string() + "'";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST(AudioDenoiseJob, TenSecondsReportProgressFillTheCacheAndWriteTheSidecar) {
    test::TempDir dir;
    const fs::path source = dir / "voice.wav";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=10", "-f",
                                 "lavfi", "-i", "anoisesrc=a=0.05:r=48000:d=10", "-filter_complex",
                                 "amix=inputs=2,aformat=channel_layouts=stereo", "-c:a", "pcm_s16le",
                                 source.string()}));
    auto cache = std::make_shared<AudioDenoiseCache>(dir / "cache");
    const fs::path sidecar = dir / "project/Denoise/voice_highPassOff_denoised.m4a";

    std::vector<int> expected;
    for (int p = 2; p <= 98; p += 2) expected.push_back(p);
    expected.push_back(99);
    expected.push_back(100);
    {
        AudioDenoiseJob job(source, 1, cache, sidecar);
        const JobRun run = runJob(job);
        EXPECT_EQ(run.started, 1);
        EXPECT_EQ(run.progress, expected);
        ASSERT_EQ(run.finished, std::vector<bool>{true});
    }
    const fs::path cacheFile = cache->cachePathFor(source.string(), 1);
    ASSERT_TRUE(fs::exists(cacheFile));
    // Every frame, delayed but never dropped, plus the silent chunk that comes with the end of the stream.
    EXPECT_EQ(fs::file_size(cacheFile), (48000u * 10 + 9600u) * 4);
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_FALSE(fs::exists(sidecar.string() + ".partial"));
    EXPECT_EQ(probe(sidecar), "aac,48000,2\n");

    // Without the cache file, the next run refills it from the sidecar and skips the suppressor.
    fs::remove(cacheFile);
    const auto sidecarTime = fs::last_write_time(sidecar);
    test::LogCapture log;
    AudioDenoiseJob again(source, 1, cache, sidecar);
    const JobRun second = runJob(again);
    EXPECT_EQ(second.progress, std::vector<int>{100});
    EXPECT_EQ(second.finished, std::vector<bool>{true});
    EXPECT_TRUE(log.contains("sidecar fast-path done"));
    EXPECT_TRUE(fs::exists(cacheFile));
    EXPECT_GE(fs::file_size(cacheFile), 48000u * 10 * 4);
    EXPECT_EQ(fs::last_write_time(sidecar), sidecarTime);
}

TEST(AudioDenoiseJob, FailuresEndWithOneFalseAndNoCacheFile) {
    test::TempDir dir;
    auto cache = std::make_shared<AudioDenoiseCache>(dir / "cache");
    {
        // No cache: finished false at once, as often as start is called.
        AudioDenoiseJob job(dir / "x.wav", 1, nullptr, {});
        int finishedFalse = 0;
        QObject::connect(&job, &AudioDenoiseJob::finished, [&](const QString &, bool ok) { finishedFalse += !ok; });
        job.start();
        job.start();
        EXPECT_EQ(finishedFalse, 2);
    }
    test::VideoFixtureOptions videoOnly;
    videoOnly.withAudio = false;
    videoOnly.seconds = 1.0;
    const fs::path silentVideo = test::makeVideoFixture("denoise_video_only.mp4", videoOnly);
    const fs::path missing = dir / "missing.wav";
    for (const fs::path &source : {silentVideo, missing}) {
        AudioDenoiseJob job(source, 1, cache, dir / "Denoise/x.m4a");
        const JobRun run = runJob(job);
        EXPECT_EQ(run.finished, std::vector<bool>{false}) << source;
        EXPECT_TRUE(run.progress.empty());
    }
    EXPECT_TRUE(!fs::exists(dir / "cache") || fs::is_empty(dir / "cache"));
}

TEST(AudioDenoiseJob, ADestroyedJobGetsNothingAndTheCacheOutlivesTheWorker) {
    test::TempDir dir;
    const fs::path source = test::makeAudioFixture("denoise_destroyed.wav", 30.0);
    auto cache = std::make_shared<AudioDenoiseCache>(dir / "cache");
    std::weak_ptr<AudioDenoiseCache> watch = cache;
    int delivered = 0;
    {
        AudioDenoiseJob job(source, 1, cache, {});
        QObject::connect(&job, &AudioDenoiseJob::progress, [&] { ++delivered; });
        QObject::connect(&job, &AudioDenoiseJob::finished, [&] { ++delivered; });
        cache.reset();  // the job and its worker keep the cache alive
        job.start();
    }
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(watch.expired()) << "released once the worker is done";
    EXPECT_TRUE(fs::is_empty(dir / "cache")) << "a cancelled run leaves no partial file";
}

} // namespace
} // namespace jx::core::audio::denoise
