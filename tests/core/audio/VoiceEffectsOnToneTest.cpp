// Every effect of the shipped catalogue, played on test tones through the
// engine, changes them the way its nodes say: pitch moved, band limited,
// level modulated, harmonics added or an echo delayed. Measured, not restated.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/voicefx/VoiceFxEngine.h"
#include "support/ToneAnalysis.h"

namespace jx {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;

const VoiceEffectCatalog &shippedCatalog() {
    static const VoiceEffectCatalog catalog = [] {
        VoiceEffectCatalog c;
        c.load(std::string(JX_BUILD_BIN_DIR) + "/voice_effects");
        return c;
    }();
    return catalog;
}

std::vector<float> paramsOf(const std::string &nameEn) {
    for (const auto &e : shippedCatalog().items())
        if (e.nameEn == nameEn) return buildVoiceEffectParams(e);
    ADD_FAILURE() << "no effect " << nameEn;
    return {};
}

// Runs a mono signal as stereo through the effect in mixer-sized blocks; returns the left channel.
std::vector<double> applyEffect(const std::string &nameEn, const std::vector<double> &mono) {
    const auto params = paramsOf(nameEn);
    VoiceFxEngine engine;
    std::vector<int16_t> in(mono.size() * 2), out(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) in[2 * i] = in[2 * i + 1] = int16_t(std::lround(mono[i] * 32767.0));
    for (size_t f = 0; f < mono.size(); f += kBlock) {
        const int frames = int(std::min<size_t>(kBlock, mono.size() - f));
        engine.process(in.data() + 2 * f, out.data() + 2 * f, frames, kRate, 2, params.data(),
                       int32_t(params.size()));
    }
    return test::channelOf(out, 2);
}

std::vector<double> tone(double hz, double seconds, double amplitude = 0.3) {
    return test::channelOf(test::makeTone(hz, amplitude, int64_t(seconds * kRate), kRate, 1), 1);
}

// Level of a tone through the effect, relative to its level going in (steady part).
double gainAt(const std::string &nameEn, double hz) {
    const auto out = applyEffect(nameEn, tone(hz, 1.0));
    return test::amplitudeAt(out, hz, kRate, kRate / 2, kRate) / 0.3;
}

// Lag (ms) of the strongest copy of a short burst between minMs and maxMs.
double echoLagMs(const std::string &nameEn, double minMs, double maxMs) {
    std::vector<double> in(size_t(1.5 * kRate), 0.0);
    const auto burst = tone(1000.0, 0.02, 0.5);
    std::copy(burst.begin(), burst.end(), in.begin());
    const auto out = applyEffect(nameEn, in);
    double best = -1.0;
    size_t bestLag = 0;
    for (size_t lag = size_t(minMs * kRate / 1000); lag < size_t(maxMs * kRate / 1000); ++lag) {
        double c = 0.0;
        for (size_t i = 0; i < burst.size() && lag + i < out.size(); ++i) c += burst[i] * out[lag + i];
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    return double(bestLag) * 1000.0 / kRate;
}

// Smallest over largest short-time level of a steady 1 kHz tone (2 ms windows).
double envelopeSwing(const std::string &nameEn) {
    const auto out = applyEffect(nameEn, tone(1000.0, 1.0));
    double lo = 1e9, hi = 0.0;
    for (size_t w = kRate / 4; w + 96 <= out.size(); w += 96) {
        const double level = test::rmsOf(out, w, w + 96);
        lo = std::min(lo, level);
        hi = std::max(hi, level);
    }
    return lo / hi;
}

// Third harmonic over the fundamental of a 440 Hz tone.
double thirdHarmonic(const std::string &nameEn) {
    const auto out = applyEffect(nameEn, tone(440.0, 1.0));
    return test::amplitudeAt(out, 1320.0, kRate, kRate / 2, kRate) / test::amplitudeAt(out, 440.0, kRate, kRate / 2, kRate);
}

TEST(VoiceEffectsOnTone, PitchEffectsMoveATone) {
    // A 440 Hz tone; the shifter moves it by about its ratio (up) or 2 - ratio
    // (down). Its output is a comb of lines one modulation frequency apart
    // around the shifted tone, so the strongest line lies within one spacing.
    struct Case {
        const char *name;
        double expectedHz;
        double toleranceHz;  // max(1.5 %, the line spacing (ratio - 1) * rate / window)
    };
    const Case cases[] = {
        {"Child", 587.2, 15.7},  {"Man", 356.8, 5.4},      {"Woman", 523.2, 8.9}, {"Alien", 659.0, 23.4},
        {"Ghost", 413.8, 6.2},   {"Optimus", 325.7, 6.1},  {"Duck", 739.4, 63.9}, {"Chipmunk", 879.6, 46.9},
    };
    for (const auto &c : cases) {
        const auto out = applyEffect(c.name, tone(440.0, 1.5));
        const std::vector<double> steady(out.begin() + kRate / 2, out.end());
        EXPECT_NEAR(test::dominantFrequency(steady, kRate), c.expectedHz, c.toleranceHz) << c.name;
    }
}

TEST(VoiceEffectsOnTone, TelephoneKeepsOnlyTheVoiceBand) {
    const double mid = gainAt("Telephone", 1000.0);
    EXPECT_GT(mid, 0.5);
    EXPECT_LT(gainAt("Telephone", 150.0), mid * 0.2);
    EXPECT_LT(gainAt("Telephone", 9000.0), mid * 0.2);
}

TEST(VoiceEffectsOnTone, DistortingEffectsAddHarmonics) {
    EXPECT_LT(thirdHarmonic("Fan"), 0.01) << "a clean effect as the reference";
    EXPECT_GT(thirdHarmonic("Megaphone"), 0.1);
    EXPECT_GT(thirdHarmonic("Scratch"), 0.1);
}

TEST(VoiceEffectsOnTone, ModulatingEffectsSwingTheLevel) {
    EXPECT_NEAR(envelopeSwing("Fan"), 0.3, 0.08);   // depth 0.7
    EXPECT_LT(envelopeSwing("Scratch"), 0.7);       // depth 0.5 after the overdrive
    // Robot: a 60 Hz amplitude modulation puts sidebands beside the tone.
    const auto robot = applyEffect("Robot", tone(440.0, 1.0));
    const double carrier = test::amplitudeAt(robot, 440.0, kRate, kRate / 2, kRate);
    EXPECT_GT(test::amplitudeAt(robot, 500.0, kRate, kRate / 2, kRate), carrier * 0.15);
    EXPECT_GT(test::amplitudeAt(robot, 380.0, kRate, kRate / 2, kRate), carrier * 0.15);
}

TEST(VoiceEffectsOnTone, SpaceEffectsEchoABurst) {
    EXPECT_NEAR(echoLagMs("Cave", 100.0, 450.0), 250.0, 1.0);
    EXPECT_NEAR(echoLagMs("Valley", 100.0, 900.0), 600.0, 1.0);
    // Ghost's reverb leaves a tail after the tone has stopped.
    std::vector<double> in = tone(440.0, 0.3);
    in.resize(size_t(kRate), 0.0);
    const auto out = applyEffect("Ghost", in);
    EXPECT_GT(test::rmsOf(out, size_t(0.5 * kRate), size_t(0.8 * kRate)), 0.01);
}

} // namespace
} // namespace jx
