// Still pictures to premultiplied RGBA (sizes, orientation, SVG, fall-backs
// and refusals) and the conversions to YUV 4:2:0 and to an alpha matte.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "render/PhotoLoader.h"
#include "support/LogCapture.h"

namespace {

using jx::RgbaPremulImage;
using jx::VideoFrameYuv420;

RgbaPremulImage solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaPremulImage img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) img.bytes.insert(img.bytes.end(), {r, g, b, a});
    return img;
}

TEST(RgbaToYuv420, FlatColoursGiveVideoRangeValues) {
    const struct {
        const char *what;
        uint8_t r, g, b, a;
        int y, u, v;
    } cases[] = {
        {"opaque white", 255, 255, 255, 255, 235, 128, 128},
        {"opaque black", 0, 0, 0, 255, 16, 128, 128},
        {"opaque red", 255, 0, 0, 255, 63, 102, 240},
        // Premultiplied half-transparent red un-premultiplies to red.
        {"half red", 128, 0, 0, 128, 63, 102, 240},
        // Alpha 1 counts as black whatever its colour bytes say.
        {"alpha 1", 1, 1, 1, 1, 16, 128, 128},
    };
    for (const auto &c : cases) {
        VideoFrameYuv420 out;
        ASSERT_TRUE(jx::convertRgbaPremulToYuv420(solid(4, 4, c.r, c.g, c.b, c.a), &out)) << c.what;
        EXPECT_EQ(out.planes[0][5], c.y) << c.what;
        EXPECT_EQ(out.planes[1][0], c.u) << c.what;
        EXPECT_EQ(out.planes[2][3], c.v) << c.what;
        EXPECT_FALSE(out.isNv12);
    }
}

TEST(RgbaToYuv420, AlphaTwoIsUnpremultipliedNotBlack) {
    // (1/255) / (2/255) = 0.5 grey: luma about 126.
    VideoFrameYuv420 out;
    ASSERT_TRUE(jx::convertRgbaPremulToYuv420(solid(2, 2, 1, 1, 1, 2), &out));
    EXPECT_NEAR(out.planes[0][0], 126, 1);
}

TEST(RgbaToYuv420, OddSizesDropTheLastColumnAndRow) {
    // Left column red, the rest white: the chroma of the first block averages
    // red and white, the second block is white.
    RgbaPremulImage img = solid(5, 3, 255, 255, 255, 255);
    for (int y = 0; y < 3; ++y) img.bytes[std::size_t(y) * 20 + 1] = img.bytes[std::size_t(y) * 20 + 2] = 0;
    VideoFrameYuv420 out;
    ASSERT_TRUE(jx::convertRgbaPremulToYuv420(img, &out));
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.strides, (std::array<int32_t, 3>{4, 2, 2}));
    EXPECT_EQ(out.planes[0].size(), 8u);
    EXPECT_EQ(out.planes[1].size(), 2u);
    EXPECT_EQ(out.planes[2].size(), 2u);
    EXPECT_EQ(out.planes[0][0], 63);
    EXPECT_EQ(out.planes[0][1], 235);
    EXPECT_EQ(out.planes[2][1], 128);
    EXPECT_GT(out.planes[2][0], 128);
}

TEST(RgbaToYuv420, RefusesMissingOutputAndUnusableInput) {
    jx::test::LogCapture log;
    VideoFrameYuv420 out;
    EXPECT_FALSE(jx::convertRgbaPremulToYuv420(solid(2, 2, 0, 0, 0, 255), nullptr));
    EXPECT_TRUE(log.contains("convertRgbaPremulToYuv420: out == nullptr"));
    RgbaPremulImage shortBytes = solid(2, 2, 0, 0, 0, 255);
    shortBytes.bytes.pop_back();
    EXPECT_FALSE(jx::convertRgbaPremulToYuv420(shortBytes, &out));
    EXPECT_TRUE(log.contains("invalid input (w=2 h=2 bytes=15)"));
    EXPECT_FALSE(jx::convertRgbaPremulToYuv420(solid(1, 7, 0, 0, 0, 255), &out));
    EXPECT_TRUE(log.contains("even-dim crop collapsed to 0x6 (input 1x7)"));
}

TEST(AlphaPlane, OnlyTransparencyInsideTheEvenRegionCounts) {
    VideoFrameYuv420 out;
    out.width = 99;
    EXPECT_FALSE(jx::alphaPlaneToYuv420(solid(4, 4, 9, 9, 9, 255), &out));
    EXPECT_EQ(out.width, 99) << "left untouched";

    RgbaPremulImage edge = solid(5, 4, 9, 9, 9, 255);
    edge.bytes[4 * 4 + 3] = 0; // last column of an odd width
    EXPECT_FALSE(jx::alphaPlaneToYuv420(edge, &out));

    RgbaPremulImage inside = solid(5, 4, 9, 9, 9, 255);
    inside.bytes[(5 + 1) * 4 + 3] = 254; // (1, 1)
    ASSERT_TRUE(jx::alphaPlaneToYuv420(inside, &out));
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.height, 4);
    EXPECT_EQ(out.planes[0][5], 254);
    EXPECT_EQ(out.planes[0][0], 255);
    EXPECT_EQ(out.planes[1], std::vector<uint8_t>(4, 128));
}

TEST(BlackYuv420, FillsLimitedRangeBlackWithHalvedChroma) {
    VideoFrameYuv420 f;
    jx::initBlackYuv420(&f, 5, 3);
    EXPECT_EQ(f.strides, (std::array<int32_t, 3>{5, 2, 2}));
    EXPECT_EQ(f.planes[0], std::vector<uint8_t>(15, 16));
    EXPECT_EQ(f.planes[1], std::vector<uint8_t>(2, 128));
    EXPECT_EQ(f.planes[2], std::vector<uint8_t>(2, 128));
}

TEST(Downscale, LongEdgeBecomesTheBoundRoundedDownToEven) {
    const struct {
        int w, h, bound, expectW, expectH;
    } cases[] = {
        {1000, 500, 0, 1000, 500},   // no bound
        {1000, 500, 2000, 1000, 500}, // larger than the picture
        {1000, 500, 1, 2, 2},        // the minimum, not 2 x 0
        {1000, 500, 301, 300, 150},
        {500, 1000, 256, 128, 256},
    };
    for (const auto &c : cases) {
        RgbaPremulImage img = solid(c.w, c.h, 10, 20, 30, 255);
        ASSERT_TRUE(img.downscaleToMaxLongEdge(c.bound));
        EXPECT_EQ(img.width, c.expectW) << c.w << "x" << c.h << " bound " << c.bound;
        EXPECT_EQ(img.height, c.expectH) << c.w << "x" << c.h << " bound " << c.bound;
        EXPECT_TRUE(img.isValid());
        EXPECT_EQ(img.bytes[0], 10);
    }
}

class PhotoFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char *name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    std::string writeImage(const char *name, int w, int h, QColor colour, const char *format) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        const std::string p = path(name);
        EXPECT_TRUE(img.save(QString::fromStdString(p), format));
        return p;
    }
    std::string writeBytes(const char *name, const QByteArray &bytes) {
        const std::string p = path(name);
        QFile f(QString::fromStdString(p));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QTemporaryDir dir;
};

TEST_F(PhotoFiles, RasterSizesFollowTheBoundAndTheEvenCrop) {
    const std::string big = writeImage("big.jpg", 4000, 3000, Qt::blue, "JPEG");
    const std::string odd = writeImage("odd.png", 3001, 2001, Qt::red, "PNG");
    const struct {
        std::string file;
        int bound, w, h;
    } cases[] = {
        {big, 1568, 1568, 1176},
        {big, 0, 4000, 3000},
        {odd, 0, 3000, 2000},
        {odd, 1000, 1000, 666},
    };
    for (const auto &c : cases) {
        RgbaPremulImage out;
        ASSERT_TRUE(jx::loadPhotoToRgbaPremul(c.file, &out, c.bound, nullptr)) << c.file;
        EXPECT_EQ(out.width, c.w) << c.file << " bound " << c.bound;
        EXPECT_EQ(out.height, c.h) << c.file << " bound " << c.bound;
        EXPECT_TRUE(out.isValid());
    }
}

// A JPEG stored 400 x 300 whose EXIF orientation 6 turns it a quarter: it is
// shown 300 x 400, and a bound of 100 gives 74 x 100 (the reader shrinks the
// stored picture to 100 x 75, then turns it; 75 rounds down to even).
TEST_F(PhotoFiles, ExifOrientationIsAppliedAfterTheBoundedDecode) {
    const std::string plain = writeImage("plain.jpg", 400, 300, Qt::green, "JPEG");
    QFile f(QString::fromStdString(plain));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray jpeg = f.readAll();
    f.close();
    const char exif[] = "\xFF\xE1\x00\x22"
                        "Exif\x00\x00"
                        "MM\x00\x2A\x00\x00\x00\x08"
                        "\x00\x01"
                        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                        "\x00\x00\x00\x00";
    jpeg.insert(2, QByteArray(exif, sizeof(exif) - 1));
    const std::string turned = writeBytes("turned.jpg", jpeg);
    const struct {
        int bound, w, h;
    } cases[] = {{0, 300, 400}, {100, 74, 100}};
    for (const auto &c : cases) {
        RgbaPremulImage out;
        ASSERT_TRUE(jx::loadPhotoToRgbaPremul(turned, &out, c.bound, nullptr));
        EXPECT_EQ(out.width, c.w) << "bound " << c.bound;
        EXPECT_EQ(out.height, c.h) << "bound " << c.bound;
    }
}

TEST_F(PhotoFiles, SvgSizesAndBranchChoiceByExtension) {
    const QByteArray sized = "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='151'>"
                             "<rect width='300' height='151' fill='#ff0000'/></svg>";
    const QByteArray unsized = "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'><g/></svg>";
    const std::string upper = writeBytes("sized.SVG", QByteArray("\xEF\xBB\xBF \n\t", 6) + sized);
    const std::string none = writeBytes("none.svg", unsized);
    const struct {
        std::string file;
        int bound, w, h;
    } cases[] = {
        {upper, 0, 300, 150}, // BOM and leading blanks removed; height rounded down to even
        {upper, 100, 100, 50},
        {none, 0, 1080, 1080},
        {none, 256, 256, 256},
    };
    for (const auto &c : cases) {
        RgbaPremulImage out;
        ASSERT_TRUE(jx::loadPhotoToRgbaPremul(c.file, &out, c.bound, nullptr)) << c.file;
        EXPECT_EQ(out.width, c.w) << c.file << " bound " << c.bound;
        EXPECT_EQ(out.height, c.h) << c.file << " bound " << c.bound;
    }
    // The SVG branch is chosen by the last extension only.
    const std::string fakePng = writeBytes("photo.svg.png", sized);
    RgbaPremulImage out;
    jx::test::LogCapture log;
    jx::loadPhotoToRgbaPremul(fakePng, &out, 0, nullptr);
    EXPECT_FALSE(log.contains("SVG branch enter"));
}

TEST_F(PhotoFiles, SvgColourMapRecoloursAndIsIgnoredForCompressedFiles) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                           "<rect width='8' height='8' fill='red'/></svg>";
    const jx::SvgColorMap map{{"FF0000", "00FF00"}};
    RgbaPremulImage out;
    ASSERT_TRUE(jx::loadPhotoToRgbaPremul(writeBytes("s.svg", svg), &out, 0, &map));
    EXPECT_EQ((std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + 4)),
              (std::vector<uint8_t>{0, 255, 0, 255}));

    const std::string gz = writeBytes("s.svgz", qCompress(svg)); // not text: the byte load fails
    jx::test::LogCapture log;
    jx::loadPhotoToRgbaPremul(gz, &out, 0, &map);
    EXPECT_TRUE(log.contains("colour map ignored for compressed svgz", spdlog::level::warn));
}

TEST_F(PhotoFiles, RefusalsNameTheirReason) {
    const std::string empty = writeBytes("empty.jpg", {});
    const std::string junk = writeBytes("junk.jpg", QByteArray(300, 'x'));
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"", "PhotoYuvLoader: empty path"},
        {path("absent.jpg"), "PhotoYuvLoader: file missing path="},
        {empty, "bad file size path='" + empty + "' size=0"},
        {junk, "all decoders failed path='" + junk + "' fileSize=300"},
    };
    for (const auto &c : cases) {
        jx::test::LogCapture log;
        RgbaPremulImage out;
        EXPECT_FALSE(jx::loadPhotoToRgbaPremul(c.file, &out, 0, nullptr)) << c.file;
        EXPECT_TRUE(log.contains(c.message, spdlog::level::err)) << c.message;
    }
    jx::test::LogCapture log;
    EXPECT_FALSE(jx::loadPhotoToRgbaPremul(junk, nullptr, 0, nullptr));
    EXPECT_TRUE(log.contains("out == nullptr (caller bug)"));
}

// A half-transparent HEIC, which the image reader does not open, comes back
// premultiplied: straight (200, 100, 50, 128) becomes about (100, 50, 25, 128).
TEST_F(PhotoFiles, HeicWithAlphaArrivesPremultiplied) {
    const QString heifEnc = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (heifEnc.isEmpty()) GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    QImage straight(64, 64, QImage::Format_RGBA8888);
    straight.fill(QColor(200, 100, 50, 128));
    const QString png = QString::fromStdString(path("alpha.png"));
    ASSERT_TRUE(straight.save(png));
    const std::string heic = path("alpha.heic");
    ASSERT_EQ(QProcess::execute(heifEnc, {QStringLiteral("-L"), QStringLiteral("-p"), QStringLiteral("chroma=444"),
                                          QStringLiteral("--matrix_coefficients=0"), png, QStringLiteral("-o"),
                                          QString::fromStdString(heic)}),
              0);
    RgbaPremulImage out;
    ASSERT_TRUE(jx::loadPhotoToRgbaPremul(heic, &out, 32, nullptr));
    EXPECT_EQ(out.width, 32);
    const std::vector<uint8_t> px(out.bytes.begin() + 4 * 40, out.bytes.begin() + 4 * 41);
    EXPECT_NEAR(px[0], 100, 2);
    EXPECT_NEAR(px[1], 50, 2);
    EXPECT_NEAR(px[2], 25, 2);
    EXPECT_NEAR(px[3], 128, 1);
}

TEST(RgbaFromQImage, ConvertsToPremultipliedWithoutCropping) {
    QImage img(3, 1, QImage::Format_ARGB32);
    img.fill(QColor(200, 100, 50, 128));
    const RgbaPremulImage out = jx::rgbaPremulImageFromQImage(img);
    ASSERT_TRUE(out.isValid());
    EXPECT_EQ(out.width, 3);
    EXPECT_NEAR(out.bytes[0], 100, 1);
    EXPECT_NEAR(out.bytes[1], 50, 1);
    EXPECT_EQ(out.bytes[3], 128);
    EXPECT_FALSE(jx::rgbaPremulImageFromQImage(QImage()).isValid());
}

} // namespace
