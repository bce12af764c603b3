#include <gtest/gtest.h>

#include "core/AudioPcmS16.h"
#include "core/GreenFrameCheck.h"
#include "core/VideoFrameYuv420.h"

namespace {

using jx::VideoFrameYuv420;

VideoFrameYuv420 nv12(int w, int h, int strideY, int strideUV) {
    VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.ptsUs = 123456;
    f.isNv12 = true;
    f.strides = {strideY, strideUV, 0};
    f.planes[0].resize(size_t(strideY) * size_t(h));
    f.planes[1].resize(size_t(strideUV) * size_t((h + 1) / 2));
    for (size_t i = 0; i < f.planes[0].size(); ++i) f.planes[0][i] = uint8_t(i * 7);
    for (size_t i = 0; i < f.planes[1].size(); ++i) f.planes[1][i] = uint8_t(i * 13 + 1);
    return f;
}

TEST(NormaliseFrame, Nv12FullHdWithPaddedStrides) {
    const auto src = nv12(1920, 1080, 2048, 2048);
    VideoFrameYuv420 out;
    ASSERT_TRUE(jx::normaliseFrameToYuv420P(src, &out));
    EXPECT_FALSE(out.isNv12);
    EXPECT_EQ(out.ptsUs, 123456);
    EXPECT_EQ(out.planes[0].size(), 2073600u);
    EXPECT_EQ(out.planes[1].size(), 518400u);
    EXPECT_EQ(out.planes[2].size(), 518400u);
    EXPECT_EQ(out.strides, (std::array<int32_t, 3>{1920, 960, 960}));
    // Spot-check the deinterleave and the row copy.
    for (int row : {0, 1, 539}) {
        for (int col : {0, 5, 959}) {
            EXPECT_EQ(out.planes[1][size_t(row) * 960 + size_t(col)], src.planes[1][size_t(row) * 2048 + 2 * size_t(col)]);
            EXPECT_EQ(out.planes[2][size_t(row) * 960 + size_t(col)],
                      src.planes[1][size_t(row) * 2048 + 2 * size_t(col) + 1]);
        }
    }
    EXPECT_EQ(out.planes[0][1079u * 1920u + 7u], src.planes[0][1079u * 2048u + 7u]);
}

TEST(NormaliseFrame, RefusalsLeaveOutUntouched) {
    VideoFrameYuv420 shortUv = nv12(64, 32, 64, 64);
    shortUv.planes[1].resize(64 * 16 - 1);
    VideoFrameYuv420 narrow = nv12(64, 32, 63, 64);
    VideoFrameYuv420 planarOdd;
    planarOdd.width = 63;
    planarOdd.height = 32;
    planarOdd.planes[0].resize(64 * 32);
    const VideoFrameYuv420 cases[] = {nv12(1919, 1080, 2048, 2048), nv12(64, 31, 64, 64), shortUv, narrow, planarOdd,
                                      VideoFrameYuv420{}};
    for (const auto &src : cases) {
        VideoFrameYuv420 out;
        out.width = 7;
        out.planes[0] = {1, 2, 3};
        EXPECT_FALSE(jx::normaliseFrameToYuv420P(src, &out)) << src.width << "x" << src.height;
        EXPECT_EQ(out.width, 7);
        EXPECT_EQ(out.planes[0].size(), 3u);
    }
    EXPECT_FALSE(jx::normaliseFrameToYuv420P(nv12(64, 32, 64, 64), nullptr));
}

TEST(NormaliseFrame, PlanarIsCopiedAndInPlaceWorks) {
    VideoFrameYuv420 planar;
    planar.width = 4;
    planar.height = 2;
    planar.ptsUs = 9;
    planar.strides = {32, 32, 32};
    planar.planes[0].assign(64, 10);
    planar.planes[1].assign(32, 20);
    planar.planes[2].assign(32, 30);
    VideoFrameYuv420 out;
    ASSERT_TRUE(jx::normaliseFrameToYuv420P(planar, &out));
    EXPECT_EQ(out.strides, planar.strides);
    EXPECT_EQ(out.planes, planar.planes);
    ASSERT_TRUE(jx::normaliseFrameToYuv420P(planar, &planar));
    EXPECT_EQ(planar.planes[0].size(), 64u);

    auto self = nv12(8, 4, 16, 16);
    const auto copy = self;
    ASSERT_TRUE(jx::normaliseFrameToYuv420P(self, &self));
    EXPECT_FALSE(self.isNv12);
    EXPECT_EQ(self.strides, (std::array<int32_t, 3>{8, 4, 4}));
    EXPECT_EQ(self.planes[1][0], copy.planes[1][0]);
    EXPECT_EQ(self.planes[2][0], copy.planes[1][1]);
}

TEST(AudioPcm, FrameCount) {
    jx::AudioPcmS16 block;
    block.channels = 2;
    block.samples.resize(2048);
    EXPECT_EQ(block.frameCount(), 1024);
    block.channels = 0;
    EXPECT_EQ(block.frameCount(), 0);
}

TEST(GreenFrame, AllNearZeroChromaIsGreen) {
    const int w = 64, h = 32, pitch = 64;
    std::vector<uint8_t> uv(size_t(pitch) * size_t(h / 2), 23);
    EXPECT_TRUE(jx::isGreenNv12Frame(uv.data(), pitch, w, h));
    // One sampled byte of 24 is a real picture: row (2 * 16) / 6 = 5, column (3 * 64) / 6 = 32.
    uv[5 * pitch + 32 + 1] = 24;
    EXPECT_FALSE(jx::isGreenNv12Frame(uv.data(), pitch, w, h));
    // A byte off the sampling grid does not count.
    uv[5 * pitch + 32 + 1] = 23;
    uv[0] = 200;
    EXPECT_TRUE(jx::isGreenNv12Frame(uv.data(), pitch, w, h));
    EXPECT_FALSE(jx::isGreenNv12Frame(nullptr, pitch, w, h));
    EXPECT_FALSE(jx::isGreenNv12Frame(uv.data(), 0, w, h));
}

} // namespace
