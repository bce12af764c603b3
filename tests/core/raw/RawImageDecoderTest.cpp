#include <gtest/gtest.h>

#include "core/raw/DngTestWriter.h"
#include "core/raw/RawImageDecoder.h"
#include "support/MediaFixtures.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace {

using namespace jx;
using jx::test::LogCapture;

TEST(RawDecoder, CameraRawPathTable) {
    struct Case {
        const char *path;
        bool raw;
    } cases[] = {
        {"a.cr2", true}, {"IMG_1.CR2", true}, {"x.Cr3", true}, {"/p/q.arw", true}, {"n.NEF", true},
        {"f.raf", true}, {"p.rw2", true},     {"d.dng", true}, {"photo.tif", false}, {"photo.raw", false},
        {"dng", false},  {"a.dng.jpg", false}, {"", false},    {"\xC3\xA9t\xC3\xA9.DNG", true},
    };
    for (const auto &c : cases) EXPECT_EQ(isCameraRawPath(c.path), c.raw) << c.path;
}

// A W x H RGB picture whose pixel (x, y) holds the id y * W + x in its red byte.
DecodedPhoto idImage(int w, int h) {
    DecodedPhoto p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h) * 3, 0);
    for (int i = 0; i < w * h; ++i) p.pixels[size_t(i) * 3] = uint8_t(i);
    return p;
}

uint8_t idAt(const DecodedPhoto &p, int x, int y) { return p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * 3]; }

TEST(RawDecoder, FlipCodeTable) {
    // 3 x 2 source:  0 1 2 / 3 4 5
    struct Case {
        int flip;
        int w, h;
        std::vector<uint8_t> rowMajor;
    } cases[] = {
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {3, 3, 2, {5, 4, 3, 2, 1, 0}},    // half turn
        {1, 3, 2, {2, 1, 0, 5, 4, 3}},    // mirror columns
        {2, 3, 2, {3, 4, 5, 0, 1, 2}},    // mirror rows
        {6, 2, 3, {3, 0, 4, 1, 5, 2}},    // quarter turn clockwise: top-left goes top-right
        {5, 2, 3, {2, 5, 1, 4, 0, 3}},    // quarter turn anticlockwise
    };
    for (const auto &c : cases) {
        DecodedPhoto p = idImage(3, 2);
        rawdetail::applyRawFlip(p, c.flip);
        ASSERT_EQ(p.width, c.w) << c.flip;
        ASSERT_EQ(p.height, c.h) << c.flip;
        std::vector<uint8_t> got;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) got.push_back(idAt(p, x, y));
        EXPECT_EQ(got, c.rowMajor) << "flip " << c.flip;
    }
}

TEST(RawDecoder, DownscaleTable) {
    struct Case {
        int w, h, maxEdge;
        int outW, outH;
    } cases[] = {
        {6000, 4000, 1920, 1920, 1280},
        {600, 400, 600, 600, 400},   // equal: untouched
        {600, 400, 0, 600, 400},     // no limit
        {300, 200, 600, 300, 200},   // never enlarged
        {1000, 3, 10, 10, 1},        // raised to at least 1
        {333, 1000, 100, 33, 100},   // 33.3 rounds to 33
    };
    for (const auto &c : cases) {
        DecodedPhoto p;
        p.width = c.w;
        p.height = c.h;
        p.pixels.assign(size_t(c.w) * size_t(c.h) * 3, 100);
        rawdetail::downscaleRgbToLongEdge(p, c.maxEdge);
        EXPECT_EQ(p.width, c.outW) << c.w << "x" << c.h << " -> " << c.maxEdge;
        EXPECT_EQ(p.height, c.outH);
        EXPECT_TRUE(p.isValid(3));
        EXPECT_EQ(p.pixels[0], 100);  // area averaging keeps a flat colour
    }
}

TEST(RawDecoder, UnreadableFilesFailAtOnceInBothDecodes) {
    jx::test::TempDir dir;
    const auto fake = dir / "fake.dng";
    jx::test::writeFile(fake, std::string(4096, '\x11'));
    const auto truncated = dir / "trunc.cr2";
    jx::test::writeFile(truncated, std::string("II*\0\x10\0\0\0CR\x02\0", 12));
    for (const auto &p : {fake, truncated, dir / "missing.nef"}) {
        LogCapture log;
        DecodedPhoto photo;
        EXPECT_FALSE(decodeRawImage(p.string(), &photo)) << p;
        EXPECT_TRUE(log.contains("RawImageDecoder: open_file failed for '" + p.string() + "'") ||
                    log.contains("RawImageDecoder: unpack failed for '" + p.string() + "'"))
            << p;
        log.clear();
        EXPECT_FALSE(decodeRawImagePreview(p.string(), &photo, 512)) << p;
        EXPECT_FALSE(log.contains("half_size")) << "no half-size attempt after a failed open";
    }
    LogCapture log;
    EXPECT_FALSE(decodeRawImage(fake.string(), nullptr));
    EXPECT_TRUE(log.contains("RawImageDecoder::decodeRawImage: out == nullptr (caller bug)"));
    EXPECT_FALSE(decodeRawImagePreview(fake.string(), nullptr, 0));
    EXPECT_TRUE(log.contains("RawImageDecoder::decodeRawImagePreview: out == nullptr (caller bug)"));
}

} // namespace

namespace {

using jx::test::DngSpec;

std::string writeDng(const jx::test::TempDir &dir, const std::string &name, const DngSpec &spec) {
    const auto path = dir / name;
    jx::test::writeFile(path, jx::test::buildDng(spec));
    return path.string();
}

// 'r' red, 'm' magenta, 'b' blue, 'd' dark: the preview's four quadrants.
char quadrant(const DecodedPhoto &p, int x, int y) {
    const uint8_t *px = &p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    const bool r = px[0] > 128, b = px[2] > 128;
    return r && b ? 'm' : r ? 'r' : b ? 'b' : 'd';
}

std::string corners(const DecodedPhoto &p) {
    return {quadrant(p, 0, 0), quadrant(p, p.width - 1, 0), quadrant(p, 0, p.height - 1),
            quadrant(p, p.width - 1, p.height - 1)};
}

TEST(RawDecoderDng, FullQualityDecodeIsTurnedByTheCamera) {
    jx::test::TempDir dir;
    DngSpec spec;
    spec.orientation = 6;
    const auto path = writeDng(dir, "turned.dng", spec);
    LogCapture log;
    DecodedPhoto photo;
    ASSERT_TRUE(decodeRawImage(path, &photo));
    EXPECT_EQ(photo.width, 48);
    EXPECT_EQ(photo.height, 64);
    EXPECT_TRUE(photo.isValid(3));
    EXPECT_TRUE(log.contains("RawImageDecoder: full-quality decode '" + path + "' 48x64"));
}

TEST(RawDecoderDng, PreviewTable) {
    struct Case {
        int orientation;
        int maxEdge;
        int w, h;
        const char *corners;  // "" when the half-size fallback answers
        bool halfSize;
    } cases[] = {
        {1, 0, 32, 24, "rdmb", false},    // no limit: any preview at its own size
        {6, 0, 24, 32, "mrbd", false},    // quarter turn clockwise: top-left goes top-right
        {3, 0, 32, 24, "bmdr", false},    // half turn
        {8, 0, 24, 32, "dbrm", false},    // quarter turn anticlockwise
        {1, 32, 32, 24, "rdmb", false},   // long edge equal to the limit: unscaled
        {1, 16, 16, 12, "rdmb", false},   // scaled down
        {1, 33, 32, 24, "", true},        // too small: half-size decode, never enlarged
    };
    for (const auto &c : cases) {
        jx::test::TempDir dir;
        DngSpec spec;
        spec.orientation = c.orientation;
        const auto path = writeDng(dir, "p.dng", spec);
        LogCapture log;
        DecodedPhoto photo;
        ASSERT_TRUE(decodeRawImagePreview(path, &photo, c.maxEdge)) << c.orientation << "/" << c.maxEdge;
        EXPECT_EQ(photo.width, c.w) << c.orientation << "/" << c.maxEdge;
        EXPECT_EQ(photo.height, c.h) << c.orientation << "/" << c.maxEdge;
        EXPECT_TRUE(photo.isValid(3));
        if (!c.halfSize) {
            EXPECT_EQ(corners(photo), c.corners) << c.orientation << "/" << c.maxEdge;
            EXPECT_TRUE(log.contains("RawImageDecoder: embedded-preview decode"));
        } else {
            EXPECT_TRUE(log.contains("embedded preview 32x24 too small for maxLongEdge=33"));
            EXPECT_TRUE(log.contains("RawImageDecoder: half_size fallback decode '" + path + "' 32x24"));
        }
    }
}

TEST(RawDecoderDng, JpegPreviewIsDecoded) {
    const auto jpg = jx::test::makeImageFixture("raw_preview.jpg", 40, 30);
    ASSERT_FALSE(jpg.empty());
    jx::test::TempDir dir;
    DngSpec spec;
    spec.previewWidth = 40;
    spec.previewHeight = 30;
    spec.previewJpeg = jx::test::readFile(jpg);
    const auto path = writeDng(dir, "jpeg.dng", spec);
    DecodedPhoto photo;
    ASSERT_TRUE(decodeRawImagePreview(path, &photo, 0));
    EXPECT_EQ(photo.width, 40);
    EXPECT_EQ(photo.height, 30);
    // A corrupt JPEG preview sends the call to the half-size decode.
    spec.previewJpeg.assign(spec.previewJpeg.size(), '\x33');
    const auto broken = writeDng(dir, "badjpeg.dng", spec);
    LogCapture log;
    ASSERT_TRUE(decodeRawImagePreview(broken, &photo, 0));
    EXPECT_TRUE(log.contains("half_size fallback decode"));
}

} // namespace
