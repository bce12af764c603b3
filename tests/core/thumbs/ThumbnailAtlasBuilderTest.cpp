// Anchor choice, cell making and the build's partial results, on small
// generated H.264 clips.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MediaSourceReader.h"
#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

using Builder = ThumbnailAtlasBuilder;

// A 4:3 clip with one keyframe a second, and the same clip tagged to display
// turned by 90 degrees (the tag is set on a stream copy, which keeps it).
std::string plainClip() {
    static const std::string path = [] {
        const auto out = test::privateHome() / "fixtures" / "atlas_plain.mp4";
        std::filesystem::create_directories(out.parent_path());
        if (!std::filesystem::exists(out) &&
            !test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-c:v", "libx264",
                              "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-keyint_min", "25",
                              "-sc_threshold", "0", out.string()}))
            return std::string();
        return out.string();
    }();
    return path;
}

std::string rotatedClip() {
    static const std::string path = [] {
        const std::string plain = plainClip();
        const auto out = test::privateHome() / "fixtures" / "atlas_rotated.mp4";
        if (plain.empty()) return std::string();
        if (!std::filesystem::exists(out) &&
            !test::runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", out.string()}))
            return std::string();
        return out.string();
    }();
    return path;
}

Builder::Options opts(int mode, int rotation = 0) {
    Builder::Options o;
    o.mode = mode;
    o.rotation90Step = rotation;
    return o;
}

TEST(ThumbnailAtlasBuilder, DenseAnchorsCoverTheDurationUpToTheCap) {
    struct Case {
        int64_t durationUs, anchorUs;
        std::size_t count;
        uint32_t side;
    };
    const Case cases[] = {
        {10500000, 1000000, 11, 4},
        {10000000, 1000000, 10, 4},
        {1, 1000000, 1, 1},
        {65536ll * 1000000, 1000000, 65535, 256},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.durationUs);
        const auto anchors = Builder::selectDenseAnchors(c.durationUs, c.anchorUs, "x");
        ASSERT_EQ(anchors.size(), c.count);
        EXPECT_EQ(anchors.front(), 0);
        EXPECT_EQ(anchors.back(), int64_t(c.count - 1) * c.anchorUs);
        EXPECT_EQ(Builder::gridSideFor(uint32_t(c.count)), c.side);
    }
    EXPECT_TRUE(Builder::selectDenseAnchors(0, 1000000, "x").empty());
    EXPECT_EQ(Builder::gridSideFor(16), 4u);
    EXPECT_EQ(Builder::gridSideFor(17), 5u);
}

TEST(ThumbnailAtlasBuilder, SparseAnchorsFallBackOnUselessKeyframeIndexes) {
    struct Case {
        const char *name;
        std::vector<int64_t> keyframes;
        int64_t durationUs;
        bool fellBack;
        std::size_t count;
        int64_t medianUs;
    };
    std::vector<int64_t> every500us;
    for (int i = 0; i < 100; ++i) every500us.push_back(i * 500);
    const Case cases[] = {
        {"every 2 s, last at the end", {0, 2000000, 4000000, 6000000, 8000000, 10000000}, 10000000, false, 5, 2000000},
        {"one gap over half", {0, 6000000}, 10000000, true, 0, 0},
        {"single keyframe", {0}, 10000000, true, 0, 0},
        {"all at or after the end", {10000000, 12000000}, 10000000, true, 0, 0},
        {"median below 1 ms", every500us, 60000, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = Builder::selectSparseAnchors(c.keyframes, c.durationUs, "x");
        EXPECT_EQ(s.fellBack, c.fellBack);
        EXPECT_EQ(s.anchors.size(), c.count);
        EXPECT_EQ(s.medianUs, c.medianUs);
    }
    EXPECT_EQ(Builder::medianPositiveDeltaUs({0, 1, 3, 6, 6}), 2);  // deltas 1, 2, 3: upper median
}

TEST(ThumbnailAtlasBuilder, RotatedSourceBuildsTurnedCellsAndMapsBackBitExact) {
    const std::string plain = plainClip(), rotated = rotatedClip();
    ASSERT_FALSE(rotated.empty());
    MediaSourceReader probe;
    ASSERT_EQ(probe.open(rotated), 0);
    const int steps = probe.info().rotationDeg / 90;
    ASSERT_NE(steps % 4, 0) << "fixture carries no rotation";

    auto turned = Builder(opts(Builder::Dense, steps)).build(QString::fromStdString(rotated), "r", nullptr, {}, 0, {}, {});
    auto upright = Builder(opts(Builder::Dense, 0)).build(QString::fromStdString(plain), "p", nullptr, {}, 0, {}, {});
    ASSERT_TRUE(turned.atlas);
    ASSERT_TRUE(upright.atlas);
    EXPECT_EQ(turned.padded, 0);
    EXPECT_EQ(turned.atlas->count(), 6u);
    EXPECT_EQ(ThumbnailAtlas::rotationStepOf(turned.atlas->flagsV2()), ThumbnailAtlas::normaliseQuarterTurns(steps));
    for (uint32_t s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(turned.atlas->cellImage(s), rotateByQuarterTurns(upright.atlas->cellImage(s), steps));
    }
    // A cell is the picture, not the placeholder.
    EXPECT_NE(turned.atlas->cellImage(2).pixel(40, 40), 0xFF000000u);

    test::TempDir dir;
    const auto sidecar = dir / "rot.atlas";
    ASSERT_TRUE(Builder::writeSidecar(*turned.atlas, sidecar));
    auto mapped = ThumbnailAtlas::loadFromFile(sidecar);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->flagsV2(), turned.atlas->flagsV2());
    EXPECT_EQ(mapped->anchorTimesUs(), turned.atlas->anchorTimesUs());
    ASSERT_EQ(mapped->pixelBytes(), turned.atlas->pixelBytes());
    EXPECT_EQ(std::memcmp(mapped->pixels(), turned.atlas->pixels(), mapped->pixelBytes()), 0);
}

TEST(ThumbnailAtlasBuilder, ProgressiveResultsArriveInOrderAndMatchTheFinalAtlas) {
    const std::string clip = plainClip();
    ASSERT_FALSE(clip.empty());
    std::vector<std::string> events;
    std::shared_ptr<ThumbnailAtlas> progressive;
    QImage hero;
    auto result = Builder(opts(Builder::Sparse))
                      .build(QString::fromStdString(clip), "h", nullptr,
                             [&](const QImage &img) {
                                 events.push_back("hero");
                                 hero = img;
                             },
                             0,
                             [&](std::shared_ptr<ThumbnailAtlas> a) {
                                 events.push_back("progressive");
                                 progressive = std::move(a);
                             },
                             [&](uint32_t slot, const QImage &) { events.push_back("slot" + std::to_string(slot)); });
    ASSERT_TRUE(result.atlas);
    EXPECT_EQ(result.mode, Builder::Sparse);
    EXPECT_TRUE(result.atlas->isSparse());
    EXPECT_EQ(result.atlas->anchorUs(), 1000000);
    const std::vector<std::string> expected = {"progressive", "hero", "slot0", "slot1", "slot2",
                                               "slot3",       "slot4", "slot5"};
    EXPECT_EQ(events, expected);
    ASSERT_TRUE(progressive);
    EXPECT_TRUE(progressive->fillComplete());
    EXPECT_EQ(progressive->snapshot(), result.atlas->snapshot());
    EXPECT_EQ(hero, result.atlas->cellImage(0));
}

TEST(ThumbnailAtlasBuilder, SparseCellsShowTheKeyframeAtTheirAnchor) {
    // Keyframes sit on every whole second, so sparse and dense anchors agree
    // and so must the pictures.
    const std::string clip = plainClip();
    ASSERT_FALSE(clip.empty());
    auto sparse = Builder(opts(Builder::Sparse)).build(QString::fromStdString(clip), "s", nullptr, {}, 0, {}, {});
    auto dense = Builder(opts(Builder::Dense)).build(QString::fromStdString(clip), "d", nullptr, {}, 0, {}, {});
    ASSERT_TRUE(sparse.atlas);
    ASSERT_TRUE(dense.atlas);
    ASSERT_EQ(sparse.atlas->anchorTimesUs(), dense.atlas->anchorTimesUs());
    for (uint32_t s = 0; s < dense.atlas->count(); ++s)
        EXPECT_EQ(sparse.atlas->cellImage(s), dense.atlas->cellImage(s)) << "slot " << s;
}

TEST(ThumbnailAtlasBuilder, CancelDuringDecodingWritesNothing) {
    const std::string clip = plainClip();
    ASSERT_FALSE(clip.empty());
    test::TempDir dir;
    const auto sidecar = dir / "c.atlas";
    std::atomic<bool> cancel{false};
    int slotsAfterCancel = 0;
    auto result = Builder(opts(Builder::Dense))
                      .buildAndWrite(QString::fromStdString(clip), "c", sidecar, &cancel,
                                     [&](const QImage &) { cancel = true; }, 0, {},
                                     [&](uint32_t, const QImage &) { slotsAfterCancel += cancel ? 1 : 0; });
    EXPECT_FALSE(result.atlas);
    EXPECT_FALSE(std::filesystem::exists(sidecar));
    EXPECT_LE(slotsAfterCancel, 1);  // only the slot of the hero itself
}

TEST(ThumbnailAtlasBuilder, UnreadableSourcesFailWithoutAnAtlas) {
    test::TempDir dir;
    test::writeFile(dir / "junk.mp4", std::string(4096, 'j'));
    const auto audioOnly = test::makeAudioFixture("atlas_audio_only.m4a", 1.0);
    const std::string sources[] = {"", (dir / "missing.mp4").string(), (dir / "junk.mp4").string(),
                                   audioOnly.string()};
    for (const auto &src : sources) {
        SCOPED_TRACE(src);
        auto r = Builder(opts(Builder::Sparse)).buildAndWrite(QString::fromStdString(src), "x", dir / "x.atlas",
                                                              nullptr, {}, 0, {}, {});
        EXPECT_FALSE(r.atlas);
        EXPECT_FALSE(std::filesystem::exists(dir / "x.atlas"));
    }
}

TEST(ThumbnailAtlasBuilder, FrameToCellCoversAndCropsTheCentre) {
    // A 4:3 frame whose left and right eighths are white and middle black: the
    // square cover crop keeps only the black middle.
    VideoFrameYuv420 f;
    f.width = 64;
    f.height = 48;
    f.strides = {64, 32, 32};
    f.planes[0].assign(64 * 48, 16);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 8 || x >= 56) f.planes[0][std::size_t(y * 64 + x)] = 235;
    f.planes[1].assign(32 * 24, 128);
    f.planes[2].assign(32 * 24, 128);
    const QImage cell = yuvFrameToBgraImage(f, 24, 24);
    ASSERT_EQ(cell.size(), QSize(24, 24));
    EXPECT_EQ(qGray(cell.pixel(0, 12)), 0);
    EXPECT_EQ(qGray(cell.pixel(23, 12)), 0);
    VideoFrameYuv420 empty;
    EXPECT_TRUE(yuvFrameToBgraImage(empty, 24, 24).isNull());
    EXPECT_TRUE(yuvFrameToBgraImage(f, 0, 24).isNull());
    VideoFrameYuv420 shortPlane = f;
    shortPlane.planes[2].resize(10);
    EXPECT_TRUE(yuvFrameToBgraImage(shortPlane, 24, 24).isNull());
}

} // namespace
} // namespace jx
