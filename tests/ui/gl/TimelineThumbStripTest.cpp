// The filmstrip item under a real X server: over a synthetic atlas whose
// slots are solid colours, the strip shows the expected cell in each quad
// (forward and reversed) and nothing without an atlas. The layout maths is
// checked offscreen-free against the worked examples.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "ui/editor/timeline/ThumbStripLayout.h"
#include "ui/editor/timeline/TimelineThumbStrip.h"

namespace jx {
namespace {

TEST(ThumbStripLayout, WorkedExamples) {
    ThumbStripParams p;
    p.mediaBeginUs = 0;
    p.mediaEndUs = 10'000'000;
    const std::vector<ThumbQuad> quads = computeThumbQuadLayout(p, 99, 0, -1);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0], (ThumbQuad{3, 2'500'000, 0, 40, 1}));
    EXPECT_EQ(quads[1], (ThumbQuad{8, 7'500'000, 41, 40, 1}));
    EXPECT_EQ(quads[2].xPx, 82);
    EXPECT_EQ(quads[2].widthPx, 17);
    EXPECT_DOUBLE_EQ(quads[2].cropFraction, 0.425);
    EXPECT_EQ(quads[2].sourceUs, 9'141'414);
    EXPECT_EQ(quads[2].slotIndex, 9);
    p.isReverse = true;
    const std::vector<ThumbQuad> reversed = computeThumbQuadLayout(p, 99, 0, -1);
    EXPECT_EQ(reversed[0].sourceUs, 7'500'000);
    EXPECT_EQ(reversed[1].sourceUs, 2'500'000);
    EXPECT_EQ(reversed[2].sourceUs, 858'586);
    p.isReverse = false;
    const std::vector<ThumbQuad> wide = computeThumbQuadLayout(p, 10'000, 0, -1);
    ASSERT_EQ(wide.size(), 200u) << "capped, and 1,799 px left is more than a pitch: no partial";
    EXPECT_EQ(wide.back().xPx, 199 * 41);
    EXPECT_LE(computeThumbQuadLayout(p, 10'000, 3000, 800).size(), 200u);
    EXPECT_TRUE(computeThumbQuadLayout({}, 99, 0, -1).empty()) << "an empty source range";
    // Scrolling within a cell keeps the window.
    EXPECT_EQ(visibleCellWindow(p, 10'000, 100, 500), visibleCellWindow(p, 10'000, 110, 500));
    EXPECT_NE(visibleCellWindow(p, 10'000, 100, 500), visibleCellWindow(p, 10'000, 200, 500));
}

TEST(ThumbStripLayout, SlotsAndTextureRectangles) {
    const std::vector<int64_t> anchors = {0, 1'000'000, 3'000'000};
    ThumbQuad q;
    q.sourceUs = 2'000'000;
    EXPECT_EQ(atlasSlotForQuad(q, true, anchors, 3), 1) << "a tie goes to the earlier anchor";
    q.sourceUs = 9'000'000;
    EXPECT_EQ(atlasSlotForQuad(q, true, anchors, 3), 2);
    q.slotIndex = 7;
    EXPECT_EQ(atlasSlotForQuad(q, false, {}, 4), 3) << "clamped to the slot count";
    const TexRect r = slotTexRect(3, 2, 2, 16, 16);
    EXPECT_FLOAT_EQ(r.uLeft, 0.5f);
    EXPECT_FLOAT_EQ(r.vTop, 0.5f);
    EXPECT_FLOAT_EQ(r.uRight, 1.0f);
    EXPECT_FLOAT_EQ(cropRightUV(r, 0.5).uRight, 0.75f);
    const TexRect zero = slotTexRect(1, 0, 2, 16, 16);
    EXPECT_EQ(zero.uRight, 0.0f);
}

// A dense 2 x 2 atlas, one solid colour per slot, anchors every second.
const QColor kSlotColours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};

std::unique_ptr<ThumbnailAtlas> colourAtlas() {
    constexpr uint32_t tw = 16, th = 16, cols = 2, rows = 2;
    QImage image(int(tw * cols), int(th * rows), QImage::Format_ARGB32_Premultiplied);
    for (int slot = 0; slot < 4; ++slot)
        for (uint32_t y = 0; y < th; ++y)
            for (uint32_t x = 0; x < tw; ++x)
                image.setPixelColor(int((slot % 2) * tw + x), int((slot / 2) * th + y), kSlotColours[slot]);
    std::vector<uint8_t> pixels(image.constBits(), image.constBits() + image.sizeInBytes());
    return ThumbnailAtlas::fromInMemory(tw, th, cols, rows, 4, {0, 1'000'000, 2'000'000, 3'000'000},
                                        std::move(pixels), 1'000'000, 0);
}

class ThumbStripPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("QSG_RENDER_LOOP", "basic"); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const auto atlas = colourAtlas();
        ASSERT_TRUE(atlas && atlas->isValid());
        ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(
            *atlas, ThumbnailAtlasRegistry::sidecarPathFor(dir.path().toStdString(), kHash)));
        ASSERT_TRUE(registry.tryLoadFromDisk(kHash, dir.path().toStdString(), 0, 0));
        window.setColor(Qt::black);
        window.resize(200, 60);
        strip = new TimelineThumbStrip(window.contentItem());
        // Three full cells of 40 px and a 1 px seam on the right: 3 * 41 + 1.
        strip->setSize(QSizeF(124, 40));
        strip->setY(10);
        strip->setMediaBeginUs(0);
        strip->setMediaEndUs(3'600'000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    }

    QImage frame() {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        strip->requestUpdate();
        EXPECT_TRUE(swapped.wait(5000));
        return window.grabWindow();
    }
    QColor cellCentre(const QImage &image, int cell) { return image.pixelColor(cell * 41 + 20, 30); }

    static constexpr const char *kHash = "00112233aabbccdd";
    QTemporaryDir dir;
    ThumbnailAtlasRegistry registry{nullptr, 1};
    QQuickWindow window;
    TimelineThumbStrip *strip = nullptr;
};

TEST_F(ThumbStripPixels, CellsShowTheirSlotsForwardAndReversed) {
    strip->setRegistry(&registry);
    strip->setAtlasId(kHash);
    QImage image = frame();
    // Cells sample 0.6, 1.8 and 3.0 s: slots 1, 2 and 3.
    EXPECT_EQ(cellCentre(image, 0), kSlotColours[1]);
    EXPECT_EQ(cellCentre(image, 1), kSlotColours[2]);
    EXPECT_EQ(cellCentre(image, 2), kSlotColours[3]);
    EXPECT_EQ(image.pixelColor(40, 30), QColor(Qt::black)) << "the seam between cells";
    EXPECT_EQ(image.pixelColor(20, 5), QColor(Qt::black)) << "above the strip";
    EXPECT_EQ(strip->computedQuadCount(), 3);

    strip->setIsReverse(true);
    image = frame();
    EXPECT_EQ(cellCentre(image, 0), kSlotColours[3]);
    EXPECT_EQ(cellCentre(image, 2), kSlotColours[1]);
}

TEST_F(ThumbStripPixels, NothingIsDrawnWithoutAnAtlasOrFromARegistryOfAnotherClass) {
    QObject stranger;
    strip->setRegistry(&stranger);
    strip->setAtlasId(kHash);
    QImage image = frame();
    EXPECT_EQ(cellCentre(image, 0), QColor(Qt::black));
    strip->setRegistry(&registry);
    strip->setAtlasId("ffffffffffffffff");
    image = frame();
    EXPECT_EQ(cellCentre(image, 1), QColor(Qt::black));
    strip->setAtlasId(kHash);
    image = frame();
    EXPECT_EQ(cellCentre(image, 1), kSlotColours[2]) << "a new atlas id is fetched on the next paint";
}

} // namespace
} // namespace jx
