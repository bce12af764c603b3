#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "export/CoverBake.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGBA8888);
    img.fill(c);
    return img;
}

bool isBlack(const QImage &img, int x, int y) { return img.pixelColor(x, y) == QColor(0, 0, 0, 255); }

} // namespace

TEST(CoverCanvas, CropsToTheAspectAndPlacesByFitMode)
{
    const QImage red = solid(400, 300, Qt::red);
    // Aspect of the output: 4:3 cropped to 16:9 fills 192x108 exactly.
    QImage c = detail::fitCoverIntoCanvas(red, 192, 108, 0, 0, 0);
    ASSERT_EQ(c.size(), QSize(192, 108));
    EXPECT_FALSE(isBlack(c, 0, 0));
    EXPECT_FALSE(isBlack(c, 191, 107));
    // Aspect 1:1, fit: a centred square with bars of (192 - 108) / 2 = 42.
    c = detail::fitCoverIntoCanvas(red, 192, 108, 1, 1, 0);
    EXPECT_TRUE(isBlack(c, 41, 50));
    EXPECT_FALSE(isBlack(c, 42, 50));
    EXPECT_FALSE(isBlack(c, 149, 50));
    EXPECT_TRUE(isBlack(c, 150, 50));
    // Fill covers the canvas whatever the aspect; stretch too.
    c = detail::fitCoverIntoCanvas(red, 192, 108, 1, 1, 1);
    EXPECT_FALSE(isBlack(c, 0, 0));
    c = detail::fitCoverIntoCanvas(red, 192, 108, 1, 1, 2);
    EXPECT_FALSE(isBlack(c, 0, 0));
    EXPECT_FALSE(isBlack(c, 191, 107));
    EXPECT_TRUE(detail::fitCoverIntoCanvas(QImage(), 192, 108, 0, 0, 0).isNull());
}

TEST(CoverBake, BakesPlanarAndPackedPicturesWithTheExportColours)
{
    test::TempDir dir;
    const auto path = dir / "cover.png";
    ASSERT_TRUE(solid(64, 36, QColor(255, 255, 255)).save(QString::fromStdString(path.string())));
    VideoFrameYuv420 frame;
    std::vector<uint8_t> nv12;
    // Odd sizes keep whole chroma rows and columns.
    ASSERT_TRUE(bakeCoverFrame(path.string(), 65, 37, 0, 0, 0, true, &frame, &nv12));
    EXPECT_EQ(frame.width, 65);
    EXPECT_EQ(frame.strides[1], 33);
    EXPECT_EQ(frame.planes[1].size(), 33u * 19u);
    EXPECT_EQ(nv12.size(), 65u * 37u + 66u * 19u);
    // White in limited-range BT.709 is luma 235, neutral chroma.
    EXPECT_NEAR(frame.planes[0][65 * 18 + 32], 235, 2);
    EXPECT_NEAR(frame.planes[1][33 * 9 + 16], 128, 2);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeCoverArtJpeg(path.string(), 64, 36, 0, 0, 0, &jpeg));
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // No NV12 vector: the planar picture alone.
    EXPECT_TRUE(bakeCoverFrame(path.string(), 64, 36, 0, 0, 0, true, &frame, nullptr));
}

TEST(CoverBake, MissingCoverDegradesWithWarnings)
{
    test::LogCapture log;
    VideoFrameYuv420 frame;
    frame.width = 5;
    EXPECT_FALSE(bakeCoverFrame("/nonexistent/cover.png", 64, 36, 0, 0, 0, false, &frame, nullptr));
    EXPECT_EQ(frame.width, 0);
    std::vector<uint8_t> jpeg{1, 2, 3};
    EXPECT_FALSE(encodeCoverArtJpeg("/nonexistent/cover.png", 64, 36, 0, 0, 0, &jpeg));
    EXPECT_TRUE(jpeg.empty());
    EXPECT_TRUE(log.contains("buildCoverCanvas: cover image '/nonexistent/cover.png' could not be loaded"));
    EXPECT_TRUE(log.contains("bakeCoverFrame: cover '/nonexistent/cover.png' unavailable"));
    EXPECT_TRUE(log.contains("the exported file gets no cover art atom"));
}
