#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "render/Compositor.h"

namespace jx {
namespace {

// Records every backend call by name; a call returns the next scripted code
// for its name (0 when none is left).
struct RecordingBackend {
    std::vector<std::string> calls;
    std::map<std::string, std::vector<int>> codes;
    std::vector<PlateTransitionParams> plateParams;
    std::vector<const VideoFrameYuv420 *> frames;
    std::vector<std::array<int, 4>> rects;
    int w = 960, h = 540;

    int op(const std::string &name) {
        calls.push_back(name);
        auto &q = codes[name];
        if (q.empty()) return 0;
        int rc = q.front();
        q.erase(q.begin());
        return rc;
    }
    void setCanvasBackground(const CanvasBackgroundDesc &) { calls.push_back("setCanvasBackground"); }
    void setOpacity(float) {}
    void setSourceRect(float, float, float, float) {}
    void setCropAngle(float) {}
    int width() const { return w; }
    int height() const { return h; }
    int renderClear() { return op("renderClear"); }
    int renderFrameBlurred(const VideoFrameYuv420 *f, int, const DrawTransform &, int, double, double, double) {
        frames.push_back(f);
        return op("renderFrameBlurred");
    }
    int renderFrameFilteredBlurred(const VideoFrameYuv420 *, int, const DrawTransform &, int64_t, float, const float *,
                                   const float *, int, double, double, double, const std::string &) {
        return op("renderFrameFilteredBlurred");
    }
    int renderFrameMasked(const VideoFrameYuv420 *, int, const DrawTransform &, const MaskModel &) {
        return op("renderFrameMasked");
    }
    int renderFrameMaskedFiltered(const VideoFrameYuv420 *, int, const DrawTransform &, const MaskModel &, int64_t,
                                  float, const float *, const float *, const std::string &) {
        return op("renderFrameMaskedFiltered");
    }
    int renderFrameOverlay(const VideoFrameYuv420 *, int, int, int, int, int, const DrawTransform &) {
        return op("renderFrameOverlay");
    }
    int renderFrameOverlayBlurred(const VideoFrameYuv420 *f, int, int, int, int, int, const DrawTransform &, int,
                                  double, double, double) {
        frames.push_back(f);
        return op("renderFrameOverlayBlurred");
    }
    int renderFrameOverlayChromaKey(const VideoFrameYuv420 *, int, int, int, int, int, const DrawTransform &, float,
                                    float, float, float, float) {
        return op("renderFrameOverlayChromaKey");
    }
    int renderFrameOverlayFilteredBlurred(const VideoFrameYuv420 *, int, int, int, int, int, const DrawTransform &,
                                          int64_t, float, const float *, const float *, int, double, double, double,
                                          const std::string &) {
        return op("renderFrameOverlayFilteredBlurred");
    }
    int renderFrameOverlayMasked(const VideoFrameYuv420 *, int, int, int, int, int, const DrawTransform &,
                                 const MaskModel &) {
        return op("renderFrameOverlayMasked");
    }
    int renderFrameOverlayMaskedChromaKey(const VideoFrameYuv420 *, int, int, int, int, int, const DrawTransform &,
                                          const MaskModel &, float, float, float, float, float) {
        return op("renderFrameOverlayMaskedChromaKey");
    }
    int renderFrameOverlayMaskedFiltered(const VideoFrameYuv420 *, int, int, int, int, int, const DrawTransform &,
                                         const MaskModel &, int64_t, float, const float *, const float *,
                                         const std::string &) {
        return op("renderFrameOverlayMaskedFiltered");
    }
    int renderImageOverlay(const uint8_t *, int, int, int x, int y, int rw, int rh, const DrawTransform &) {
        rects.push_back({x, y, rw, rh});
        return op("renderImageOverlay");
    }
    int renderImageOverlayBlurred(const uint8_t *, int, int, int, int, int, int, const DrawTransform &, int, double,
                                  double, double) {
        return op("renderImageOverlayBlurred");
    }
    int renderImageOverlayChromaKey(const uint8_t *, int, int, int, int, int, int, const DrawTransform &, float, float,
                                    float, float, float) {
        return op("renderImageOverlayChromaKey");
    }
    int renderImageOverlayFilteredBlurred(const uint8_t *, int, int, int, int, int, int, const DrawTransform &, int64_t,
                                          float, const float *, const float *, int, double, double, double,
                                          const std::string &) {
        return op("renderImageOverlayFilteredBlurred");
    }
    int renderImageOverlayMasked(const uint8_t *, int, int, int, int, int, int, const DrawTransform &,
                                 const MaskModel &, const MaskModel &) {
        return op("renderImageOverlayMasked");
    }
    int renderImageOverlayMaskedChromaKey(const uint8_t *, int, int, int, int, int, int, const DrawTransform &,
                                          const MaskModel &, float, float, float, float, float) {
        return op("renderImageOverlayMaskedChromaKey");
    }
    int renderImageOverlayMaskedFiltered(const uint8_t *, int, int, int, int, int, int, const DrawTransform &,
                                         const MaskModel &, int64_t, float, const float *, const float *,
                                         const std::string &) {
        return op("renderImageOverlayMaskedFiltered");
    }
    int renderPlateToCanvas(const ClipPlate *, int) { return op("renderPlateToCanvas"); }
    int renderDualClipFromPlates(const ClipPlate *, const ClipPlate *, const PlateTransitionParams &p) {
        plateParams.push_back(p);
        return op("renderDualClipFromPlates");
    }
#define JX_DUAL(name, ...) \
    int name(const VideoFrameYuv420 *, const VideoFrameYuv420 *, int, const DrawTransform &, const DrawTransform &, \
             __VA_ARGS__) { return op(#name); }
    JX_DUAL(renderDualClip, float, float, float, float, int)
    JX_DUAL(renderDualClipSlide, float, float, float, bool)
    JX_DUAL(renderDualClipDissolve, int, float)
    JX_DUAL(renderDualClipBlur, float)
    JX_DUAL(renderDualClipPixelate, float)
    JX_DUAL(renderDualClipCircle, int, float)
    JX_DUAL(renderDualClipZoom, int, float)
    JX_DUAL(renderDualClipRotate, int, float)
    JX_DUAL(renderDualClipShake, int, float)
#undef JX_DUAL
    int renderDualClipOverlay(const VideoFrameYuv420 *, int, const DrawTransform &, int, float) {
        return op("renderDualClipOverlay");
    }
    int compositeMosaic(int, int, int, int, int, double, float, const std::string &) { return op("compositeMosaic"); }
    int compositeMagnifier(int, int, int, int, const MagnifierModel &, float, const DrawTransform &) {
        return op("compositeMagnifier");
    }

    std::vector<std::string> draws() const {
        std::vector<std::string> out;
        for (const auto &c : calls)
            if (c != "setCanvasBackground") out.push_back(c);
        return out;
    }
};
static_assert(CompositorBackend<RecordingBackend>);
static_assert(!DrawsTextureOverlays<RecordingBackend>);

struct OnScreenBackend : RecordingBackend {
    int renderImageOverlayFromTexture(uint32_t, int, int, int, int, const DrawTransform &) {
        return op("renderImageOverlayFromTexture");
    }
};
static_assert(DrawsTextureOverlays<OnScreenBackend>);

VideoFrameYuv420 grey(int w = 4, int h = 4) {
    VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].assign(std::size_t(w * h), 128);
    f.planes[1].assign(std::size_t(w * h / 4), 128);
    f.planes[2].assign(std::size_t(w * h / 4), 128);
    f.strides = {w, w / 2, w / 2};
    return f;
}

class CompositorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerAllTransitionShaders();
        // A Slide-family type that neither direction table knows.
        TransitionShaderRegistry::instance().registerShader(9998, kFamilySlide);
    }
    VideoFrameYuv420 frameA = grey(), frameB = grey(), baseFrame = grey();
    uint8_t pixel[4] = {255, 255, 255, 255};
    ClipPlate plateA{1, 1, 8, 8, true, 0}, plateB{2, 2, 8, 8, true, 0};

    LayerStack baseStack() {
        LayerStack s;
        VideoLayer base;
        base.yuv = &baseFrame;
        s.videos.push_back(base);
        return s;
    }
    void addTransition(LayerStack &s, uint32_t type, float progress, bool plates) {
        auto &t = s.transition;
        t.active = true;
        t.type = type;
        t.progress = progress;
        t.frameA = &frameA;
        t.frameB = &frameB;
        if (plates) {
            t.plateA = &plateA;
            t.plateB = &plateB;
        }
    }
    PhotoLayer photo(int z) {
        PhotoLayer p;
        p.pixels = pixel;
        p.imgW = p.imgH = 1;
        p.width = p.height = 10;
        p.zIndex = z;
        return p;
    }
};

using Calls = std::vector<std::string>;

TEST_F(CompositorTest, EmptyStackClearsAndInvalidBaseFails) {
    RecordingBackend b;
    EXPECT_EQ(composeWithBackend(b, LayerStack{}), 0);
    EXPECT_EQ(b.draws(), Calls{"renderClear"});
    LayerStack s;
    s.videos.emplace_back();
    RecordingBackend b2;
    EXPECT_EQ(composeWithBackend(b2, s), -1);
    EXPECT_TRUE(b2.draws().empty());
}

TEST_F(CompositorTest, EqualZDrawsVideosBeforePhotosInIndexOrder) {
    auto s = baseStack();
    VideoFrameYuv420 v1 = grey(), v2 = grey();
    VideoLayer o1, o2;
    o1.yuv = &v1;
    o2.yuv = &v2;
    o1.width = o1.height = o2.width = o2.height = 10;
    s.photos.push_back(photo(0));
    s.photos.push_back(photo(-1));
    s.videos.push_back(o1);
    s.videos.push_back(o2);
    const auto list = buildOverlayDrawList(s, false);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, 1);  // the photo at z -1 first
    EXPECT_EQ(list[1].kind, 0);
    EXPECT_EQ(list[1].index, 1u);
    EXPECT_EQ(list[2].index, 2u);
    EXPECT_EQ(list[3].kind, 1);
    EXPECT_EQ(list[3].index, 0u);

    RecordingBackend b;
    EXPECT_EQ(composeWithBackend(b, s), 0);
    EXPECT_EQ(b.draws(), (Calls{"renderFrameBlurred", "renderImageOverlayBlurred", "renderFrameOverlayBlurred",
                                "renderFrameOverlayBlurred", "renderImageOverlayBlurred"}));
    ASSERT_EQ(b.frames.size(), 3u);
    EXPECT_EQ(b.frames[1], &v1);
    EXPECT_EQ(b.frames[2], &v2);
}

TEST_F(CompositorTest, CanvasBasePhotoMakesEveryVideoAnOverlay) {
    auto s = baseStack();
    auto base = photo(5);
    base.isCanvasBase = true;
    s.photos.push_back(base);
    s.videos[0].width = s.videos[0].height = 10;
    const auto list = buildOverlayDrawList(s, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 0);
    EXPECT_EQ(list[0].index, 0u);
}

TEST_F(CompositorTest, DirectDrawDispatchTable) {
    struct Case { int mask; bool chroma; bool filter; const char *overlay; const char *fullCanvas; };
    const Case cases[] = {
        {3, true, true, "renderFrameOverlayMaskedChromaKey", "renderFrameMaskedFiltered"},
        {3, false, true, "renderFrameOverlayMaskedFiltered", "renderFrameMaskedFiltered"},
        {5001, true, false, "renderFrameOverlayMaskedChromaKey", "renderFrameMasked"},
        {25, true, true, "renderFrameOverlayChromaKey", "renderFrameFilteredBlurred"},
        {0, false, true, "renderFrameOverlayFilteredBlurred", "renderFrameFilteredBlurred"},
        {0, false, false, "renderFrameOverlayBlurred", "renderFrameBlurred"},
    };
    for (const auto &c : cases) {
        auto s = baseStack();
        s.videos[0].mask.type = c.mask;
        s.videos[0].chromaEnabled = c.chroma;
        s.videos[0].filterEnabled = c.filter;
        VideoLayer o = s.videos[0];
        o.width = o.height = 10;
        s.videos.push_back(o);
        RecordingBackend b;
        ASSERT_EQ(composeWithBackend(b, s), 0);
        EXPECT_EQ(b.draws(), (Calls{c.fullCanvas, c.overlay})) << c.overlay;
    }
}

TEST_F(CompositorTest, PlateFamilyMissingFallsBackToCrossfadeThenDominantPlate) {
    auto s = baseStack();
    addTransition(s, 20, 0.25f, true);  // Zoom1_In
    RecordingBackend b;
    b.codes["renderDualClipFromPlates"] = {-7, 0};
    ASSERT_EQ(composeWithBackend(b, s), 0);
    ASSERT_EQ(b.plateParams.size(), 2u);
    EXPECT_EQ(b.plateParams[0].family, kFamilyZoom);
    EXPECT_EQ(b.plateParams[1].family, kFamilyDissolve);
    EXPECT_EQ(b.plateParams[1].variant, 0);
    EXPECT_FLOAT_EQ(b.plateParams[1].progress, 0.25f);
    EXPECT_EQ(b.draws(), (Calls{"renderClear", "renderDualClipFromPlates", "renderDualClipFromPlates"}));

    RecordingBackend none;
    none.codes["renderDualClipFromPlates"] = {-7, -7, -7};
    ASSERT_EQ(composeWithBackend(none, s), 0);
    EXPECT_EQ(none.draws(), (Calls{"renderClear", "renderDualClipFromPlates", "renderDualClipFromPlates",
                                   "renderDualClipFromPlates", "renderPlateToCanvas"}));

    RecordingBackend failing;
    failing.codes["renderDualClipFromPlates"] = {-3};
    EXPECT_EQ(composeWithBackend(failing, s), -3);
}

TEST_F(CompositorTest, YuvPathFamilyDispatchAndHardCut) {
    struct Case { uint32_t type; const char *draw; };
    const Case cases[] = {{110, "renderDualClip"},        {72, "renderDualClipSlide"},  {4, "renderDualClipDissolve"},
                          {6, "renderDualClipBlur"},      {7, "renderDualClipPixelate"}, {61, "renderDualClipCircle"},
                          {30, "renderDualClipZoom"},     {90, "renderDualClipRotate"}, {51, "renderDualClipShake"},
                          {8, "renderDualClipOverlay"}};
    for (const auto &c : cases) {
        auto s = baseStack();
        addTransition(s, c.type, 0.3f, false);
        RecordingBackend b;
        ASSERT_EQ(composeWithBackend(b, s), 0);
        EXPECT_EQ(b.draws(), (Calls{"renderClear", c.draw})) << c.type;
        // The family's program missing: a hard cut to the plain base draw.
        RecordingBackend missing;
        missing.codes[c.draw] = {-7};
        ASSERT_EQ(composeWithBackend(missing, s), 0);
        EXPECT_EQ(missing.draws(), (Calls{"renderClear", c.draw, "renderFrameBlurred"})) << c.type;
    }
    auto s = baseStack();
    addTransition(s, 9998, 0.3f, false);  // a Slide id without a direction
    RecordingBackend b;
    ASSERT_EQ(composeWithBackend(b, s), 0);
    EXPECT_EQ(b.draws(), (Calls{"renderClear", "renderFrameBlurred"}));
}

TEST_F(CompositorTest, NoLegacyPathDrawsDominantPictureOrTheBase) {
    auto s = baseStack();
    addTransition(s, 3, 0.5f, false);
    s.transition.legacyYuvAllowed = false;
    RecordingBackend b;
    ASSERT_EQ(composeWithBackend(b, s), 0);
    EXPECT_EQ(b.draws(), (Calls{"renderClear", "renderFrameBlurred"}));
    ASSERT_EQ(b.frames.size(), 1u);
    EXPECT_EQ(b.frames[0], &frameB);  // progress 0.5 belongs to side B

    s.transition.frameB = &baseFrame;  // the dominant side is the base clip itself
    RecordingBackend own;
    ASSERT_EQ(composeWithBackend(own, s), 0);
    ASSERT_EQ(own.frames.size(), 1u);
    EXPECT_EQ(own.frames[0], &baseFrame);

    s.transition.plateA = &plateA;  // one plate: a hard cut to it
    RecordingBackend plate;
    ASSERT_EQ(composeWithBackend(plate, s), 0);
    EXPECT_EQ(plate.draws(), (Calls{"renderClear", "renderPlateToCanvas"}));
}

TEST_F(CompositorTest, BorderOfFiftyOnQuarterHdLayer) {
    EXPECT_EQ(borderThicknessPx(50, 960, 540), 80);
    EXPECT_EQ(borderThicknessPx(0, 960, 540), 0);
    EXPECT_EQ(borderThicknessPx(50, 0, 540), 0);
    RecordingBackend b;
    DrawTransform t;
    ASSERT_EQ(drawBorderStrip(b, 0, 0, 960, 540, 50, 0xFFFF0000u, t, 1.0f), 0);
    ASSERT_EQ(b.rects.size(), 4u);
    EXPECT_EQ(b.rects[0], (std::array<int, 4>{-80, -80, 1120, 80}));
    EXPECT_EQ(b.rects[1], (std::array<int, 4>{-80, 540, 1120, 80}));
    EXPECT_EQ(b.rects[2], (std::array<int, 4>{-80, 0, 80, 540}));
    EXPECT_EQ(b.rects[3], (std::array<int, 4>{960, 0, 80, 540}));
    EXPECT_EQ(borderPixel(0x80FF0000u, 1.0f), (std::array<uint8_t, 4>{128, 0, 0, 128}));
    EXPECT_EQ(borderPixel(0xFFFFFFFFu, 2.0f), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST_F(CompositorTest, WashAndTexts) {
    auto s = baseStack();
    s.transitionColor = {0, 0, 0, 0};
    TextLayer text;
    text.pixels = pixel;
    text.textureId = 7;
    text.imgW = text.imgH = 1;
    text.width = text.height = 5;
    s.texts.push_back(text);
    RecordingBackend off;
    ASSERT_EQ(composeWithBackend(off, s), 0);
    EXPECT_EQ(off.draws(), (Calls{"renderFrameBlurred", "renderImageOverlay"}));
    OnScreenBackend on;
    ASSERT_EQ(composeWithBackend(on, s), 0);
    EXPECT_EQ(on.draws(), (Calls{"renderFrameBlurred", "renderImageOverlayFromTexture"}));

    s.transitionColor = {10, 10, 10, 255};
    RecordingBackend wash;
    ASSERT_EQ(composeWithBackend(wash, s), 0);
    EXPECT_EQ(wash.rects.front(), (std::array<int, 4>{0, 0, 960, 540}));
    RecordingBackend empty;
    empty.w = 0;
    ASSERT_EQ(composeWithBackend(empty, s), 0);
    EXPECT_EQ(empty.draws(), (Calls{"renderFrameBlurred", "renderImageOverlay"}));
}

} // namespace
} // namespace jx
