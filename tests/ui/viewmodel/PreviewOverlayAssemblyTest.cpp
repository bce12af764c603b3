// Overlay videos and photos of the preview's layer assembly: which slot an
// overlay reads, when it is left out, how photos cascade and keep their last
// colour variant.

#include <gtest/gtest.h>

#include "project/CompositionLayer.h"
#include "PreviewTestFrames.h"
#include "ui/editor/preview/PreviewLayerAssembly.h"
#include "ui/editor/preview/PreviewOverlayAssembly.h"
#include "render/TitleTemplateRegistry.h"
#include "support/TestEnvironment.h"
#include "ui/editor/preview/PreviewTextRaster.h"

namespace jx::test {
namespace {

CompositionLayer video(const std::string &uuid, int z) {
    CompositionLayer l;
    l.kind = kLayerKindVideo;
    l.sliceUuid = uuid;
    l.zOrder = z;
    l.sourcePath = "/m/" + uuid + ".mp4";
    l.endUs = 10'000'000;
    l.sourceEndUs = 10'000'000;
    l.transform.scale = 0.5;
    return l;
}

TEST(PreviewOverlayPicture, AStaleOrForeignPictureIsNeverShown) {
    const CompositionLayer a = video("a", 1);
    const int64_t sourceUs = a.sourceUsAt(3'000'001);
    VideoSlotPool pool;
    pool.ensure(2);
    pool.frames[0] = flatPreviewFrame(64, 36);
    pool.recordFrameSource(0, a.sourcePath, sourceUs - 2'000'000 - 1);  // too far: cleared, not shown
    EXPECT_FALSE(holdsOverlayPicture(pool, 0, false, a.sourcePath, sourceUs));
    EXPECT_TRUE(pool.pathAt(0).empty());

    pool.recordFrameSource(0, "/m/other.mp4", sourceUs);  // another clip's picture
    EXPECT_FALSE(holdsOverlayPicture(pool, 0, false, a.sourcePath, sourceUs));
    EXPECT_EQ(pool.pathAt(0), "/m/other.mp4");

    pool.recordFrameSource(0, a.sourcePath, sourceUs - 2'000'000);  // within 2 s: held
    EXPECT_TRUE(holdsOverlayPicture(pool, 0, false, a.sourcePath, sourceUs));
    EXPECT_TRUE(holdsOverlayPicture(pool, 1, true, a.sourcePath, sourceUs)) << "a fresh picture is always shown";
}

TEST(PreviewTextRaster, ChangedContentIsANewRasterAndTheCacheStaysBounded) {
    PreviewTextRaster cache;
    CompositionLayer t;
    t.kind = kLayerKindText;
    t.text = "Hello";
    const auto first = cache.rasterize(t, 1920);
    ASSERT_TRUE(first.image && first.image->isValid());
    EXPECT_EQ(cache.rasterize(t, 1920).image, first.image);  // unchanged: the same raster
    t.text = "Hellp";  // same length, same box: still another raster
    const auto changed = cache.rasterize(t, 1920);
    EXPECT_NE(changed.key, first.key);
    EXPECT_NE(changed.image, first.image);
    EXPECT_NE(TextRasterizer::cacheKeyFor(t, 1920), TextRasterizer::cacheKeyFor(t, 1080));
    for (int i = 0; i < 100; ++i) {
        t.text = "line " + std::to_string(i);
        cache.rasterize(t, 1920);
    }
    EXPECT_EQ(cache.size(), PreviewTextRaster::kCapacity);
    t.text.clear();
    EXPECT_EQ(cache.rasterize(t, 1920).image, nullptr);
    EXPECT_EQ(scaledFontPointSize(36, 1920), 184);
    EXPECT_EQ(scaledFontPointSize(1e9, 1920), 1000);
}

TEST(PreviewTemplateText, ComposedImageSitsAtItsNormalisedCentreThenTheTransform) {
    TempDir payloads;
    std::filesystem::create_directories(payloads / "tpl1");
    writeFile(payloads / "tpl1" / "meta.json", R"({"titles":[{"id":"a","text":"TITLE","fontPointSize":30}]})");
    tpl::setBuiltinTitleTemplateDir(payloads.path());
    CompositionLayer l;
    l.kind = kLayerKindText;
    l.titleTemplateMd5 = "tpl1";
    l.posXNorm = 0.25;
    l.posYNorm = 0.5;
    PreviewTextRaster texts;
    const TextRaster composed = texts.composeTemplate(l, 1920, 1080, 0);
    ASSERT_TRUE(composed.image && composed.image->isValid());
    const int w = composed.image->width, h = composed.image->height;

    const PlacedRect at = placeTemplate(l, w, h, 1920, 1080);
    EXPECT_NEAR(at.frame.x + at.frame.width / 2.0, 480.0, 1.0);
    EXPECT_NEAR(at.frame.y + at.frame.height / 2.0, 540.0, 1.0);
    EXPECT_EQ(at.frame.width, w);

    l.transform.scale = 2.0;
    l.transform.rotationDeg = 90.0;
    const PlacedRect big = placeTemplate(l, w, h, 1920, 1080);
    EXPECT_NEAR(big.frame.width, 2.0 * w, 1.0);
    EXPECT_DOUBLE_EQ(big.rotation, 90.0);
    EXPECT_NEAR(big.rect.width, big.frame.height, 1.0); // the turned bounds swap the sides

    const auto fields = texts.templateFieldRects(l, 1920, 1080);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].titleIndex, 0);
    l.titleTemplateMd5 = "absent";
    EXPECT_FALSE(texts.composeTemplate(l, 1920, 1080, 0).image);
    tpl::setBuiltinTitleTemplateDir({});
}

} // namespace
} // namespace jx::test
