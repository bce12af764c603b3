// One-off cover frames: decode sizes, crops and single clip frames, on generated media.

#include <gtest/gtest.h>

#include "project/CompositionLayer.h"
#include "session/CoverFrames.h"
#include "session/SessionTestUtil.h"
#include "support/MediaFixtures.h"

namespace jx::test {
namespace {

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(CoverFrames, DecodeSizeFitsTheSourceAspectOnEvenSides) {
    struct Case {
        int srcW, srcH, targetW, targetH, w, h;
    };
    for (const Case c : {Case{1920, 1080, 1080, 1920, 1080, 608}, Case{1920, 1080, 1000, 563, 1000, 562},
                         Case{1920, 1080, 672, 320, 568, 320}, Case{0, 0, 3, 1, 2, 2}}) {
        int w = 0, h = 0;
        cover::fittedDecodeSize(c.srcW, c.srcH, c.targetW, c.targetH, &w, &h);
        EXPECT_EQ(w, c.w) << c.srcW << "x" << c.srcH << " into " << c.targetW << "x" << c.targetH;
        EXPECT_EQ(h, c.h);
    }
}

TEST(CoverFrames, CropCutsTheFractionsAndIgnoresNearWholeCrops) {
    QImage image(100, 100, QImage::Format_RGB888);
    image.fill(Qt::white);
    CropRectF almost;
    almost.left = 0.0002;
    almost.bottom = 0.9999;
    almost.angle = 0.0001;
    EXPECT_EQ(cover::applyCropToRaw(image, almost).size(), QSize(100, 100));
    CropRectF centre;
    centre.left = centre.top = 0.25;
    centre.right = centre.bottom = 0.75;
    EXPECT_EQ(cover::applyCropToRaw(image, centre).size(), QSize(50, 50));
}

TEST(CoverFrames, ClipFramesDecodeAtTheStartForNegativeTimesAndFailCleanly) {
    const auto red = makeSolidVideoFixture("cover_red.mp4", "red");
    cover::RawClipFrameRequest request;
    request.path = red.string();
    request.sourceUs = -500'000;
    request.width = 160;
    request.height = 120;
    const QImage image = cover::decodeRawClipFrameSync(request);
    ASSERT_EQ(image.size(), QSize(160, 120));
    EXPECT_TRUE(near(image.pixelColor(80, 60), QColor(255, 0, 0)));
    request.path = (privateHome() / "missing.mp4").string();
    EXPECT_TRUE(cover::decodeRawClipFrameSync(request).isNull());
}

} // namespace
} // namespace jx::test
