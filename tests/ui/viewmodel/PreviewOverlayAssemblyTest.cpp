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

TEST(PreviewPipVideos, SlotFollowsTheBaseKind) {
    const CompositionLayer main = video("main", 0), a = video("a", 1), b = video("b", 2);
    const struct {
        const char *what;
        bool mainIsPhoto, noMainVideo;
        std::vector<const CompositionLayer *> lys;
        std::vector<uint64_t> slots;
    } cases[] = {
        {"main clip", false, false, {&main, &a, &b}, {1, 2}},
        {"main photo", true, false, {&a, &b}, {1, 2}},
        {"no main video", false, true, {&a, &b}, {0, 1}},
    };
    for (const auto &c : cases) {
        VideoSlotPool pool;
        std::vector<uint64_t> asked;
        OverlayInputs in;
        in.mainIsPhoto = c.mainIsPhoto;
        in.noMainVideo = c.noMainVideo;
        in.slots = &pool;
        in.fetch = [&](uint64_t slot, const CompositionLayer &l) {
            asked.push_back(slot);
            pool.frames[slot] = flatPreviewFrame(64, 36);
            pool.recordFrameSource(slot, l.sourcePath, 0);
            return true;
        };
        LayerStack stack;
        appendPipVideos(stack, c.lys, in);
        EXPECT_EQ(asked, c.slots) << c.what;
        EXPECT_EQ(stack.videos.size(), c.slots.size()) << c.what;
    }
}

TEST(PreviewPipVideos, AStaleOrForeignPictureIsNeverShown) {
    const CompositionLayer a = video("a", 1);
    VideoSlotPool pool;
    pool.ensure(2);
    OverlayInputs in;
    in.noMainVideo = true;
    in.frameUs = 3'000'001;  // source time 3,000,001
    in.slots = &pool;
    in.fetch = [](uint64_t, const CompositionLayer &) { return false; };

    pool.frames[0] = flatPreviewFrame(64, 36);
    pool.recordFrameSource(0, a.sourcePath, 1'000'000);  // 2,000,001 away: cleared, not drawn
    LayerStack stale;
    appendPipVideos(stale, {&a}, in);
    EXPECT_TRUE(stale.videos.empty());
    EXPECT_TRUE(pool.pathAt(0).empty());

    pool.recordFrameSource(0, "/m/other.mp4", 3'000'000);  // another clip's picture
    LayerStack foreign;
    appendPipVideos(foreign, {&a}, in);
    EXPECT_TRUE(foreign.videos.empty());

    pool.recordFrameSource(0, a.sourcePath, 1'000'001);  // within 2 s: held
    LayerStack held;
    appendPipVideos(held, {&a}, in);
    ASSERT_EQ(held.videos.size(), 1u);
    EXPECT_EQ(held.videos[0].yuv, &pool.frames[0]);
}

CompositionLayer photo(const std::string &uuid, bool recoloured = false) {
    CompositionLayer l;
    l.kind = kLayerKindPhoto;
    l.sliceUuid = uuid;
    l.sourcePath = "/m/" + uuid + ".png";
    l.transform.pipBaseRectVersion = 1;
    if (recoloured) l.svgColorMap = {{"#000000", "#ff0000"}};
    return l;
}

std::shared_ptr<const RgbaPremulImage> image(int w, int h) {
    auto img = std::make_shared<RgbaPremulImage>();
    img->width = w;
    img->height = h;
    img->bytes.assign(size_t(w * h * 4), 200);
    return img;
}

TEST(PreviewPhotos, CascadeAndLastGoodVariant) {
    const CompositionLayer first = photo("p1"), second = photo("p2"), svg = photo("s", true);
    std::map<std::string, std::shared_ptr<const RgbaPremulImage>> lastGood;
    std::vector<std::shared_ptr<const RgbaPremulImage>> held;
    bool ready = true;
    PhotoInputs in;
    in.image = [&](const CompositionLayer &) { return ready ? image(100, 100) : nullptr; };
    in.held = &held;
    in.lastGoodVariants = &lastGood;

    LayerStack stack;
    appendPhotos(stack, {&first, &second, &svg}, in);
    ASSERT_EQ(stack.photos.size(), 3u);
    // Cascaded squares: the second sits one step further than the first.
    EXPECT_GT(stack.photos[1].x, stack.photos[0].x);
    EXPECT_GT(stack.photos[1].y, stack.photos[0].y);
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(lastGood.count("s"), 1u);

    // While a new decode runs, only the recoloured photo keeps showing.
    ready = false;
    LayerStack decoding;
    appendPhotos(decoding, {&first, &svg}, in);
    ASSERT_EQ(decoding.photos.size(), 1u);
    EXPECT_EQ(decoding.photos[0].pixels, lastGood["s"]->bytes.data());

    // A photo that left the frame loses its last good variant.
    LayerStack gone;
    appendPhotos(gone, {&first}, in);
    EXPECT_TRUE(lastGood.empty());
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

// Effects of the base, overlay videos and photos, each in a window of its own.
TEST(PreviewLayerEffects, EachLayerResolvesItsEffectAtTheFrameTime) {
    const auto flash = [](double start) {
        FxParameters f;
        f.uniqueKey = "flash_white";
        f.localStart = start;
        f.length = 1.0;
        return std::vector<FxParameters>{f};
    };
    CompositionLayer main = video("main", 0), pip = video("pip", 1), still = photo("still");
    main.transform.scale = 1.0;  // identity placement: the compositor fits it
    main.fxParameters = flash(0.0);  // [0, 1 s)
    pip.fxParameters = flash(1.0);   // [1 s, 2 s)
    still.fxParameters = flash(2.0); // [2 s, 3 s)
    VideoSlotPool pool;
    pool.ensure(3);
    const auto fetch = [&](uint64_t slot, const CompositionLayer &l) {
        pool.frames[slot] = flatPreviewFrame(1920, 1080);
        pool.recordFrameSource(slot, l.sourcePath, l.sourceUsAt(0));
        return true;
    };
    auto yuv = std::make_shared<PreviewPhotoYuvCache::Entry>();
    yuv->frame = flatPreviewFrame(100, 100);
    yuv->alpha = flatPreviewFrame(100, 100);
    bool yuvReady = true;
    struct Case {
        int64_t frameUs;
        bool base, overlay, picture;
    };
    const Case cases[] = {{500'000, true, false, false},
                          {1'500'000, false, true, false},
                          {2'500'000, false, false, true},
                          {3'500'000, false, false, false}};
    for (const Case &c : cases) {
        LayerStack stack;
        CanvasBaseInputs base;
        base.frameUs = c.frameUs;
        base.slots = &pool;
        base.fetchMainFrame = [&](const CompositionLayer &l) { return fetch(0, l); };
        appendCanvasBase(stack, {&main, &pip}, base);
        OverlayInputs overlays;
        overlays.frameUs = c.frameUs;
        overlays.slots = &pool;
        overlays.fetch = fetch;
        appendPipVideos(stack, {&main, &pip}, overlays);
        std::vector<PreviewPhotoYuvCache::EntryPtr> heldYuv;
        PhotoInputs photos;
        photos.frameUs = c.frameUs;
        photos.image = [](const CompositionLayer &) { return image(100, 100); };
        photos.yuv = [&](const CompositionLayer &) { return yuvReady ? yuv : nullptr; };
        photos.heldYuv = &heldYuv;
        appendPhotos(stack, {&still}, photos);
        ASSERT_EQ(stack.videos.size(), 2u) << c.frameUs;
        ASSERT_EQ(stack.photos.size(), 1u) << c.frameUs;
        EXPECT_EQ(hasActiveFx(stack.videos[0].fx), c.base) << c.frameUs;
        EXPECT_EQ(hasActiveFx(stack.videos[1].fx), c.overlay) << c.frameUs;
        EXPECT_EQ(hasActiveFx(stack.photos[0].fx), c.picture) << c.frameUs;
        if (c.base) {
            EXPECT_EQ(stack.videos[0].width, 0) << "the compositor still fits the plain picture";
            EXPECT_EQ(stack.videos[0].fx.contentRect, (std::array<int32_t, 4>{0, 0, 1920, 1080}));
        }
        if (c.overlay) {
            const VideoLayer &v = stack.videos[1];
            EXPECT_EQ(v.fx.contentRect, (std::array<int32_t, 4>{v.x, v.y, v.width, v.height}));
        }
        if (c.picture) {
            const PhotoLayer &p = stack.photos[0];
            EXPECT_EQ(p.fx.frame, &yuv->frame);
            EXPECT_EQ(p.fx.alphaFrame, &yuv->alpha);
            EXPECT_EQ(p.fx.contentRect, (std::array<int32_t, 4>{p.x, p.y, p.width, p.height}));
            EXPECT_EQ(heldYuv.size(), 1u) << "kept alive until the compose returns";
        }
    }
    // A photo whose 4:2:0 frame is still converting shows plain this frame.
    yuvReady = false;
    LayerStack converting;
    PhotoInputs photos;
    photos.frameUs = 2'500'000;
    photos.image = [](const CompositionLayer &) { return image(100, 100); };
    photos.yuv = [&](const CompositionLayer &) { return yuvReady ? yuv : nullptr; };
    appendPhotos(converting, {&still}, photos);
    ASSERT_EQ(converting.photos.size(), 1u);
    EXPECT_FALSE(hasActiveFx(converting.photos[0].fx));
}

} // namespace
} // namespace jx::test
