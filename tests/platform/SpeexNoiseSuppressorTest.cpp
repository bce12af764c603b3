// The five suppressor calls over speexdsp: which settings archives load, and
// what a frame goes through.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SpeexNoiseSuppressor.h"
#include "support/TestEnvironment.h"

namespace {

const char *kSettings = "format=jx-speex-suppressor\nversion=1\nsample_rate=48000\nframe_length=480\n";

// Packs files of a folder into a gzip tar with the system's tar.
std::filesystem::path packTar(const jx::test::TempDir &dir, const std::string &member) {
    const auto archive = dir / "model.tar.gz";
    const std::string cmd = "tar -czf '" + archive.string() + "' -C '" + (dir / "content").string() + "' " + member;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return archive;
}

TEST(SpeexNoiseSuppressor, WhichArchivesLoad) {
    struct Case {
        const char *what;
        const char *member;    // file name inside the archive (null: a plain file, not packed)
        const char *content;
        size_t frameLength;    // 0: df_create must fail
    };
    const Case cases[] = {
        {"packed settings", "suppressor.conf", kSettings, 480},
        {"packed in a folder", "model/suppressor.conf", kSettings, 480},
        {"plain settings file", nullptr, kSettings, 480},
        {"other frame length", nullptr, "format=jx-speex-suppressor\nsample_rate=48000\nframe_length=960\n", 960},
        {"wrong format", nullptr, "format=other\nsample_rate=48000\nframe_length=480\n", 0},
        {"no frame length", nullptr, "format=jx-speex-suppressor\nsample_rate=48000\n", 0},
        {"bad number", nullptr, "format=jx-speex-suppressor\nsample_rate=48k\nframe_length=480\n", 0},
        {"archive without the settings", "readme.txt", kSettings, 0},
        {"empty file", nullptr, "", 0},
    };
    for (const auto &c : cases) {
        jx::test::TempDir dir;
        std::filesystem::path path;
        if (c.member) {
            const auto file = dir / ("content/" + std::string(c.member));
            std::filesystem::create_directories(file.parent_path());
            jx::test::writeFile(file, c.content);
            path = packTar(dir, c.member);
        } else {
            path = dir / "model.tar.gz";
            jx::test::writeFile(path, c.content);
        }
        DFState *state = df_create(path.c_str(), 15.0f, nullptr);
        if (c.frameLength == 0) {
            EXPECT_EQ(state, nullptr) << c.what;
        } else {
            ASSERT_NE(state, nullptr) << c.what;
            EXPECT_EQ(df_get_frame_length(state), c.frameLength) << c.what;
        }
        df_free(state);
    }
    EXPECT_EQ(df_create("/nonexistent/model.tar.gz", 15.0f, nullptr), nullptr);
    EXPECT_EQ(df_create("", 15.0f, nullptr), nullptr);
    EXPECT_EQ(df_create(nullptr, 15.0f, nullptr), nullptr);
}

TEST(SpeexNoiseSuppressor, ShippedArchiveLoads) {
    const std::string path = std::string(JX_BUILD_BIN_DIR) + "/models/deepfilter_onnx.tar.gz";
    DFState *state = df_create(path.c_str(), 20.0f, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(df_get_frame_length(state), 480u);
    df_set_post_filter_beta(state, 0.03f);
    EXPECT_FLOAT_EQ(jx::platform::speexSuppressorPostFilterBeta(state), 0.03f);
    df_free(state);
}

TEST(SpeexNoiseSuppressor, SteadyNoiseIsAttenuatedAndInputIsNotTouched) {
    jx::test::TempDir dir;
    jx::test::writeFile(dir / "s.conf", kSettings);
    DFState *state = df_create((dir / "s.conf").c_str(), 30.0f, nullptr);
    ASSERT_NE(state, nullptr);
    srand(7);
    std::vector<float> in(480), out(480), copy;
    double inPower = 0.0, outPower = 0.0;
    for (int frame = 0; frame < 400; ++frame) {
        for (auto &v : in) v = (float(rand()) / float(RAND_MAX) - 0.5f) * 0.1f;
        copy = in;
        const float p = df_process_frame(state, in.data(), out.data());
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
        ASSERT_EQ(in, copy);
        if (frame >= 200) {
            for (size_t i = 0; i < in.size(); ++i) {
                inPower += double(in[i]) * in[i];
                outPower += double(out[i]) * out[i];
            }
        }
    }
    EXPECT_LT(10.0 * std::log10(outPower / inPower), -10.0);
    df_free(state);
    df_free(nullptr);
}

} // namespace
