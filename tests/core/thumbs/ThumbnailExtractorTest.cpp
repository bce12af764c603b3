// Single thumbnails: geometry rules, media kinds, stills, vector images,
// rotated videos and timeline cells.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "core/MediaSourceCache.h"
#include "core/MediaSourceReader.h"
#include "core/thumbs/ThumbnailExtractor.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

std::string clip(const std::string &name, int rotate) {
    const auto dir = test::privateHome() / "fixtures";
    std::filesystem::create_directories(dir);
    const auto plain = dir / "extract_plain.mp4";
    if (!std::filesystem::exists(plain) &&
        !test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=10:duration=1", "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", plain.string()}))
        return {};
    if (rotate == 0) return plain.string();
    const auto out = dir / name;
    if (!std::filesystem::exists(out) &&
        !test::runFfmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(rotate),
                          out.string()}))
        return {};
    return out.string();
}

TEST(ThumbnailGeometry, CoverAndFitFollowTheirRounding) {
    struct Cover {
        int sw, sh, dw, dh;
        CoverGeometry want;
    };
    const Cover covers[] = {
        {1920, 1080, 100, 100, {178, 100, 39, 0}},
        {4000, 3000, 160, 90, {160, 120, 0, 15}},
        {100, 100, 100, 100, {100, 100, 0, 0}},
        {0, 100, 10, 10, {0, 0, 0, 0}},
    };
    for (const auto &c : covers) {
        const CoverGeometry g = coverGeometry(c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ(g.scaledW, c.want.scaledW) << c.sw;
        EXPECT_EQ(g.scaledH, c.want.scaledH) << c.sw;
        EXPECT_EQ(g.offX, c.want.offX) << c.sw;
        EXPECT_EQ(g.offY, c.want.offY) << c.sw;
    }
    EXPECT_EQ(fitInside(1000, 1, 100, 100), QSize(100, 1));
    EXPECT_EQ(fitInside(1920, 1080, 320, 320), QSize(320, 180));
    EXPECT_EQ(fitInside(-1, 10, 10, 10), QSize(0, 0));
}

TEST(ThumbnailGeometry, QuarterTurnsByDegrees) {
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::black);
    img.setPixel(0, 0, 0xFFFF0000u);
    struct Case {
        int degrees;
        QSize size;
        QPoint red;
    };
    const Case cases[] = {{0, {4, 2}, {0, 0}},  {45, {4, 2}, {0, 0}},   {90, {2, 4}, {1, 0}},
                          {450, {2, 4}, {1, 0}}, {-90, {2, 4}, {0, 3}}, {180, {4, 2}, {3, 1}}};
    for (const auto &c : cases) {
        const QImage r = rotateImageBy90s(img, c.degrees);
        EXPECT_EQ(r.size(), c.size) << c.degrees;
        EXPECT_EQ(r.pixel(c.red), 0xFFFF0000u) << c.degrees;
    }
}

TEST(ThumbnailExtractor, MediaKindsBySuffix) {
    struct Case {
        const char *path;
        bool image, svg, heif;
    };
    const Case cases[] = {{"a/b.JPG", true, false, false},  {"x.heic", true, false, true},
                          {"x.HEIF", true, false, true},    {"x.tif", false, false, false},
                          {"x.gif", false, false, false},   {"x.svgz", false, true, false},
                          {"x.dng", true, false, false},    {"x.mp4", false, false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(ThumbnailExtractor::isImagePath(c.path), c.image) << c.path;
        EXPECT_EQ(ThumbnailExtractor::isSvgPath(c.path), c.svg) << c.path;
        EXPECT_EQ(ThumbnailExtractor::isHeifPath(c.path), c.heif) << c.path;
    }
}

TEST(ThumbnailExtractor, StillsAreCoveredOrFitted) {
    const auto photo = QString::fromStdString(test::makeImageFixture("extract_photo.png", 400, 300).string());
    EXPECT_EQ(ThumbnailExtractor::extractThumbnailImage(photo, 160, 90).size(), QSize(160, 90));
    EXPECT_EQ(ThumbnailExtractor::extractThumbnailPixmap(photo, 50, 50).size(), QSize(50, 50));
    EXPECT_EQ(ThumbnailExtractor::extractImageFit(photo, 256, 256).size(), QSize(256, 192));
    EXPECT_TRUE(ThumbnailExtractor::extractThumbnailImage(photo, 0, 90).isNull());
    EXPECT_TRUE(ThumbnailExtractor::extractImageFit(photo, 10, -1).isNull());
    test::TempDir dir;
    test::writeFile(dir / "broken.jpg", "not a picture");
    EXPECT_TRUE(ThumbnailExtractor::extractThumbnailImage(QString::fromStdString((dir / "broken.jpg").string()), 40, 40)
                    .isNull());
}

TEST(ThumbnailExtractor, VectorImagesRenderWithOrWithoutASize) {
    test::TempDir dir;
    const auto sized = dir / "sized.svg";
    // A byte-order mark and blank lines before the document still load.
    test::writeFile(sized, "\xEF\xBB\xBF\n\n  <svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                           "<rect width='200' height='100' fill='red'/></svg>");
    const auto unsized = dir / "unsized.svg";
    test::writeFile(unsized, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                             "<rect width='10' height='10' fill='blue'/></svg>");
    const QImage cover = ThumbnailExtractor::extractThumbnailImage(QString::fromStdString(sized.string()), 50, 50);
    ASSERT_EQ(cover.size(), QSize(50, 50));
    EXPECT_EQ(QColor(cover.pixel(25, 25)), QColor(Qt::red));
    EXPECT_EQ(ThumbnailExtractor::extractImageFit(QString::fromStdString(sized.string()), 50, 50).size(),
              QSize(50, 25));
    EXPECT_EQ(ThumbnailExtractor::extractImageFit(QString::fromStdString(unsized.string()), 30, 40).size(),
              QSize(30, 30));
    test::writeFile(dir / "bad.svg", "<svg");
    EXPECT_TRUE(
        ThumbnailExtractor::extractThumbnailImage(QString::fromStdString((dir / "bad.svg").string()), 10, 10).isNull());
}

TEST(ThumbnailExtractor, RotatedVideosComeOutUpright) {
    const std::string plain = clip("", 0), turned = clip("extract_rot90.mp4", 90);
    ASSERT_FALSE(turned.empty());
    const QImage fit = ThumbnailExtractor::extractVideoFirstFrameImageFit(QString::fromStdString(turned), 320, 180);
    EXPECT_EQ(fit.size(), QSize(180, 240));
    // The cover of the turned clip is the turned cover of the plain one, so a
    // portrait clip's thumbnail is not sideways.
    const QImage cover = ThumbnailExtractor::extractThumbnailImage(QString::fromStdString(turned), 60, 80);
    const QImage plainCover = ThumbnailExtractor::extractThumbnailImage(QString::fromStdString(plain), 80, 60);
    ASSERT_EQ(cover.size(), QSize(60, 80));
    // Both turn the way the media reader (and so the preview) does.
    MediaSourceReader reader;
    ASSERT_EQ(reader.open(turned), 0);
    const int degrees = reader.info().rotationDeg;
    ASSERT_TRUE(degrees == 90 || degrees == 270);
    EXPECT_EQ(cover, rotateImageBy90s(plainCover, degrees));
    EXPECT_EQ(fit, rotateImageBy90s(ThumbnailExtractor::extractVideoFirstFrameImageFit(
                                        QString::fromStdString(plain), 320, 180),
                                    degrees));
}

TEST(ThumbnailExtractor, TimelineCellsComeFromTheCache) {
    const std::string plain = clip("", 0);
    ASSERT_FALSE(plain.empty());
    MediaSourceCache cache;
    const QImage cell = ThumbnailExtractor::decodeThumbnailCell(&cache, QString::fromStdString(plain), -5, 100, 100);
    EXPECT_EQ(cell.size(), QSize(100, 100));
    EXPECT_TRUE(ThumbnailExtractor::decodeThumbnailCell(nullptr, QString::fromStdString(plain), 0, 100, 100).isNull());
    EXPECT_TRUE(ThumbnailExtractor::decodeThumbnailCell(&cache, "", 0, 100, 100).isNull());
    EXPECT_TRUE(ThumbnailExtractor::decodeThumbnailCell(&cache, QString::fromStdString(plain), 0, 0, 100).isNull());
}

} // namespace
} // namespace jx
