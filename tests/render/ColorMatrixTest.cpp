// The one colour convention: the draw programs decode with the same matrix
// the CPU paths use, and the encoder tag names it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "core/ColorMatrix.h"

namespace {

std::string readShader(const char *name) {
    std::ifstream in(std::string(JX_SHADER_SOURCE_DIR) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ColourConvention, DrawProgramsDecodeWithTheSharedMatrix) {
    for (const char *program : {"yuv420p.fs", "nv12.fs", "transition_dissolve.fs"}) {
        const std::string text = readShader(program);
        ASSERT_FALSE(text.empty()) << program;
        for (const char *coefficient : {"1.5748", "0.1873", "0.4681", "1.8556", "219.0", "224.0"}) {
            EXPECT_NE(text.find(coefficient), std::string::npos) << program << " lacks " << coefficient;
        }
    }
}

TEST(ColourConvention, FixedPointDecodeMatchesTheFloatMatrix) {
    // Every fixed-point sample stays within one step of the float inverse.
    for (int y = 16; y <= 235; y += 9) {
        for (int u = 16; u <= 240; u += 14) {
            for (int v = 16; v <= 240; v += 14) {
                const float l = (y - 16) * (255.0f / 219.0f);
                const float cb = (u - 128) * (255.0f / 224.0f);
                const float cr = (v - 128) * (255.0f / 224.0f);
                const float r = l + jx::colour::kDecodeRCr * cr;
                const float g = l - jx::colour::kDecodeGCb * cb - jx::colour::kDecodeGCr * cr;
                const float b = l + jx::colour::kDecodeBCb * cb;
                const auto fixed = jx::colour::yuvToRgb8(y, u, v);
                auto clamp = [](float c) { return std::min(255.0f, std::max(0.0f, c)); };
                EXPECT_NEAR(fixed.r, clamp(r), 1.01) << y << " " << u << " " << v;
                EXPECT_NEAR(fixed.g, clamp(g), 1.01) << y << " " << u << " " << v;
                EXPECT_NEAR(fixed.b, clamp(b), 1.01) << y << " " << u << " " << v;
            }
        }
    }
}

TEST(ColourConvention, EncoderTagIsTheVideoMatrixInLimitedRange) {
    constexpr auto tag = jx::colour::kEncoderTag;
    EXPECT_EQ(tag.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(tag.transfer, AVCOL_TRC_BT709);
    EXPECT_EQ(tag.matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(tag.range, AVCOL_RANGE_MPEG);
}

} // namespace
