// Waveform series: block boundaries, levels, the generator on sine fixtures,
// the cache with its dumps, and the worker thread.

#include <gtest/gtest.h>

#include <stdexcept>

#include <QScopeGuard>

#include <QCryptographicHash>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/PictogramGenerator.h"
#include "core/fakes/WaitFor.h"
#include "core/thumbs/PictogramWorker.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

// A sine tone at a known amplitude, with an optional silent lead-in.
std::string sineFixture(const std::string &name, double seconds, int rate, int channels, double volume,
                        double delaySec = 0) {
    const auto out = test::privateHome() / "fixtures" / name;
    std::filesystem::create_directories(out.parent_path());
    if (std::filesystem::exists(out)) return out.string();
    std::string expr = std::to_string(volume) + "*sin(2*PI*441*t)";
    if (channels == 2) expr += "|" + expr;
    std::string filter = "aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
    if (delaySec > 0) filter += ",adelay=" + std::to_string(int(delaySec * 1000)) + ":all=1";
    if (!test::runFfmpeg({"-f", "lavfi", "-i", filter, "-c:a", "pcm_s16le", out.string()}))
        return {};
    return out.string();
}

TEST(PictogramBlocks, ValuesFollowExactSampleBoundaries) {
    struct Case {
        int rate, channels;
        int64_t frames;
        std::size_t values;
    };
    // One minute at 44.1 kHz gives exactly 480 values a second (28,800), not
    // more, so the picture does not drift against time.
    const Case cases[] = {{44100, 2, 44100 * 60, 28800}, {8000, 1, 8000, 480},   {48000, 2, 48000, 480},
                          {44100, 1, 100, 2},            {22050, 1, 46, 2},      {48000, 2, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.frames));
        std::vector<int16_t> samples(std::size_t(c.frames * c.channels), 1);
        std::vector<int64_t> peaks;
        appendBlockPeaks(samples.data(), c.frames, c.channels, c.rate, &peaks);
        EXPECT_EQ(peaks.size(), c.values);
    }
    // Value k holds exactly the frames floor(k*rate/480) .. floor((k+1)*rate/480)-1.
    std::vector<int16_t> ramp(44100);
    for (int i = 0; i < 44100; ++i) ramp[std::size_t(i)] = int16_t(i % 30000);
    std::vector<int64_t> peaks;
    appendBlockPeaks(ramp.data(), 44100, 1, 44100, &peaks);
    EXPECT_EQ(peaks[0], 90);    // frames 0..90
    EXPECT_EQ(peaks[1], 182);   // frames 91..182 (91.875 per value)
    EXPECT_EQ(peaks[7], 734);   // 8 * 91.875 = 735 exactly: frame 735 belongs to value 8
    EXPECT_EQ(peaks[8], 825);   // frames 735..825
    std::vector<int16_t> loud = {-32768, 5, 7, -3};
    peaks.clear();
    appendBlockPeaks(loud.data(), 2, 2, 960, &peaks);
    EXPECT_EQ(peaks, (std::vector<int64_t>{32768}));
}

TEST(PictogramLevels, NormaliseToThePercentileWithSmoothing) {
    EXPECT_TRUE(normalizeLevels({}).empty());
    EXPECT_EQ(normalizeLevels({0, 0, 0}), std::vector<float>(3, 0.0f));
    EXPECT_EQ(normalizeLevels({500, 500, 500}), std::vector<float>(3, 1.0f));
    EXPECT_EQ(normalizeLevels({7}), std::vector<float>{1.0f});
    // 20 quiet blocks and one loud one: the 95th percentile is the quiet level,
    // so quiet blocks reach 1 and the loud one is clamped to 1 as well.
    std::vector<int64_t> p(20, 1000);
    p.push_back(30000);
    EXPECT_DOUBLE_EQ(peakPercentile(p, 0.95), 1000.0);
    for (float v : normalizeLevels(p)) EXPECT_FLOAT_EQ(v, 1.0f);
    // Half-level blocks: 0.5^0.65, smoothed with their neighbours.
    const auto l = normalizeLevels({100, 50, 100, 100});
    const double half = std::pow(0.5, 0.65);
    EXPECT_NEAR(l[0], 0.14 * 1 + 0.72 * 1 + 0.14 * half, 1e-6);
    EXPECT_NEAR(l[1], 0.28 + 0.72 * half, 1e-6);
}

TEST(PictogramWindow, CutsTheSeriesByTime) {
    const std::vector<float> s(960, 0.5f);
    struct Case {
        int64_t startUs, durUs;
        std::ptrdiff_t first;
        std::size_t count;
    };
    const Case cases[] = {{1000000, 500000, 480, 240}, {2000000, 500000, -1, 0}, {1000, 1000000, 0, 480},
                          {1500000, 5000000, 720, 240}, {-1, 1000000, -1, 0},    {0, 0, -1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.startUs);
        const auto [ptr, n] = pictogramWindow(s, c.startUs, c.durUs);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(ptr ? ptr - s.data() : -1, c.first);
    }
    EXPECT_EQ(pictogramWindow({}, 0, 1000000).second, 0u);
}

TEST(PictogramGenerator, SineGivesItsAmplitudeAtExactlyTheRate) {
    struct Case {
        int rate, channels;
        double seconds;
    };
    const Case cases[] = {{48000, 2, 2.0}, {44100, 1, 3.0}, {8000, 1, 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = sineFixture("sine_" + std::to_string(c.rate) + ".wav", c.seconds, c.rate,
                                             c.channels, 0.5);
        ASSERT_FALSE(path.empty());
        const auto r = PictogramGenerator().generate(path);
        ASSERT_EQ(r.status, PictogramGenerator::Ok);
        EXPECT_EQ(r.levels.size(), std::size_t(std::lround(c.seconds * 480)));
        EXPECT_EQ(r.rawPeaks.size(), r.levels.size());
        EXPECT_EQ(r.durationUs, int64_t(c.seconds * 1000000));
        // A 441 Hz sine at half scale peaks at about 0.5 in every block of ~2 ms.
        for (std::size_t i = 0; i < r.rawPeaks.size(); i += 37) EXPECT_NEAR(r.rawPeaks[i], 0.5, 0.03) << i;
        for (std::size_t i = 1; i + 1 < r.levels.size(); i += 37) EXPECT_GT(r.levels[i], 0.9f) << i;
    }
}

TEST(PictogramGenerator, LeadingSilenceKeepsTheToneAtItsTime) {
    const std::string path = sineFixture("sine_delayed.wav", 1.0, 48000, 1, 0.5, 2.0);
    ASSERT_FALSE(path.empty());
    const auto r = PictogramGenerator().generate(path);
    ASSERT_EQ(r.status, PictogramGenerator::Ok);
    ASSERT_EQ(r.rawPeaks.size(), 1440u);
    EXPECT_EQ(r.rawPeaks[100], 0.0f);
    EXPECT_EQ(r.rawPeaks[958], 0.0f);
    EXPECT_NEAR(r.rawPeaks[970], 0.5, 0.03);
}

TEST(PictogramGenerator, FailuresReportTheirStage) {
    test::TempDir dir;
    test::VideoFixtureOptions o;
    o.withAudio = false;
    o.seconds = 1;
    const auto videoOnly = test::makeVideoFixture("pict_video_only.mp4", o);
    struct Case {
        std::string path;
        int32_t status;
    };
    const Case cases[] = {{"", PictogramGenerator::OpenFailed},
                          {(dir / "missing.wav").string(), PictogramGenerator::OpenFailed},
                          {videoOnly.string(), PictogramGenerator::NoAudioStream}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = PictogramGenerator().generate(c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.levels.empty());
    }
    const std::string path = sineFixture("sine_cancel.wav", 3.0, 48000, 1, 0.5);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(PictogramGenerator().generate(path, &cancel).status, PictogramGenerator::Cancelled);
}

TEST(PictogramCache, DumpsAreNamedByPathHashAndHoldBareFloats) {
    test::TempDir dir;
    PictogramCache cache(PictogramCache::kDefaultSoftLimitBytes, (dir / "jx" / "pictogram").string());
    const std::string src = "/media/Ünïcode clip.mp4";
    const std::string md5 =
        QCryptographicHash::hash(QByteArray::fromStdString(src), QCryptographicHash::Md5).toHex().toStdString();
    EXPECT_EQ(PictogramCache::dumpFileName(src), md5 + "_480");
    cache.storeLevels(src, std::vector<float>(1000, 0.25f));
    cache.store(src, std::vector<float>(1000, 0.5f));
    const auto levelDump = dir / "jx" / "pictogram" / (md5 + "_480");
    EXPECT_EQ(std::filesystem::file_size(levelDump), 4000u);
    EXPECT_EQ(std::filesystem::file_size(levelDump.string() + "_raw"), 4000u);
    for (const auto &e : std::filesystem::directory_iterator(levelDump.parent_path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

    // A fresh cache (a restart) finds both series on disk.
    PictogramCache restarted(PictogramCache::kDefaultSoftLimitBytes, (dir / "jx" / "pictogram").string());
    EXPECT_FALSE(restarted.lookup(src).present);
    const auto levels = restarted.loadLevels(src);
    ASSERT_TRUE(levels.present);
    EXPECT_EQ(levels.values, std::vector<float>(1000, 0.25f));
    EXPECT_TRUE(restarted.lookup(src).present);
    EXPECT_EQ(restarted.get(src).values, std::vector<float>(1000, 0.5f));
}

TEST(PictogramCache, MalformedDumpsReadAsAbsent) {
    test::TempDir dir;
    PictogramCache cache(PictogramCache::kDefaultSoftLimitBytes, dir.path().string());
    struct Case {
        const char *name;
        std::string bytes;
        bool warns;
    };
    const Case cases[] = {{"empty", "", true}, {"six bytes", "abcdef", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = std::string("/src/") + c.name;
        test::writeFile(cache.dumpPathFor(src), c.bytes);
        test::LogCapture log;
        EXPECT_FALSE(cache.loadLevels(src).present);
        EXPECT_EQ(log.contains("malformed dump"), c.warns);
    }
    test::LogCapture log;
    EXPECT_FALSE(cache.loadLevels("/src/never").present);
    EXPECT_FALSE(log.contains("PictogramCache"));
}

TEST(PictogramCache, SoftLimitEvictsLeastRecentButNeverTheNewEntry) {
    test::TempDir dir;
    PictogramCache cache(4000, dir.path().string());
    cache.storeLevels("a", std::vector<float>(1000, 0.1f));
    cache.storeLevels("b", std::vector<float>(1000, 0.2f));
    EXPECT_FALSE(cache.lookup("a").present);
    EXPECT_TRUE(cache.lookup("b").present);
    EXPECT_TRUE(cache.loadLevels("a").present);  // back from disk, evicting b
    EXPECT_FALSE(cache.lookup("b").present);

    // A series larger than the limit stays in memory once stored; otherwise a
    // reader would miss, request, reload and evict it again without end.
    cache.storeLevels("big", std::vector<float>(2000, 0.3f));
    EXPECT_TRUE(cache.lookup("big").present);
    EXPECT_EQ(cache.totalBytes(), 8000);

    cache.setSoftLimitBytes(-1);
    EXPECT_TRUE(cache.lookup("big").present);
    cache.setSoftLimitBytes(0);
    EXPECT_FALSE(cache.lookup("big").present);
    EXPECT_EQ(cache.totalBytes(), 0);

    // An empty series is remembered (present, empty) but never written.
    cache.storeLevels("silent", {});
    const auto silent = cache.lookup("silent");
    EXPECT_TRUE(silent.present);
    EXPECT_TRUE(silent.values.empty());
    EXPECT_FALSE(std::filesystem::exists(cache.dumpPathFor("silent")));
}

TEST(PictogramCache, InvalidateAndRekey) {
    test::TempDir dir;
    PictogramCache cache(PictogramCache::kDefaultSoftLimitBytes, dir.path().string());
    cache.storeLevels("a", std::vector<float>(10, 0.5f));
    cache.store("a", std::vector<float>(10, 0.7f));
    cache.rekey("a", "a");
    cache.rekey("a", "b");
    EXPECT_TRUE(cache.lookup("b").present);
    EXPECT_TRUE(std::filesystem::exists(cache.dumpPathFor("b")));
    EXPECT_TRUE(cache.lookup("a").present);

    EXPECT_TRUE(cache.invalidate("a"));
    EXPECT_FALSE(cache.lookup("a").present);
    EXPECT_FALSE(std::filesystem::exists(cache.dumpPathFor("a")));
    EXPECT_TRUE(cache.get("a").present);  // raw series untouched

    PictogramCache other(PictogramCache::kDefaultSoftLimitBytes, dir.path().string());
    EXPECT_FALSE(other.invalidate("b"));  // not in memory: false, but its dump goes
    EXPECT_FALSE(std::filesystem::exists(cache.dumpPathFor("b")));
    other.rekey("gone", "c");  // on disk only (or nowhere): nothing
    EXPECT_FALSE(other.lookup("c").present);
}

// Waits until the ready callback has seen n paths.
struct ReadyLog {
    std::mutex m;
    std::vector<std::string> paths;
    void add(const QString &p) {
        std::lock_guard l(m);
        paths.push_back(p.toStdString());
    }
    bool waitFor(std::size_t n, int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard l(m);
                if (paths.size() >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<std::string> snapshot() {
        std::lock_guard l(m);
        return paths;
    }
};

TEST(PictogramWorker, GeneratesStoresAndLoadsDumpsWithoutRewritingThem) {
    test::TempDir dir;
    const std::string sine = sineFixture("sine_worker.wav", 1.0, 48000, 2, 0.5);
    PictogramCache cache(PictogramCache::kDefaultSoftLimitBytes, dir.path().string());
    std::atomic<int> generated{0};
    auto makeWorker = [&](PictogramCache &c, ReadyLog &ready) {
        auto w = std::make_unique<PictogramWorker>(&c);
        w->setGenerator([&c, &generated](const std::string &path, const std::atomic<bool> &cancel) {
            ++generated;
            auto r = PictogramGenerator().generate(path, &cancel);
            if (r.status != PictogramGenerator::Ok) return Pictogram::absent();
            c.store(path, r.rawPeaks);
            return Pictogram::of(r.levels);
        });
        w->setOnReady([&ready](const QString &p) { ready.add(p); });
        return w;
    };
    ReadyLog ready;
    auto worker = makeWorker(cache, ready);
    worker->start();
    worker->request(sine);
    worker->request(sine);  // queued once
    ASSERT_TRUE(ready.waitFor(1));
    EXPECT_EQ(generated.load(), 1);
    EXPECT_EQ(cache.lookup(sine).values.size(), 480u);
    const auto dump = cache.dumpPathFor(sine);
    EXPECT_EQ(std::filesystem::file_size(dump), 480u * 4);
    worker->request(sine);  // known: nothing queued
    worker->stop();

    // After a restart the dump is loaded, not decoded, and not written back.
    // Stamp the dump an hour back: any rewrite would move it to now.
    std::filesystem::last_write_time(dump, std::filesystem::last_write_time(dump) - std::chrono::hours(1));
    const auto stamp = std::filesystem::last_write_time(dump);
    PictogramCache restarted(PictogramCache::kDefaultSoftLimitBytes, dir.path().string());
    ReadyLog ready2;
    auto worker2 = makeWorker(restarted, ready2);
    worker2->start();
    worker2->request(sine);
    ASSERT_TRUE(ready2.waitFor(1));
    EXPECT_EQ(generated.load(), 1);
    EXPECT_TRUE(restarted.lookup(sine).present);
    EXPECT_EQ(std::filesystem::last_write_time(dump), stamp);
}

TEST(PictogramWorker, FailedGenerationIsRememberedAndRetryable) {
    // A generator that answers "absent" and one that throws (a failing
    // decoder) fail the path alike; the worker goes on.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "absent");
        PictogramCache cache(PictogramCache::kDefaultSoftLimitBytes, "");
        PictogramWorker worker(&cache);
        std::atomic<int> calls{0};
        std::atomic<bool> fail{true};
        worker.setGenerator([&](const std::string &, const std::atomic<bool> &) {
            ++calls;
            if (fail && throws) throw std::runtime_error("decoder failed");
            return fail ? Pictogram::absent() : Pictogram::of({0.5f});
        });
        ReadyLog ready;
        worker.setOnReady([&](const QString &p) { ready.add(p); });
        worker.start();
        worker.request("x");
        ASSERT_TRUE(ready.waitFor(1));
        EXPECT_TRUE(worker.hasFailed("x"));
        EXPECT_FALSE(cache.lookup("x").present);  // not stored as silence
        worker.request("x");                      // no decode loop on a broken file
        fail = false;
        worker.request("fence");                  // one queue: "x" would come first
        ASSERT_TRUE(ready.waitFor(2));
        EXPECT_EQ(ready.paths.back(), "fence");
        EXPECT_EQ(calls.load(), 2) << "only the fence was generated";
        worker.retry("x");
        ASSERT_TRUE(ready.waitFor(3));
        EXPECT_FALSE(worker.hasFailed("x"));
        EXPECT_EQ(cache.lookup("x").values, std::vector<float>{0.5f});
    }
}

TEST(PictogramWorker, PausedRequestsRunInOrderAndStopCancelsTheGeneration) {
    PictogramCache cache(PictogramCache::kDefaultSoftLimitBytes, "");
    PictogramWorker worker(&cache);
    std::atomic<bool> inGate{false};
    std::atomic<bool> openGate{false};
    std::atomic<bool> inSlow{false};
    worker.setGenerator([&](const std::string &path, const std::atomic<bool> &cancel) {
        if (path == "gate") {
            inGate = true;
            openGate.wait(false);  // opened (and notified) by the test
            return Pictogram::of({0.5f});
        }
        if (path == "slow") {
            inSlow = true;
            // Stands for a whole-file decode that checks its cancel flag.
            while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return Pictogram::absent();
        }
        return Pictogram::of({1.0f});
    });
    ReadyLog ready;
    worker.setOnReady([&](const QString &p) { ready.add(p); });
    worker.start();
    // The worker is held inside the gate's generation while the pause and the
    // requests arrive, so its next look at the queue certainly sees them all.
    worker.request("gate");
    // Whatever happens below, the gate opens before the worker is stopped.
    const auto openAtEnd = qScopeGuard([&] {
        openGate = true;
        openGate.notify_all();
    });
    ASSERT_TRUE(test::waitFor([&] { return inGate.load(); }, 30000));
    worker.setPaused(true);
    worker.request("b");
    worker.request("a");
    worker.request("slow");
    openGate = true;
    openGate.notify_all();
    // The gate's ready callback is the worker's last step before it decides
    // between waiting and taking "b": a worker that ignored the pause would
    // start "b" at once, well inside the span below.
    ASSERT_TRUE(ready.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ready.snapshot(), std::vector<std::string>{"gate"});
    EXPECT_FALSE(inSlow.load());
    worker.setPaused(false);
    ASSERT_TRUE(ready.waitFor(3));
    EXPECT_EQ(ready.snapshot(), (std::vector<std::string>{"gate", "b", "a"}));
    ASSERT_TRUE(test::waitFor([&] { return inSlow.load(); }, 30000));
    worker.stop();  // returns once the generator saw the cancel
    EXPECT_FALSE(worker.hasFailed("slow"));
    EXPECT_EQ(ready.snapshot().size(), 3u);

    // The interrupted path is still queued for the next start.
    worker.setGenerator([](const std::string &, const std::atomic<bool> &) { return Pictogram::of({0.0f}); });
    worker.start();
    ASSERT_TRUE(ready.waitFor(4));
    EXPECT_EQ(ready.snapshot().back(), "slow");
}

} // namespace
} // namespace jx
