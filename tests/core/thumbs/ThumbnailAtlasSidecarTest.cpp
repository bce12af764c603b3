// The sidecar format: what the writer puts on disk, what the mapped loader
// accepts, and which malformed files it deletes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

using test::LogCapture;
using test::TempDir;

// An in-memory atlas whose every byte differs from its neighbours' so that an
// offset error anywhere shows.
std::unique_ptr<ThumbnailAtlas> patternAtlas(uint32_t tw, uint32_t th, uint32_t gc, uint32_t gr, uint32_t count,
                                             int64_t anchorUs = 1000000, uint32_t flags = 0) {
    std::vector<uint8_t> px(std::size_t(tw) * th * gc * gr * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 131 + i / 251) & 0xFF);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    std::vector<int64_t> anchors(count);
    for (uint32_t i = 0; i < count; ++i) anchors[i] = int64_t(i) * anchorUs;
    return ThumbnailAtlas::fromInMemory(tw, th, gc, gr, count, std::move(anchors), std::move(px), anchorUs, flags);
}

void putU32(std::string &bytes, std::size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[off + i] = char((v >> (8 * i)) & 0xFF);
}

TEST(ThumbnailAtlasSidecar, WrittenFileMapsBackBitExact) {
    TempDir dir;
    auto atlas = patternAtlas(80, 80, 4, 4, 10, 1000000, (3u << 1) | 1u);
    ASSERT_TRUE(atlas);
    const auto path = dir / "nested" / "folder" / "abc.atlas";  // folders are created
    LogCapture log;
    ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(*atlas, path));
    EXPECT_TRUE(log.contains("bytes=409736"));
    EXPECT_EQ(std::filesystem::file_size(path), 409736u);

    const std::string bytes = test::readFile(path);
    EXPECT_EQ(bytes.substr(0, 4), "JXAT");
    EXPECT_EQ(bytes[7], 4);
    EXPECT_EQ(bytes[32], 1);
    EXPECT_EQ(bytes.substr(36, 12), std::string(12, '\0'));

    auto loaded = ThumbnailAtlas::loadFromFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isValid());
    EXPECT_FALSE(loaded->isMutable());
    EXPECT_EQ(loaded->count(), 10u);
    EXPECT_EQ(loaded->gridCols(), 4u);
    EXPECT_EQ(loaded->flagsV2(), atlas->flagsV2());
    EXPECT_EQ(ThumbnailAtlas::rotationStepOf(loaded->flagsV2()), 3);
    EXPECT_EQ(loaded->anchorTimesUs(), atlas->anchorTimesUs());
    ASSERT_EQ(loaded->pixelBytes(), atlas->pixelBytes());
    EXPECT_EQ(std::memcmp(loaded->pixels(), atlas->pixels(), atlas->pixelBytes()), 0);
    EXPECT_EQ(loaded->image().width(), 320);
    EXPECT_EQ(loaded->image().pixel(5, 7), atlas->image().pixel(5, 7));
}

TEST(ThumbnailAtlasSidecar, RewriteReplacesTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const auto path = dir / "old.atlas";
    test::writeFile(path, "previous");
    auto good = patternAtlas(8, 8, 2, 2, 3);
    ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(*good, path));
    EXPECT_EQ(std::filesystem::file_size(path), 56u + 24u + 8u * 8u * 4u * 4u);
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "old.atlas") << "temporary file left behind";
}

struct MalformedCase {
    const char *name;
    std::function<void(std::string &)> edit;
    bool loads;
};

TEST(ThumbnailAtlasSidecar, MalformedFilesAreDeletedAndGoodOnesKept) {
    // A valid 2x2 grid of 4x4 cells with 3 anchors; each case edits its bytes.
    TempDir dir;
    const auto base = dir / "base.atlas";
    ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(*patternAtlas(4, 4, 2, 2, 3), base));
    const std::string good = test::readFile(base);

    const MalformedCase cases[] = {
        {"47 bytes", [](std::string &b) { b.resize(47); }, false},
        {"48 bytes (no tail)", [](std::string &b) { b.resize(48); }, false},
        {"bad magic", [](std::string &b) { b[0] = 'X'; }, false},
        {"nonzero byte 5", [](std::string &b) { b[5] = 1; }, false},
        {"versions 3 and 3", [](std::string &b) { b[7] = 3; putU32(b, 8, 3); }, false},
        {"versions 4 and 5", [](std::string &b) { putU32(b, 8, 5); }, false},
        {"zero width", [](std::string &b) { putU32(b, 12, 0); }, false},
        {"count equal to grid", [](std::string &b) { putU32(b, 28, 4); b.insert(56 + 24, 8, '\0'); }, true},
        {"count grid plus one", [](std::string &b) { putU32(b, 28, 5); b.insert(56 + 24, 16, '\0'); }, false},
        {"anchorUs 999", [](std::string &b) { putU32(b, 48, 999); }, false},
        {"anchorUs 1000", [](std::string &b) { putU32(b, 48, 1000); }, true},
        {"anchorUs 60000000", [](std::string &b) { putU32(b, 48, 60000000); }, true},
        {"anchorUs 60000001", [](std::string &b) { putU32(b, 48, 60000001); }, false},
        {"one byte short", [](std::string &b) { b.pop_back(); }, false},
        {"one byte long", [](std::string &b) { b.push_back('x'); }, true},
        // Dimensions whose pixel size overflows 64 bits must not pass the size check.
        {"overflowing dims",
         [](std::string &b) {
             for (std::size_t off : {12u, 16u, 20u, 24u}) putU32(b, off, 0xFFFFFFFFu);
         },
         false},
        {"image wider than an int",
         [](std::string &b) {
             putU32(b, 12, 0x40000000u);
             putU32(b, 20, 4u);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.edit(bytes);
        const auto path = dir / "case.atlas";
        test::writeFile(path, bytes);
        auto atlas = ThumbnailAtlas::loadFromFile(path);
        EXPECT_EQ(bool(atlas), c.loads);
        EXPECT_EQ(std::filesystem::exists(path), c.loads);
    }
}

TEST(ThumbnailAtlasSidecar, MissingAndEmptyFilesAreLeftAlone) {
    TempDir dir;
    EXPECT_FALSE(ThumbnailAtlas::loadFromFile(dir / "none.atlas"));
    EXPECT_FALSE(ThumbnailAtlas::loadFromFile(dir / "none" / "deeper.atlas"));
    const auto empty = dir / "empty.atlas";
    test::writeFile(empty, "");
    EXPECT_FALSE(ThumbnailAtlas::loadFromFile(empty));
    EXPECT_TRUE(std::filesystem::exists(empty));
    // A folder in place of the file is no sidecar and stays.
    std::filesystem::create_directories(dir / "folder.atlas");
    EXPECT_FALSE(ThumbnailAtlas::loadFromFile(dir / "folder.atlas"));
    EXPECT_TRUE(std::filesystem::exists(dir / "folder.atlas"));
}

TEST(ThumbnailAtlasSidecar, MappedAtlasSurvivesTheFileBeingReplaced) {
    TempDir dir;
    const auto path = dir / "h.atlas";
    auto first = patternAtlas(8, 8, 2, 2, 4);
    ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(*first, path));
    auto mapped = ThumbnailAtlas::loadFromFile(path);
    ASSERT_TRUE(mapped);
    auto second = patternAtlas(8, 8, 3, 3, 9);
    ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(*second, path));
    // The old mapping still reads the old, complete pixels.
    EXPECT_EQ(std::memcmp(mapped->pixels(), first->pixels(), first->pixelBytes()), 0);
    auto remapped = ThumbnailAtlas::loadFromFile(path);
    ASSERT_TRUE(remapped);
    EXPECT_EQ(remapped->count(), 9u);
}

TEST(ThumbnailAtlas, FromInMemoryRejectsInconsistentArguments) {
    struct Case {
        const char *name;
        uint32_t gc, gr, count;
        std::size_t anchors, pixels;
        int64_t anchorUs;
    };
    const std::size_t cell = 4 * 4 * 4;
    const Case cases[] = {
        {"zero grid", 0, 2, 0, 0, 0, 1000000},
        {"count above grid", 2, 2, 5, 5, 4 * cell, 1000000},
        {"anchor count differs", 2, 2, 3, 2, 4 * cell, 1000000},
        {"pixel count differs", 2, 2, 3, 3, 4 * cell - 1, 1000000},
        {"anchorUs 999", 2, 2, 3, 3, 4 * cell, 999},
        {"anchorUs 60000001", 2, 2, 3, 3, 4 * cell, 60000001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ThumbnailAtlas::fromInMemory(4, 4, c.gc, c.gr, c.count, std::vector<int64_t>(c.anchors),
                                                  std::vector<uint8_t>(c.pixels), c.anchorUs, 0));
    }
}

TEST(ThumbnailAtlas, ProgressiveCellsLandInTheirSlotAndBadWritesChangeNothing) {
    auto atlas = ThumbnailAtlas::allocateProgressive(4, 4, 3, 3, 7, std::vector<int64_t>(7), 1000000, 0, 0xFF000000u);
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(atlas->isMutable());
    EXPECT_EQ(atlas->image().pixel(11, 11), 0xFF000000u);

    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(0xFFFF0000u);
    atlas->markSlotDirty(5, red);  // column 2, row 1
    EXPECT_EQ(atlas->image().pixel(8, 4), 0xFFFF0000u);
    EXPECT_EQ(atlas->image().pixel(11, 7), 0xFFFF0000u);
    EXPECT_EQ(atlas->image().pixel(7, 4), 0xFF000000u);
    EXPECT_EQ(atlas->image().pixel(8, 8), 0xFF000000u);
    EXPECT_EQ(atlas->takeDirtySlots(), std::vector<uint32_t>{5});

    const QImage before = atlas->snapshot();
    QImage wrongSize(5, 4, QImage::Format_RGB32);
    wrongSize.fill(0xFF00FF00u);
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(0xFF00FF00u);
    atlas->markSlotDirty(7, green);  // slot == count
    atlas->markSlotDirty(0, wrongSize);
    EXPECT_EQ(atlas->snapshot(), before);
    EXPECT_TRUE(atlas->takeDirtySlots().empty());

    auto immutable = patternAtlas(4, 4, 2, 2, 4);
    const QImage fixed = immutable->snapshot();
    immutable->markSlotDirty(0, green);
    EXPECT_EQ(immutable->snapshot(), fixed);
}

} // namespace
} // namespace jx
