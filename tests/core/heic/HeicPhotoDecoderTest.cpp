#include <gtest/gtest.h>

#include "core/heic/HeicContainer.h"
#include "core/heic/HeicPhotoDecoder.h"
#include "core/heic/HeifTestWriter.h"
#include "core/heif/HeifPhotoDecoder.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"


namespace {

using namespace jx;
using jx::test::Bytes;
using jx::test::GridSpec;
using jx::test::LogCapture;

// The dominant channel of a pixel: 'r', 'g', 'b' or 'w' (all bright).
char colourAt(const DecodedPhoto &p, int x, int y) {
    const uint8_t *px = &p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
    if (px[0] > 180 && px[1] > 180 && px[2] > 180) return 'w';
    if (px[0] > 180 && px[1] < 80 && px[2] < 80) return 'r';
    if (px[1] > 80 && px[0] < 80 && px[2] < 80) return 'g';
    if (px[2] > 180 && px[0] < 80 && px[1] < 80) return 'b';
    return '?';
}

std::string corners(const DecodedPhoto &p) {
    return {colourAt(p, 0, 0), colourAt(p, p.width - 1, 0), colourAt(p, 0, p.height - 1),
            colourAt(p, p.width - 1, p.height - 1)};
}

class HeicGrid : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *c : {"red", "green", "blue", "white"}) tiles.push_back(jx::test::colourTile(c, 64, 64));
        for (const auto &t : tiles)
            if (t.config.empty()) GTEST_SKIP() << "heif-enc unavailable";
    }
    std::string write(const GridSpec &g, const std::string &name) {
        const auto bytes = jx::test::buildGridHeif(g);
        const auto path = dir / name;
        jx::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }
    GridSpec spec() {
        GridSpec g;
        g.tiles = tiles;  // item ids 2 red, 3 green, 4 blue, 5 white
        g.canvasWidth = 120;
        g.canvasHeight = 100;
        g.dimgOrder = {4, 2, 5, 3};
        return g;
    }
    std::vector<heic::HeicCodedItem> tiles;
    jx::test::TempDir dir;
};

TEST_F(HeicGrid, TilesArePlacedByItemIdAndClippedToTheCanvas) {
    const auto path = write(spec(), "grid.heic");
    LogCapture log;
    DecodedPhoto photo;
    ASSERT_TRUE(decodeHeicImage(path, &photo));
    EXPECT_EQ(photo.width, 120);
    EXPECT_EQ(photo.height, 100);
    EXPECT_TRUE(photo.isValid(4));
    EXPECT_EQ(corners(photo), "brwg");
    EXPECT_EQ(colourAt(photo, 63, 63), 'b');
    EXPECT_EQ(colourAt(photo, 64, 64), 'g');
    EXPECT_EQ(photo.pixels[3], 255);  // opaque where a tile landed
    EXPECT_TRUE(log.contains("2x2 tiles (4 of 4 streams) → 120x100 mappedByItemId=true"));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(probeHeicSize(path, &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 100);
}

TEST_F(HeicGrid, OrientationTable) {
    struct Case {
        int irot;
        int imirAxis;
        int width, height;
        const char *corners;
    } cases[] = {
        {1, -1, 100, 120, "rgbw"},   // a quarter turn anticlockwise
        {3, -1, 100, 120, "wbgr"},   // a quarter turn clockwise
        {2, -1, 120, 100, "gwrb"},   // a half turn
        {-1, 0, 120, 100, "rbgw"},   // left-right mirror
        {-1, 1, 120, 100, "brwg"},   // top-bottom mirror is not applied
        {1, 0, 100, 120, "grwb"},    // rotation before mirroring
    };
    for (const auto &c : cases) {
        GridSpec g = spec();
        g.irot = c.irot;
        g.imirAxis = c.imirAxis;
        const auto path = write(g, "orient_" + std::to_string(c.irot) + "_" + std::to_string(c.imirAxis) + ".heic");
        DecodedPhoto photo;
        ASSERT_TRUE(decodeHeicImage(path, &photo));
        EXPECT_EQ(photo.width, c.width) << c.irot << "/" << c.imirAxis;
        EXPECT_EQ(photo.height, c.height);
        EXPECT_EQ(corners(photo), c.corners) << c.irot << "/" << c.imirAxis;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(probeHeicSize(path, &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST_F(HeicGrid, UnmatchedTileListFallsBackToRasterOrder) {
    GridSpec g = spec();
    g.dimgOrder = {4, 2, 9, 3};  // item 9 does not exist
    const auto path = write(g, "raster.heic");
    LogCapture log;
    DecodedPhoto photo;
    ASSERT_TRUE(decodeHeicImage(path, &photo));
    EXPECT_EQ(corners(photo), "rgbw");
    EXPECT_TRUE(log.contains("has no usable item-ID tile mapping (dimgOrder=4 entries, 3 streams matched)"));
}

TEST_F(HeicGrid, DescriptorInAnotherItemFallsBackToCanvasOverTile) {
    GridSpec g = spec();
    g.gridInIdat = false;  // construction method 2: no descriptor, ceil(120/64) x ceil(100/64)
    const auto path = write(g, "method2.heic");
    LogCapture log;
    DecodedPhoto photo;
    ASSERT_TRUE(decodeHeicImage(path, &photo));
    EXPECT_TRUE(log.contains("2x2 tiles"));
    EXPECT_EQ(corners(photo), "brwg");
}

TEST_F(HeicGrid, BrokenTilesLeaveTheirRegionBlankAndAllBrokenFails) {
    GridSpec g = spec();
    g.tiles[1].data.assign(g.tiles[1].data.size(), 0x5A);  // green tile: garbage
    const auto path = write(g, "one_bad.heic");
    LogCapture log;
    DecodedPhoto photo;
    ASSERT_TRUE(decodeHeicImage(path, &photo));
    EXPECT_TRUE(log.contains("failed to decode -- leaving that canvas region blank"));
    EXPECT_EQ(photo.pixels[(size_t(99) * 120 + 119) * 4 + 3], 0);  // transparent where green was

    for (auto &t : g.tiles) t.data.assign(t.data.size(), 0x5A);
    const auto allBad = write(g, "all_bad.heic");
    EXPECT_FALSE(decodeHeicImage(allBad, &photo));
}

TEST_F(HeicGrid, OversizedCanvasIsRefused) {
    GridSpec g = spec();
    g.canvasWidth = 65535;
    g.canvasHeight = 65535;
    const auto path = write(g, "huge.heic");
    LogCapture log;
    DecodedPhoto photo;
    EXPECT_FALSE(decodeHeicImage(path, &photo));
    EXPECT_TRUE(log.contains("canvas 65535x65535 refused"));
}

TEST(HeicSingle, HeifEncFileDecodesLikeLibheif) {
    const auto png = jx::test::makeImageFixture("heic_src.png", 64, 48).string();
    const auto dir = jx::test::privateHome() / "fixtures";
    const auto heic = jx::test::heifEnc(png, (dir / "single.heic").string());
    if (heic.empty()) GTEST_SKIP() << "heif-enc unavailable";
    DecodedPhoto ours, lib;
    ASSERT_TRUE(decodeHeicImage(heic, &ours));
    ASSERT_TRUE(decodeHeifImage(heic, &lib));
    ASSERT_EQ(ours.width, 64);
    ASSERT_EQ(ours.height, 48);
    ASSERT_EQ(lib.width, 64);
    ASSERT_EQ(lib.pixels.size(), ours.pixels.size());
    double diff = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) diff += std::abs(int(ours.pixels[i]) - int(lib.pixels[i]));
    EXPECT_LT(diff / double(ours.pixels.size()), 6.0);  // same picture, up to colour conversion rounding
    int32_t w = 0, h = 0;
    ASSERT_TRUE(probeHeicSize(heic, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
}

TEST(HeicSingle, OtherStillImagesDecodeAsOneImage) {
    const auto png = jx::test::makeImageFixture("heic_other.png", 40, 30).string();
    DecodedPhoto photo;
    ASSERT_TRUE(decodeHeicImage(png, &photo));
    EXPECT_EQ(photo.width, 40);
    EXPECT_EQ(photo.height, 30);
}

TEST(HeicSingle, BadInputFailsCleanly) {
    jx::test::TempDir dir;
    const auto garbage = dir / "garbage.heic";
    jx::test::writeFile(garbage, std::string(5000, '\x7f'));
    const auto png = jx::test::makeImageFixture("heic_src.png", 64, 48).string();
    const auto heic = jx::test::heifEnc(png, (jx::test::privateHome() / "fixtures" / "single.heic").string());
    const std::string whole = jx::test::readFile(heic);
    const auto truncated = dir / "truncated.heic";
    jx::test::writeFile(truncated, whole.substr(0, whole.size() / 2));
    for (const auto &p : {garbage, truncated, dir / "missing.heic"}) {
        DecodedPhoto photo;
        EXPECT_FALSE(decodeHeicImage(p.string(), &photo)) << p;
        int32_t w = 0, h = 0;
        probeHeicSize(p.string(), &w, &h);
    }
    LogCapture log;
    EXPECT_FALSE(decodeHeicImage(heic, nullptr));
    EXPECT_TRUE(log.contains("[HEIC] decodeHeicImage: out == nullptr (caller bug)", spdlog::level::err));
    int32_t w = 0;
    EXPECT_FALSE(probeHeicSize(heic, &w, nullptr));
    EXPECT_TRUE(log.contains("[HEIC] probeHeicSize: outW/outH == nullptr (caller bug)"));
}

TEST(HeicContainer, MetaWalkAndIlocEdges) {
    using namespace jx::test;
    // A top-level box with size 1 is stepped over as 8 bytes; a grid descriptor in idat.
    Bytes pitmP;
    put16(pitmP, 1);
    Bytes ilocP = {0x44, 0x00};
    put16(ilocP, 1);
    put16(ilocP, 1);
    put16(ilocP, 1);  // construction method 1
    put16(ilocP, 0);
    put16(ilocP, 1);
    put32(ilocP, 0);
    put32(ilocP, 8);
    Bytes grid = {0, 1, 2, 4, 0, 0, 0, 0};  // flags bit 0 set (32-bit sizes): rows 3, columns 5 regardless
    Bytes meta = fullBox("meta", 0, 0, cat({fullBox("pitm", 0, 0, pitmP), fullBox("iloc", 1, 0, ilocP), box("idat", grid)}));
    Bytes file = cat({Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e'}, meta});
    LogCapture log;
    auto info = heic::parseHeicMeta(file.data(), file.size());
    EXPECT_EQ(info.gridRows, 3);
    EXPECT_EQ(info.gridColumns, 5);
    EXPECT_EQ(info.displayWidth, 0);

    Bytes noMeta = box("mdat", Bytes(20, 0));
    info = heic::parseHeicMeta(noMeta.data(), noMeta.size());
    EXPECT_EQ(info.gridRows, 0);
    EXPECT_TRUE(log.contains("[HEIC] parseHeicMeta: no valid 'meta' box found (28 bytes scanned)"));

    EXPECT_TRUE(heic::parseIloc(ilocP.data(), 7).empty());
    EXPECT_TRUE(log.contains("[HEIC] parseIloc: iloc box too small (7 bytes), skipping"));
    Bytes twoItems = {0, 0, 0, 0, 0x44, 0x00, 0, 2, 0, 7, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 4, 0};
    const auto extents = heic::parseIloc(twoItems.data(), twoItems.size());
    ASSERT_EQ(extents.size(), 1u);
    EXPECT_EQ(extents[0].itemId, 7u);
    EXPECT_EQ(extents[0].offset, 16u);
    EXPECT_EQ(extents[0].length, 4u);
    EXPECT_TRUE(log.contains("[HEIC] parseIloc: truncated at entry 1/2, returning 1 parsed so far"));
}

TEST(HeicContainer, RotateMirrorMapsPixels) {
    DecodedPhoto p;
    p.width = 3;
    p.height = 2;
    p.pixels.resize(24);
    for (int i = 0; i < 6; ++i) p.pixels[size_t(i) * 4] = uint8_t(i);  // row-major ids 0..5
    auto at = [](const DecodedPhoto &d, int x, int y) { return d.pixels[(size_t(y) * size_t(d.width) + size_t(x)) * 4]; };
    DecodedPhoto r90 = p;
    heic::rotateMirrorRgba(r90, 90, false);
    ASSERT_EQ(r90.width, 2);
    ASSERT_EQ(r90.height, 3);
    EXPECT_EQ(at(r90, 0, 0), 2);  // the top-right pixel goes to the top-left
    EXPECT_EQ(at(r90, 1, 2), 3);
    DecodedPhoto r270 = p;
    heic::rotateMirrorRgba(r270, 270, false);
    EXPECT_EQ(at(r270, 0, 0), 3);
    EXPECT_EQ(at(r270, 1, 0), 0);
    DecodedPhoto m = p;
    heic::rotateMirrorRgba(m, 0, true);
    EXPECT_EQ(at(m, 0, 0), 2);
    EXPECT_EQ(at(m, 2, 1), 3);
}

} // namespace
