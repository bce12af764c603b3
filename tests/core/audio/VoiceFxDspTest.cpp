// The DSP blocks behind the voice effects: delay-line order, clamps and the
// coefficients their settings produce.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/audio/voicefx/Delays.h"
#include "core/audio/voicefx/DelayLine.h"
#include "core/audio/voicefx/Filters.h"
#include "core/audio/voicefx/Modulation.h"
#include "core/audio/voicefx/PitchShifter.h"
#include "core/audio/voicefx/Reverb.h"

namespace jx::voicefx {
namespace {

TEST(VoiceFxDelayLine, ReadOrderDecidesWhatDelayOneMeans) {
    DelayLine<8> line;
    line.init();
    // Read, then write: delay 1 returns the previous input.
    line.setDelay(1.0f);
    std::vector<float> readFirst;
    for (float x : {1.0f, 2.0f, 3.0f}) {
        readFirst.push_back(line.read());
        line.write(x);
    }
    EXPECT_EQ(readFirst, (std::vector<float>{0.0f, 1.0f, 2.0f}));

    // Write, then read: delay 1 returns the current input.
    DelayLine<8> other;
    other.init();
    other.setDelay(1.0f);
    other.write(5.0f);
    EXPECT_EQ(other.read(), 5.0f);

    // Delay 0 reads the oldest sample in the ring.
    DelayLine<4> ring;
    ring.init();
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) ring.write(x);
    ring.setDelay(0.0f);
    EXPECT_EQ(ring.read(), 1.0f);

    // Fractions interpolate linearly between neighbours.
    ring.setDelay(1.25f);
    EXPECT_FLOAT_EQ(ring.read(), 4.0f + (3.0f - 4.0f) * 0.25f);
}

TEST(VoiceFxDelayLine, DelaysAreClampedNotWrapped) {
    auto echo = std::make_unique<EchoDelay>();
    echo->init(48000.0f);
    echo->setDelaySamples(3.0f * 48000.0f);
    EXPECT_EQ(echo->delaySamples(), 95999.0f);
    DelayLine<16> line;
    line.init();
    line.setDelay(40.0f);
    EXPECT_EQ(line.integerDelay(), 15u);
}

TEST(VoiceFxFlanger, DelaySwingAndLfoStep) {
    auto flanger = std::make_unique<Flanger>();
    flanger->init(48000.0f);
    EXPECT_NEAR(flanger->baseDelay(), 253.2f, 0.001f);
    flanger->setLfoDepth(1.0f);  // clamped to 0.93
    EXPECT_NEAR(1.0f - flanger->lfoAmplitude() + flanger->baseDelay(), 18.7f, 0.05f);
    EXPECT_NEAR(1.0f + flanger->lfoAmplitude() + flanger->baseDelay(), 489.7f, 0.05f);
    flanger->setLfoRate(0.1f);
    EXPECT_NEAR(flanger->lfoStep(), 8.33e-6f, 1e-8f);
}

TEST(VoiceFxOverdrive, DriveSettings) {
    struct Case {
        float drive, preGain, postGain;
    };
    const Case cases[] = {{0.0f, 0.0f, 3.1276f}, {0.5f, 24.0f, 1.0f}, {1.0f, 3069.0f, 3.1276f}};
    for (const auto &c : cases) {
        Overdrive od;
        od.init();
        od.setDrive(c.drive);
        EXPECT_NEAR(od.preGain(), c.preGain, 0.01f) << c.drive;
        EXPECT_NEAR(od.postGain(), c.postGain, 0.001f) << c.drive;
    }
    Overdrive silent;
    silent.setDrive(0.0f);
    EXPECT_EQ(silent.process(0.7f), 0.0f);
    Overdrive hard;
    hard.setDrive(1.0f);
    EXPECT_NEAR(hard.process(0.5f), 3.1276f, 0.001f);
    EXPECT_NEAR(hard.process(-0.5f), -3.1276f, 0.001f);
}

TEST(VoiceFxTremolo, DepthSetsTheGainSwing) {
    Tremolo t;
    t.init(1000.0f);
    t.setFrequency(10.0f);
    t.setDepth(0.3f);
    float lo = 10.0f, hi = -10.0f;
    for (int i = 0; i < 1000; ++i) {
        const float g = t.process(1.0f);
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    EXPECT_NEAR(lo, 0.7f, 0.001f);
    EXPECT_NEAR(hi, 1.0f, 0.001f);
}

TEST(VoiceFxFilters, StateVariableSettingsAndOnePoleLimit) {
    StateVariableFilter svf;
    svf.init(48000.0f);
    svf.setCutoff(5000.0f);
    svf.setResonance(0.1f);
    EXPECT_NEAR(svf.freq(), 0.3258f, 0.0001f);
    EXPECT_NEAR(svf.damp(), 0.8753f, 0.0001f);
    EXPECT_NEAR(svf.drive(), 0.05f, 1e-6f);
    const float limit = std::tan(3.14159265f * 0.497f);
    EXPECT_FLOAT_EQ(onePoleCoefficient(0.497f * 48000.0f, 48000.0f), limit);
    EXPECT_FLOAT_EQ(onePoleCoefficient(40000.0f, 48000.0f), limit);
}

TEST(VoiceFxFilters, OnePoleModes) {
    // A constant passes the low-pass and is removed by the high-pass once settled.
    OnePoleFilter lp;
    lp.setCoefficient(onePoleCoefficient(1000.0f, 48000.0f));
    OnePoleFilter hp = lp;
    hp.setMode(OnePoleFilter::HighPass);
    OnePoleFilter none = lp;
    none.setMode(7);
    float l = 0, h = 0;
    for (int i = 0; i < 5000; ++i) {
        l = lp.process(0.5f);
        h = hp.process(0.5f);
        EXPECT_EQ(none.process(0.5f), 0.0f);
    }
    EXPECT_NEAR(l, 0.5f, 1e-4f);
    EXPECT_NEAR(h, 0.0f, 1e-4f);
}

TEST(VoiceFxPitchShifter, ModulationFrequencies) {
    struct Case {
        float semitones, modHz;
        bool up;
    };
    const Case cases[] = {{12.0f, 46.875f, true}, {24.0f, 93.75f, true}, {5.0f, 15.696f, true},
                          {-5.0f, 15.696f, false}, {3.86f, 8.8691f, true}, {0.0f, 0.0f, false}};
    for (const auto &c : cases) {
        auto shifter = std::make_unique<PitchShifter>();
        shifter->init(48000.0f);
        shifter->setWindow(1024.0f);
        shifter->setTransposition(c.semitones);
        EXPECT_NEAR(shifter->modulationFrequency(), c.modHz, 0.001f) << c.semitones;
        EXPECT_EQ(shifter->shiftsUp(), c.up) << c.semitones;
    }
}

TEST(VoiceFxChorus, DelaysFromMilliseconds) {
    auto chorus = std::make_unique<ModulatedDelay>();
    chorus->init(48000.0f);
    chorus->setParameters(100.0f, 10.6f, 0.8f, 0.0f);
    EXPECT_FLOAT_EQ(chorus->centre(), 4800.0f);
    EXPECT_NEAR(chorus->depth(), 508.8f, 0.01f);
    chorus->setParameters(240.0f, 50.0f, 0.8f, 0.0f);  // beyond the line: centre and depth are limited
    EXPECT_FLOAT_EQ(chorus->centre(), 11520.0f);
    EXPECT_FLOAT_EQ(chorus->depth(), 479.0f);
}

TEST(VoiceFxReverb, DefaultSettingsAt48k) {
    auto reverb = std::make_unique<Reverb>();
    reverb->init(48000.0f);
    reverb->setParameters(Reverb::Settings{});
    EXPECT_NEAR(reverb->combDelay(0), 1578.72f, 0.01f);
    EXPECT_NEAR(reverb->combDelay(7), 2951.52f, 0.02f);
    EXPECT_NEAR(reverb->combFeedback(0), 0.8594f, 0.0001f);
    EXPECT_NEAR(reverb->combFeedback(7), 0.7534f, 0.0001f);
    const float allpass[] = {605.28f, 312.0f, 205.92f, 106.08f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(reverb->allpassDelay(i), allpass[i], 0.01f) << i;
    EXPECT_FLOAT_EQ(reverb->allpassGain(), 0.9f);
    EXPECT_FLOAT_EQ(reverb->dampingCutoff(), 2500.0f);
    EXPECT_NEAR(reverb->outputGain(), 0.501f, 0.001f);
}

TEST(VoiceFxReverb, DryOnlyReverbAddsTheTappedInput) {
    // With wet 0 the output is x plus the low-shelved, output-filtered dry tap
    // (7 ms late, at -6 dB); the combs contribute nothing.
    auto reverb = std::make_unique<Reverb>();
    reverb->init(48000.0f);
    Reverb::Settings s;
    s.wetPercent = 0.0f;
    reverb->setParameters(s);
    std::vector<float> out;
    for (int i = 0; i < 48000; ++i) out.push_back(reverb->process(i == 0 ? 1.0f : 0.0f));
    EXPECT_NEAR(out[0], 1.0f, 1e-4f);
    float tail = 0.0f;
    for (int i = 1; i < 300; ++i) EXPECT_NEAR(out[size_t(i)], 0.0f, 1e-6f) << i;
    for (int i = 300; i < 400; ++i) tail = std::max(tail, std::fabs(out[size_t(i)]));
    EXPECT_GT(tail, 0.3f);  // the tap at 336 samples
    for (int i = 2000; i < 48000; ++i) EXPECT_NEAR(out[size_t(i)], 0.0f, 1e-3f) << i;
}

} // namespace
} // namespace jx::voicefx
