// The streaming denoiser: framing, times, formats, passthrough, levels,
// a measured SNR gain, and the model locator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "core/audio/denoise/AudioDenoiseModelLocator.h"
#include "core/audio/denoise/DeepFilterDenoiser.h"
#include "core/audio/denoise/PostFilterBetaOverride.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/ToneAnalysis.h"

namespace jx::core::audio::denoise {
namespace {

const std::string &modelPath() {
    static const std::string path = std::string(JX_BUILD_BIN_DIR) + "/models/deepfilter_onnx.tar.gz";
    return path;
}

AudioPcmS16 stereo(int64_t frames, int16_t left, int16_t right, int64_t ptsUs = 0) {
    AudioPcmS16 pcm;
    pcm.sampleRate = 48000;
    pcm.channels = 2;
    pcm.ptsUs = ptsUs;
    for (int64_t i = 0; i < frames; ++i) {
        pcm.samples.push_back(left);
        pcm.samples.push_back(right);
    }
    return pcm;
}

TEST(DeepFilterDenoiser, FramesAreReleasedWhole) {
    for (const std::string &model : {std::string(), modelPath()}) {
        DeepFilterDenoiser denoiser(model, 1);
        EXPECT_EQ(denoiser.isModelLoaded(), !model.empty());
        AudioPcmS16 out;
        ASSERT_TRUE(denoiser.process(stereo(479, 100, 100, 5'000'000), out));
        EXPECT_TRUE(out.samples.empty());
        ASSERT_TRUE(denoiser.process(stereo(1, 100, 100, 9'999'999), out));
        EXPECT_EQ(out.frameCount(), 480);
        EXPECT_EQ(out.ptsUs, 5'000'000) << "the first block's time, whatever later blocks say";
        ASSERT_TRUE(denoiser.process(stereo(100, 100, 100), out));
        EXPECT_TRUE(out.samples.empty());
        ASSERT_TRUE(denoiser.flush(out));
        EXPECT_EQ(out.frameCount(), 100);
        EXPECT_EQ(out.ptsUs, 5'010'000);
        ASSERT_TRUE(denoiser.flush(out));
        EXPECT_TRUE(out.samples.empty());
        EXPECT_EQ(out.ptsUs, 5'012'083);  // 580 frames = 12083.33 us, truncated
    }
}

TEST(DeepFilterDenoiser, StreamKeepsEveryFrameInOrder) {
    DeepFilterDenoiser denoiser("", 1);
    std::mt19937 rng(3);
    int64_t in = 0, out = 0, expectedPts = 0;
    AudioPcmS16 block;
    for (int i = 0; i < 50; ++i) {
        const int64_t frames = std::uniform_int_distribution<int>(0, 1500)(rng);
        AudioPcmS16 pcm = stereo(frames, int16_t(i), int16_t(i));
        ASSERT_TRUE(denoiser.process(pcm, block));
        in += frames;
        if (!block.samples.empty()) {
            EXPECT_EQ(block.ptsUs, expectedPts);
            expectedPts += block.frameCount() * 1'000'000 / 48000;
            out += block.frameCount();
        }
    }
    ASSERT_TRUE(denoiser.flush(block));
    out += block.frameCount();
    EXPECT_EQ(out, in);
}

TEST(DeepFilterDenoiser, UnsupportedFormatsAreRefusedAndNothingIsBuffered) {
    struct Case {
        int rate, channels;
    };
    for (const Case c : {Case{44100, 2}, Case{48000, 1}, Case{0, 0}}) {
        DeepFilterDenoiser denoiser("", 1);
        test::LogCapture log;
        AudioPcmS16 in = stereo(480, 1, 1);
        in.sampleRate = c.rate;
        in.channels = c.channels;
        AudioPcmS16 out;
        out.samples = {1, 2, 3};
        EXPECT_FALSE(denoiser.process(in, out));
        EXPECT_TRUE(out.samples.empty());
        EXPECT_EQ(out.sampleRate, 48000);
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(log.count("DeepFilterDenoiser::process: unsupported format"), 1);
        ASSERT_TRUE(denoiser.flush(out));
        EXPECT_TRUE(out.samples.empty());
    }
}

TEST(DeepFilterDenoiser, PassthroughGivesTheMonoMixOnBothChannels) {
    struct Case {
        int16_t left, right, expected;
    };
    const Case cases[] = {{1000, 3000, 2000}, {-32768, -32768, -32768}, {32767, 32767, 32767}, {-3, 0, -2}};
    for (const auto &c : cases) {
        DeepFilterDenoiser denoiser("", 1);
        AudioPcmS16 out;
        ASSERT_TRUE(denoiser.process(stereo(480, c.left, c.right), out));
        ASSERT_EQ(out.frameCount(), 480);
        for (int16_t s : out.samples) ASSERT_EQ(s, c.expected) << c.left << "/" << c.right;
    }
}

TEST(DeepFilterDenoiser, LevelsAndBeta) {
    const std::pair<int32_t, float> levels[] = {{0, 10.0f}, {1, 15.0f}, {2, 20.0f}, {3, 30.0f}, {7, 15.0f}, {-1, 15.0f}};
    for (const auto &[level, db] : levels) EXPECT_EQ(attenuationLimitForLevel(level), db) << level;
    const std::pair<int32_t, int32_t> sanitized[] = {{-1, 1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 1}};
    for (const auto &[level, expected] : sanitized) EXPECT_EQ(sanitizeDenoiseLevel(level), expected) << level;

    test::LogCapture log;
    {
        DeepFilterDenoiser denoiser(modelPath(), 7);
        EXPECT_EQ(denoiser.attenuationLimitDb(), 15.0f);
        EXPECT_FLOAT_EQ(denoiser.postFilterBeta(), 0.02f);
    }
    EXPECT_TRUE(log.contains("DeepFilterDenoiser ready: model='" + modelPath() +
                             "' level=7 atten_lim_db=15.0 post_filter_beta=0.020 frame=480"));
    setPostFilterBetaOverride(0.035f);
    DeepFilterDenoiser overridden(modelPath(), 1);
    setPostFilterBetaOverride(-1.0f);
    EXPECT_FLOAT_EQ(overridden.postFilterBeta(), 0.035f);
}

TEST(DeepFilterDenoiser, ModelsThatDoNotLoad) {
    test::LogCapture log;
    DeepFilterDenoiser missing("/nonexistent/deepfilter_onnx.tar.gz", 1);
    EXPECT_FALSE(missing.isModelLoaded());
    EXPECT_TRUE(log.contains("DeepFilterDenoiser: df_create failed for '/nonexistent/deepfilter_onnx.tar.gz'"));
    DeepFilterDenoiser empty("", 1);
    EXPECT_FALSE(empty.isModelLoaded());
    EXPECT_TRUE(log.contains("DeepFilterDenoiser: empty model path; entering passthrough mode."));
    EXPECT_EQ(empty.frameLength(), 480);
}

// SNR (dB) of y against the clean signal s over [begin, begin + n): y is
// split into the best-matching scaled copy of s (at the lag that fits best,
// which absorbs the suppressor's delay) and the rest.
double snrDb(const std::vector<double> &y, const std::vector<double> &s, size_t begin, size_t n, size_t maxLag) {
    double ss = 0.0;
    for (size_t i = begin; i < begin + n; ++i) ss += s[i] * s[i];
    double best = -1e300;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        double ys = 0.0, yy = 0.0;
        for (size_t i = begin; i < begin + n; ++i) {
            ys += y[i + lag] * s[i];
            yy += y[i + lag] * y[i + lag];
        }
        const double signal = ys * ys / ss;
        best = std::max(best, 10.0 * std::log10(signal / std::max(yy - signal, 1e-30)));
    }
    return best;
}

TEST(DeepFilterDenoiser, NoisyVoiceComesOutCleaner) {
    // 5 s of a voiced-like tone (220 Hz with two harmonics) in syllables of
    // 300 ms with 200 ms pauses, in white noise (about 3.5 dB SNR; the suppressor gains about 14 dB here).
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.05);
    const int64_t frames = 5 * 48000;
    AudioPcmS16 in;
    in.sampleRate = 48000;
    in.channels = 2;
    std::vector<double> clean, noisy;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / 48000.0;
        const double inSyllable = std::fmod(t, 0.5) < 0.3 ? 1.0 : 0.0;
        const double v = inSyllable * (0.12 * std::sin(2 * test::kTonePi * 220 * t) + 0.06 * std::sin(2 * test::kTonePi * 440 * t) +
                                       0.03 * std::sin(2 * test::kTonePi * 660 * t));
        clean.push_back(v);
        const int16_t s = int16_t(std::clamp(std::lround((v + noise(rng)) * 32768.0), -32768L, 32767L));
        in.samples.push_back(s);
        in.samples.push_back(s);
        noisy.push_back(s / 32768.0);
    }
    DeepFilterDenoiser denoiser(modelPath(), 2);
    ASSERT_TRUE(denoiser.isModelLoaded());
    AudioPcmS16 out, tail;
    ASSERT_TRUE(denoiser.process(in, out));
    ASSERT_TRUE(denoiser.flush(tail));
    out.samples.insert(out.samples.end(), tail.samples.begin(), tail.samples.end());
    ASSERT_EQ(out.frameCount(), frames);
    const auto wet = test::channelOf(out.samples, 2);
    // The last two and a half seconds, once the noise estimate has settled.
    const size_t begin = 2 * 48000, n = 2 * 48000;
    const double before = snrDb(noisy, clean, begin, n, 0);
    const double after = snrDb(wet, clean, begin, n, 960);
    EXPECT_GT(after - before, 6.0) << "before " << before << " dB, after " << after << " dB";
}

class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_.empty()) unsetenv(name_);
        else setenv(name_, old_.c_str(), 1);
    }

private:
    const char *name_;
    std::string old_;
};

TEST(AudioDenoiseModelLocator, SearchOrder) {
    test::TempDir dir;
    const auto app = dir / "app/bin";
    std::filesystem::create_directories(app);
    {
        ScopedEnv env("JX_DFN3_MODEL_PATH", nullptr);
        test::LogCapture log;
        EXPECT_TRUE(doFindDfn3ModelTarball(app.string()).empty());
        EXPECT_TRUE(log.contains("denoise: DFN3 model not found. Expected " + app.string() +
                                 "/models/deepfilter_onnx.tar.gz or set JX_DFN3_MODEL_PATH."));
        std::filesystem::create_directories(dir / "app/models");
        test::writeFile(dir / "app/models/deepfilter_onnx.tar.gz", "x");
        EXPECT_EQ(doFindDfn3ModelTarball(app.string()), dir / "app/models/deepfilter_onnx.tar.gz");
        std::filesystem::create_directories(app / "models");
        test::writeFile(app / "models/deepfilter_onnx.tar.gz", "x");
        EXPECT_EQ(doFindDfn3ModelTarball(app.string()), app / "models/deepfilter_onnx.tar.gz");
        EXPECT_TRUE(doFindDfn3ModelTarball("").empty());
    }
    {
        // Any existing entry named by the variable is taken as it stands, a folder too.
        ScopedEnv env("JX_DFN3_MODEL_PATH", (dir / "app").c_str());
        test::LogCapture log;
        EXPECT_EQ(doFindDfn3ModelTarball(""), dir / "app");
        EXPECT_TRUE(log.contains("denoise: using model from JX_DFN3_MODEL_PATH="));
    }
    {
        ScopedEnv env("JX_DFN3_MODEL_PATH", "/nonexistent/model");
        test::LogCapture log;
        EXPECT_EQ(doFindDfn3ModelTarball(app.string()), app / "models/deepfilter_onnx.tar.gz");
        EXPECT_TRUE(log.contains("denoise: JX_DFN3_MODEL_PATH set but missing: /nonexistent/model"));
    }
}

TEST(AudioDenoiseModelLocator, SearchesOncePerProcess) {
    const auto first = findDfn3ModelTarball();
    test::LogCapture log;
    EXPECT_EQ(findDfn3ModelTarball(), first);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace jx::core::audio::denoise
