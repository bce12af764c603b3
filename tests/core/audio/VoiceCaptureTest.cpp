// Microphone capture and voice-over takes: the capture device's level,
// silence and stall facts; the capture ring's overwrite detection; a take fed
// by SDL's disk driver that ffprobe reads back; takes without a device.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/audio/AudioCaptureDevice.h"
#include "core/audio/CaptureRing.h"
#include "core/audio/SdlAudioDriver.h"
#include "core/audio/VoiceRecorder.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx::core::audio {
namespace {

namespace fs = std::filesystem;

void pumpUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string probe(const fs::path &file, const std::string &entries) {
    const std::string cmd = "ffprobe -v error -show_entries " + entries + " -of csv=p=0 '" + file.string() + "'";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

std::vector<uint8_t> bufferOf(size_t bytes, int16_t value, int16_t loudest = 0) {
    std::vector<uint8_t> data(bytes, 0);
    auto *s = reinterpret_cast<int16_t *>(data.data());
    for (size_t i = 0; i < bytes / 2; ++i) s[i] = value;
    if (bytes >= 2 && loudest != 0) s[bytes / 2 - 1] = loudest;
    return data;
}

TEST(AudioCaptureDevice, LevelsSilenceAndStallFromTheBuffers) {
    AudioCaptureDevice device;
    EXPECT_FALSE(device.isStalled()) << "not running before start";

    struct Case {
        const char *what;
        int16_t value, loudest;
        float peak;
    };
    for (const Case c : {Case{"full-scale negative", 0, -32768, 1.0f}, Case{"half scale", 3, 16384, 0.5f},
                         Case{"silence", 0, 0, 0.0f}}) {
        const auto data = bufferOf(4096, c.value, c.loudest);
        device.onAudioCaptured(data.data(), int32_t(data.size()));
        EXPECT_NEAR(device.peakLevel(), c.peak, 0.0001) << c.what;
    }

    // 1024 silent frames add 21333 µs; 141 buffers pass 3 s; one sample resets it.
    const auto silent = bufferOf(4096, 0);
    for (int i = 0; i < 139; ++i) device.onAudioCaptured(silent.data(), 4096);
    EXPECT_EQ(device.silentRunUs(), 140 * 21333);
    EXPECT_FALSE(device.hasLongSilence());
    device.onAudioCaptured(silent.data(), 4096);
    EXPECT_TRUE(device.hasLongSilence());
    const auto click = bufferOf(4096, 0, 1);
    device.onAudioCaptured(click.data(), 4096);
    EXPECT_EQ(device.silentRunUs(), 0);

    // A buffer that is not whole frames is dropped with an error.
    test::LogCapture log;
    device.onAudioCaptured(bufferOf(4095, 0).data(), 4095);
    EXPECT_TRUE(log.contains("AudioCaptureDevice: callback buffer not frame-aligned, len=4095"));
    EXPECT_EQ(device.silentRunUs(), 0);
}

TEST(AudioCaptureDevice, WithoutAudioDriverThereIsNoMicrophone) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    test::LogCapture log;
    EXPECT_FALSE(AudioCaptureDevice::hasInputDevice());
    EXPECT_FALSE(AudioCaptureDevice::hasMicrophonePermission());
    EXPECT_TRUE(log.contains("AudioCaptureDevice: microphone open probe failed, treating as permission denied"));
}

struct HookContext {
    CaptureRing *ring;
    std::vector<int16_t> burst;
};

TEST(CaptureRing, KeepsTheLatestAudioAndDropsATornCopy) {
    // 5 "seconds" into a 3-second ring with no reader: the last 3 remain.
    CaptureRing ring(30);
    std::vector<int16_t> all(50);
    for (int i = 0; i < 50; ++i) all[size_t(i)] = int16_t(i);
    for (int i = 0; i < 50; i += 10) ring.write(all.data() + i, 10);
    std::vector<int16_t> out(64);
    ASSERT_EQ(ring.read(out.data(), out.size()), 30u);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[29], 49);

    // A writer that laps the reader while it copies: the copy is dropped, and
    // reading goes on from the oldest sample still held.
    ring.write(all.data(), 20);  // written 70, read 50
    HookContext ctx{&ring, std::vector<int16_t>(25, 7)};
    ring.setAfterCopyHookForTest([](void *p) {
        auto *c = static_cast<HookContext *>(p);
        c->ring->write(c->burst.data(), c->burst.size());  // written 95: oldest 65 > 50
    }, &ctx);
    EXPECT_EQ(ring.read(out.data(), out.size()), 0u);
    EXPECT_EQ(ring.readCount(), 65);
    ring.setAfterCopyHookForTest(nullptr, nullptr);
    ASSERT_EQ(ring.read(out.data(), out.size()), 30u);
    EXPECT_EQ(out[0], 15) << "the first of the 20 written, at counter 65, is all[15]";
    EXPECT_EQ(out[29], 7);

    // An oversized write keeps only its last `capacity` samples.
    ring.write(all.data(), 50);
    ASSERT_EQ(ring.read(out.data(), out.size()), 30u);
    EXPECT_EQ(out[0], 20);
}

TEST(CaptureRing, ConcurrentProducerNeverHandsOutOverwrittenSamples) {
    // Each sample carries its own counter modulo 30000; a reader that gets a
    // torn copy would see a jump inside one read.
    CaptureRing ring(4096);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<int16_t> block(1000);
        int64_t n = 0;
        for (int b = 0; b < 4000; ++b) {
            for (auto &s : block) s = int16_t(n++ % 30000);
            ring.write(block.data(), block.size());
        }
        done = true;
    });
    std::vector<int16_t> out(3000);
    int64_t torn = 0;
    while (!done.load()) {
        const size_t got = ring.read(out.data(), out.size());
        for (size_t i = 1; i < got; ++i)
            if ((out[i - 1] + 1) % 30000 != out[i]) ++torn;
    }
    producer.join();
    EXPECT_EQ(torn, 0);
}

TEST(VoiceRecorder, ADiskFedTenSecondTakeIsOneAacStreamOfTenSeconds) {
    test::TempDir dir;
    const fs::path input = dir / "mic.raw";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2",
                                 "-f", "s16le", "-c:a", "pcm_s16le", input.string()}));
    setenv("SDL_DISKAUDIODELAY", "8", 1);  // about 2.7 times real time, within the encode loop's pace
    test::SdlAudioDriver driver("disk", (dir / "unused-out.raw").string(), input.string());
    ASSERT_TRUE(driver.ok()) << SDL_GetError();

    const fs::path take = dir / "voice" / "voice_take.m4a";
    fs::create_directories(take.parent_path());
    VoiceRecorder recorder;
    ASSERT_EQ(recorder.prepare(take), 0);
    recorder.startCapture();
    // The disk device delivers silence once the input file is used up.
    bool heardTone = false;
    pumpUntil([&] {
        heardTone = heardTone || recorder.peakLevel() > 0.05f;  // the tone peaks near 0.09
        return heardTone && recorder.peakLevel() == 0.0f;
    }, 30000);
    unsetenv("SDL_DISKAUDIODELAY");
    EXPECT_FALSE(recorder.isCaptureStalled());

    std::vector<VoiceRecordResult> results;
    int dropped = 0;
    recorder.stop([&](const VoiceRecordResult &r) { results.push_back(r); });
    recorder.stop([&](const VoiceRecordResult &) { ++dropped; });
    EXPECT_TRUE(results.empty()) << "the result is posted, never delivered inside stop";
    pumpUntil([&] { return !results.empty(); }, 5000);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].success) << results[0].error;
    EXPECT_EQ(results[0].outputPath, take);
    EXPECT_GE(results[0].durationUs, 10'000'000);
    EXPECT_LT(results[0].durationUs, 10'400'000);
    EXPECT_EQ(dropped, 0);

    EXPECT_EQ(probe(take, "stream=codec_name,sample_rate,channels"), "aac,48000,2\n");
    const double seconds = std::stod(probe(take, "format=duration"));
    EXPECT_NEAR(seconds, 10.1, 0.3);

    // A finished take belongs to the caller: destroying the recorder keeps it.
    {
        VoiceRecorder other;
        ASSERT_EQ(other.prepare(dir / "voice" / "aborted.m4a"), 0);
        other.startCapture();
        EXPECT_TRUE(fs::exists(dir / "voice" / "aborted.m4a"));
    }
    EXPECT_FALSE(fs::exists(dir / "voice" / "aborted.m4a")) << "an unfinished take is removed";
    EXPECT_TRUE(fs::exists(take));
}

TEST(VoiceRecorder, WithoutACaptureDeviceNothingIsPrepared) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    test::TempDir dir;
    test::LogCapture log;
    VoiceRecorder recorder;
    EXPECT_EQ(recorder.prepare(dir / "take.m4a"), -1);
    EXPECT_TRUE(log.contains("VoiceRecorder::prepare: no microphone device enumerated"));
    EXPECT_FALSE(fs::exists(dir / "take.m4a"));
    std::vector<VoiceRecordResult> results;
    recorder.stop([&](const VoiceRecordResult &r) { results.push_back(r); });
    pumpUntil([&] { return !results.empty(); }, 2000);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].success);
    EXPECT_EQ(results[0].error, "recorder was not prepared");
}

} // namespace
} // namespace jx::core::audio
