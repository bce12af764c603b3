#include <gtest/gtest.h>

#include <map>

#include "render/FrameBuilder.h"
#include "render/FrameTimeline.h"
#include "render/TransitionShaderRegistry.h"

namespace jx {
namespace {

constexpr int kW = 320, kH = 180;

// Pictures by source path; each path gets its own frame of its own size, so a
// test can tell which clip a stack entry shows.
class FakeSources : public IFrameSources {
public:
    void addVideo(const std::string &path, int w, int h) { initBlackYuv420(&videos_[path], w, h); }
    const VideoFrameYuv420 *videoFrame(size_t, const CompositionLayer &l, int64_t) override
    {
        auto it = videos_.find(l.sourcePath);
        return it == videos_.end() ? nullptr : &it->second;
    }
    const RgbaPremulImage *photoImage(int32_t, const CompositionLayer &, int64_t) override { return nullptr; }
    const VideoFrameYuv420 *photoYuv(int32_t, const CompositionLayer &, int64_t) override { return nullptr; }
    const VideoFrameYuv420 *photoAlpha(int32_t, const CompositionLayer &, int64_t) override { return nullptr; }
    const VideoFrameYuv420 &frameOf(const std::string &path) { return videos_.at(path); }

private:
    std::map<std::string, VideoFrameYuv420> videos_;
};

CompositionLayer clip(const std::string &id, int64_t start, int64_t end)
{
    CompositionLayer l;
    l.kind = kLayerKindVideo;
    l.sourcePath = id + ".mp4";
    l.sliceUuid = id;
    l.startUs = start;
    l.endUs = end;
    l.sourceEndUs = end - start;
    return l;
}

TransitionWindow window(TransitionWindowKind kind, int type, const std::string &from, const std::string &to)
{
    TransitionWindow w;
    w.startUs = 1000000;
    w.endUs = 2000000;
    w.type = type;
    w.kind = static_cast<int>(kind);
    w.fromSliceUuid = from;
    w.toSliceUuid = to;
    return w;
}

class FrameBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerAllTransitionShaders(); }

    // Two clips "a" (320x180) and "b" (640x480) meeting in a window [1 s, 2 s).
    FrameDescription twoClips(const TransitionWindow &w)
    {
        sources.addVideo("a.mp4", kW, kH);
        sources.addVideo("b.mp4", 640, 480);
        FrameDescription d;
        d.width = kW;
        d.height = kH;
        d.layers = {clip("a", 0, 2000000), clip("b", 1000000, 3000000)};
        d.transitions = {w};
        return d;
    }
    FakeSources sources;
};

TEST(OverlayTransitionColour, FollowsTheWindowKindAndTheTypesCurve)
{
    const int head = static_cast<int>(TransitionWindowKind::Head);
    const int tail = static_cast<int>(TransitionWindowKind::Tail);
    const int cross = static_cast<int>(TransitionWindowKind::Cross);
    struct Case {
        int type;
        double p;
        int kind;
        uint32_t argb;
    };
    const Case cases[] = {
        {1, 0.0, head, 0xFF000000u},  // a fade from black starts black
        {1, 0.25, head, 0xBF000000u}, // ... and clears as it runs
        {2, 0.75, head, 0x40FFFFFFu}, // from white
        {1, 0.25, tail, 0x40000000u}, // a tail fades into black
        {1, 1.0, tail, 0xFF000000u},
        {5, 0.5, head, 0u},           // the light has no one-sided form
        {1, 0.5, cross, 0xFF000000u}, // a dip through black peaks in the middle
        {2, 0.25, cross, 0x80FFFFFFu},
        {5, 0.5, cross, 0xFFFFFFFFu}, // light peaks in the middle
        {8, 0.5, cross, 0xFF000000u}, // blink: black around 1/6, 1/2, 5/6 ...
        {8, 1.0 / 6.0, cross, 0xFF000000u},
        {8, 0.35, cross, 0u},         // ... and clear between
        {3, 0.5, cross, 0u},          // other families wash nothing
        {1, 7.0, head, 0u},           // progress is clamped to 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(overlayTransitionColorAt(c.type, c.p, c.kind), c.argb) << c.type << " p=" << c.p << " kind=" << c.kind;
}

TEST_F(FrameBuilderTest, FadeFromBlackAtTheHeadWashesTheFirstClip)
{
    FrameDescription d = twoClips(window(TransitionWindowKind::Head, 1, "", "a"));
    FrameBuilder builder(d, &sources);
    LayerStack stack;
    builder.buildAt(1250000, &stack);
    // The clip is drawn as usual under a black wash of 75 %.
    ASSERT_FALSE(stack.videos.empty());
    EXPECT_EQ(stack.videos[0].yuv, &sources.frameOf("a.mp4"));
    EXPECT_FALSE(stack.transition.active);
    EXPECT_EQ(stack.transitionColor, (std::array<uint8_t, 4>{0, 0, 0, 191}));
    builder.buildAt(2500000, &stack);
    EXPECT_EQ(stack.transitionColor[3], 0) << "no wash outside the window";
}

TEST_F(FrameBuilderTest, OverlayCrossShowsTheClipThatOwnsTheFrameTime)
{
    for (int type : {1, 2, 5, 8}) {
        FrameDescription d = twoClips(window(TransitionWindowKind::Cross, type, "a", "b"));
        FrameBuilder builder(d, &sources);
        struct Case {
            int64_t t;
            const char *onScreen;
        };
        for (const Case &c : {Case{1250000, "a.mp4"}, Case{1500000, "b.mp4"}, Case{1750000, "b.mp4"}}) {
            LayerStack stack;
            builder.buildAt(c.t, &stack);
            const VideoFrameYuv420 *want = &sources.frameOf(c.onScreen);
            const DualClipTransition &tr = stack.transition;
            ASSERT_TRUE(tr.active) << type << " " << c.t;
            EXPECT_EQ(tr.frameA, want) << type << " " << c.t;
            EXPECT_EQ(tr.frameB, want) << type << " " << c.t;
            EXPECT_NEAR(tr.progress, (c.t - 1000000) / 1e6, 1e-6);
            // The family's shader washes; the stack carries no second colour.
            EXPECT_EQ(stack.transitionColor[3], 0) << type;
            // Both plates are the on-screen clip.
            ASSERT_TRUE(builder.plates().wanted);
            EXPECT_EQ(builder.plates().a.frame, want);
            EXPECT_EQ(builder.plates().b.frame, want);
        }
    }
}

TEST_F(FrameBuilderTest, CrossOfClipsOfDifferentSizeOrPlacementMixesThroughPlates)
{
    TransitionWindow w = window(TransitionWindowKind::Cross, 3, "a", "b");
    FrameDescription d = twoClips(w);
    {
        FrameBuilder builder(d, &sources);
        for (int64_t t : {1250000, 1500000, 1750000}) {
            LayerStack stack;
            builder.buildAt(t, &stack);
            ASSERT_TRUE(stack.transition.active) << t;
            EXPECT_EQ(stack.transition.frameA, &sources.frameOf("a.mp4"));
            EXPECT_EQ(stack.transition.frameB, &sources.frameOf("b.mp4"));
            EXPECT_FALSE(stack.transition.legacyYuvAllowed) << "two sizes cannot be mixed full-canvas";
            EXPECT_TRUE(builder.plates().wanted);
            EXPECT_NE(builder.plates().a.frame, builder.plates().b.frame);
        }
    }
    // Two cuts of one source at one size mix directly, unless a side is placed.
    d.layers[1].sourcePath = "a.mp4";
    struct Case {
        const char *what;
        void (*change)(CompositionLayer &);
        bool yuvMix;
    };
    const Case cases[] = {
        {"plain", [](CompositionLayer &) {}, true},
        {"rotated", [](CompositionLayer &l) { l.transform.rotationDeg = 30.0; }, false},
        {"cropped", [](CompositionLayer &l) { l.cropRect = {0.1, 0.1, 0.9, 0.9, 0.0}; }, false},
        {"bordered", [](CompositionLayer &l) { l.borderWidth = 4; }, false},
        {"blurred", [](CompositionLayer &l) { l.blur.type = 1; }, false},
        {"moved", [](CompositionLayer &l) { l.transform.posXNorm = 0.3; }, false},
    };
    for (const Case &c : cases) {
        FrameDescription placed = d;
        c.change(placed.layers[1]);
        FrameBuilder builder(placed, &sources);
        LayerStack stack;
        builder.buildAt(1250000, &stack);
        ASSERT_TRUE(stack.transition.active) << c.what;
        EXPECT_EQ(stack.transition.legacyYuvAllowed, c.yuvMix) << c.what;
    }
}

TEST_F(FrameBuilderTest, HeadAndTailRunAgainstBlack)
{
    struct Case {
        TransitionWindowKind kind;
        int type;
        double progress; // at 1.25 s
        bool clipIsB;
    };
    const Case cases[] = {{TransitionWindowKind::Head, 3, 0.25, true},
                          {TransitionWindowKind::Tail, 3, 0.25, false},
                          {TransitionWindowKind::Head, 9, 0.625, true}, // the half wipes run their own half
                          {TransitionWindowKind::Tail, 10, 0.125, false}};
    for (const Case &c : cases) {
        const bool head = c.kind == TransitionWindowKind::Head;
        FrameDescription d = twoClips(window(c.kind, c.type, head ? "" : "a", head ? "a" : ""));
        FrameBuilder builder(d, &sources);
        LayerStack stack;
        builder.buildAt(1250000, &stack);
        const DualClipTransition &tr = stack.transition;
        ASSERT_TRUE(tr.active) << c.type;
        EXPECT_NEAR(tr.progress, c.progress, 1e-6) << c.type;
        EXPECT_EQ(c.clipIsB ? tr.frameB : tr.frameA, &sources.frameOf("a.mp4"));
        EXPECT_EQ(c.clipIsB ? tr.frameA : tr.frameB, &builder.blackFrame());
        EXPECT_TRUE(builder.plates().wanted);
    }
}

TEST_F(FrameBuilderTest, AnimatedValuesAreEvaluatedFromTheDescriptionEachTime)
{
    FrameDescription d = twoClips(window(TransitionWindowKind::Cross, 3, "a", "b"));
    Keyframe k0, k1;
    k0.timeOffsetUs = 0;
    k0.alpha = 1.0;
    k1.timeOffsetUs = 2000000;
    k1.alpha = 0.0;
    d.layers[0].keyframeContext.keyframeArray = {k0, k1};
    FrameBuilder builder(d, &sources);
    FrameLists lists;
    // Out of order on purpose: nothing accumulates between frames.
    for (int64_t t : {500000, 250000, 500000}) {
        builder.prepare(t, &lists);
        EXPECT_NEAR(builder.working()[0].opacity, 1.0 - t / 2e6, 0.02) << t;
    }
    EXPECT_EQ(builder.description().layers[0].opacity, 1.0f);
}

} // namespace
} // namespace jx
