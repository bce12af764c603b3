// The preview renderer's rules that need no GL: context grading, frame
// telemetry, decode slots and sizes, the matte slots and hold, layer
// classification and the canvas base, the letterbox and the render size.

#include <gtest/gtest.h>

#include <map>

#include "project/CompositionLayer.h"
#include "PreviewTestFrames.h"
#include "support/LogCapture.h"
#include "ui/editor/preview/PreviewFrameRequests.h"
#include "ui/editor/preview/PreviewFrameTelemetry.h"
#include "ui/editor/preview/PreviewGlGrading.h"
#include "ui/editor/preview/PreviewLayerAssembly.h"
#include "ui/editor/preview/PreviewMatteState.h"
#include "ui/editor/preview/PreviewRenderer.h"
#include "ui/editor/preview/PreviewSizing.h"

namespace jx::test {
namespace {

TEST(PreviewGlGrading, VersionTextGivesTheLevel) {
    const struct {
        const char *version;
        int level;
    } cases[] = {
        {"4.6.0 NVIDIA 535.0", kGlOk},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", kGlOk},
        {"4.2", kGlOk},
        {"4.1 Metal", kGlLimitedEffects},
        {"3.3", kGlLimitedEffects},  // exactly the lowest usable version
        {"3.2", kGlUnsupported},
        {"2.1 Mesa", kGlUnsupported},
        {"OpenGL ES 3.2", kGlUnsupported},
        {"", kGlUnsupported},
        {nullptr, kGlUnsupported},
    };
    for (const auto &c : cases)
        EXPECT_EQ(glCapabilityFromVersion(c.version), c.level) << (c.version ? c.version : "(null)");
}

TEST(PreviewFrameTelemetry, DurationsFallIntoTheirBins) {
    const struct {
        int64_t ns;
        int bin;
        bool over;
    } cases[] = {
        {8'333'333, 0, false},  {8'333'334, 1, false},  {16'666'667, 1, false},
        {16'666'668, 2, true},  {25'000'000, 2, true},  {33'333'334, 3, true},
        {33'333'335, 4, true},
    };
    for (const auto &c : cases) {
        PreviewFrameTelemetry t;
        t.frameStart = 1000;
        t.prepEnd = t.platePrepEnd = t.plateBakeEnd = 1000;
        t.recordFrameAt(1000 + c.ns);
        EXPECT_EQ(t.bins[size_t(c.bin)], 1) << c.ns;
        EXPECT_EQ(t.overBudget, c.over ? 1 : 0) << c.ns;
    }
}

TEST(PreviewFrameTelemetry, TheHundredTwentiethFrameLogsAndResets) {
    LogCapture log;
    PreviewFrameTelemetry t;
    int64_t now = 0;
    for (int i = 0; i < 119; ++i) {
        t.frameStart = now;
        t.prepEnd = now + 1'000'000;
        t.platePrepEnd = t.plateBakeEnd = now + 2'000'000;
        now += 10'000'000;
        t.recordFrameAt(now);
    }
    EXPECT_EQ(log.count("[RENDER-TELEMETRY]"), 0);
    EXPECT_EQ(t.frames, 119);
    t.frameStart = now;
    t.prepEnd = -1;  // a phase never reached is left out of its average
    t.recordFrameAt(now + 20'000'000);
    EXPECT_EQ(log.count("[RENDER-TELEMETRY]"), 1);
    EXPECT_TRUE(log.contains("frames=120 "));
    EXPECT_TRUE(log.contains("overBudget=1/120"));
    EXPECT_TRUE(log.contains("hist[<=8.3|<=16.7|<=25|<=33.3|>33.3]=0|119|1|0|0 last=20.00ms"));
    EXPECT_EQ(t.frames, 0);
    EXPECT_EQ(t.totalSum, 0);
    EXPECT_EQ(t.overBudget, 0);
    EXPECT_EQ(t.windowCount, 0);
    EXPECT_EQ(t.bins, (std::array<int64_t, 5>{}));
}

TEST(PreviewFrameRequests, OverlayDecodeHeightFollowsItsShareOfTheCanvas) {
    const struct {
        double scale;
        int mediaW, mediaH;
        DecodeSize want;
    } cases[] = {
        {0.3, 3840, 2160, {640, 360}},  // target 324
        {0.6, 3840, 2160, {1280, 720}},
        {1.0, 3840, 2160, {1920, 1080}},
        {1.0, 1280, 720, {}},           // already small enough: native
        {0.3, 0, 0, {640, 360}},        // unknown media: 1920 x 1080
        {0.01, 1920, 1080, {640, 360}}, // scale clamped to 0.05
    };
    for (const auto &c : cases)
        EXPECT_EQ(overlayDecodeSize(1080, c.scale, c.mediaW, c.mediaH), c.want) << c.scale << " " << c.mediaH;
}

CompositionLayer videoLayer(const std::string &uuid, int z, const std::string &path, int64_t startUs = 0) {
    CompositionLayer l;
    l.kind = kLayerKindVideo;
    l.sliceUuid = uuid;
    l.zOrder = z;
    l.sourcePath = path;
    l.startUs = startUs;
    l.endUs = startUs + 10'000'000;
    l.sourceEndUs = 10'000'000;
    return l;
}

CompositionLayer photoLayer(const std::string &uuid, bool mainTrack) {
    CompositionLayer l;
    l.kind = kLayerKindPhoto;
    l.sliceUuid = uuid;
    l.isMainTrackPhoto = mainTrack;
    l.sourcePath = "/m/" + uuid + ".jpg";
    return l;
}

std::vector<uint64_t> slotsOf(const std::vector<PreviewFrameRequest> &r) {
    std::vector<uint64_t> out;
    for (const auto &x : r) out.push_back(x.slotIdx);
    return out;
}

TEST(PreviewFrameRequests, SlotsFollowFrameOrder) {
    FrameRequestInputs in;
    in.intent = kIntentPlay;
    CompositionFrame withMain;
    withMain.layers = {videoLayer("m", 0, "/m/main.mp4"), videoLayer("a", 1, "/m/a.mp4"),
                       videoLayer("b", 2, "/m/b.mp4")};
    EXPECT_EQ(slotsOf(buildFrameRequests(withMain, in)), (std::vector<uint64_t>{0, 1, 2}));

    CompositionFrame overlaysOnly;
    overlaysOnly.layers = {videoLayer("a", 1, "/m/a.mp4"), videoLayer("b", 2, "/m/b.mp4")};
    const auto r = buildFrameRequests(overlaysOnly, in);
    ASSERT_EQ(slotsOf(r), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(r[0].priority, 0);
    EXPECT_EQ(r[0].targetHeight, 0);  // slot 0 asks for native size

    CompositionFrame reversed = withMain;
    reversed.layers[1].isReverse = true;
    const auto rr = buildFrameRequests(reversed, in);
    EXPECT_EQ(rr[0].intent, uint32_t(kIntentPlay));
    EXPECT_EQ(rr[1].intent, uint32_t(kIntentScrub));  // reversed decodes one picture at a time
}

TEST(PreviewFrameRequests, NextMainClipIsWarmedWithinOneSecondOfAStill) {
    for (const auto &[gap, wanted] : std::map<int64_t, bool>{{1'000'000, true}, {1'000'001, false}}) {
        CompositionFrame frame;
        frame.timeUs = 3'000'000;
        frame.layers = {photoLayer("still", true)};
        FrameRequestInputs in;
        auto all = std::make_shared<std::vector<CompositionLayer>>();
        all->push_back(videoLayer("next", 0, "/m/next.mp4", frame.timeUs + gap));
        all->back().sourceBeginUs = 500'000;
        in.allLayers = all;
        const auto r = buildFrameRequests(frame, in);
        ASSERT_EQ(r.size(), wanted ? 1u : 0u) << gap;
        if (wanted) {
            EXPECT_EQ(r[0].slotIdx, 0u);
            EXPECT_EQ(r[0].sourceUs, 500'000);
            EXPECT_EQ(r[0].intent, uint32_t(kIntentPlay));
        }
    }
}

TEST(PreviewFrameRequests, TransitionSidesFreezeAtTheirEnds) {
    // Outgoing clip on [0, 4 s) showing source [1 s, 5 s); incoming on [4 s, 8 s) from source 2 s.
    CompositionLayer out = videoLayer("A", 0, "/m/a.mp4", 0);
    out.endUs = 4'000'000;
    out.sourceBeginUs = 1'000'000;
    out.sourceEndUs = 5'000'000;
    CompositionLayer in = videoLayer("B", 0, "/m/b.mp4", 4'000'000);
    in.sourceBeginUs = 2'000'000;
    in.sourceEndUs = 6'000'000;
    bool ranOut = false;
    EXPECT_EQ(transitionSideSourceUs(out, 3'500'000, true, &ranOut), 4'500'000);
    EXPECT_FALSE(ranOut);
    // Past its end the outgoing clip holds its last frame instead of looping back.
    EXPECT_EQ(transitionSideSourceUs(out, 4'200'000, true, &ranOut), 4'999'999);
    EXPECT_TRUE(ranOut);
    EXPECT_EQ(transitionSideSourceUs(in, 3'500'000, false, nullptr), 2'000'000);
    EXPECT_EQ(transitionSideSourceUs(in, 4'500'000, false, nullptr), 2'500'000);
}

// A matte provider whose frames arrive when the test says.
struct FakeMatteSource : IPreviewMatteSource {
    std::map<uint64_t, bool> ready;
    int64_t interval = 0;
    bool hasFrame(uint64_t slot, const std::string &, int64_t) override { return ready[slot]; }
    int64_t frameIntervalUs(uint64_t, const std::string &) override { return interval; }
    void request(uint64_t, const std::string &, int64_t, int, int) override {}
    bool tryGetFrame(uint64_t, const std::string &, int64_t, VideoFrameYuv420 *) override { return false; }
};

PreviewMatteState::HoldQuery stillCutout() {
    PreviewMatteState::HoldQuery q;
    q.stillFrame = true;
    q.cutoutOn = true;
    q.hasUuid = true;
    q.slotShowsPicture = true;
    q.matteLocalUs = 40'000;
    q.mattePath = "/m/matte.mov";
    return q;
}

TEST(PreviewMatteHold, HoldsAtMostTwelveRendersThenReleases) {
    LogCapture log;
    FakeMatteSource source;
    PreviewMatteState state;
    for (int i = 1; i <= 12; ++i) EXPECT_TRUE(state.holdFrameForMatte(0, stillCutout(), &source)) << i;
    EXPECT_FALSE(state.holdFrameForMatte(0, stillCutout(), &source));
    EXPECT_TRUE(log.contains("cutout gate released slot=0 matteLocalUs=40000 after 13 ticks"));
    EXPECT_EQ(state.heldTicks(0), 0);
}

TEST(PreviewMatteHold, AMatteThatArrivesReleasesAtOnce) {
    FakeMatteSource source;
    PreviewMatteState state;
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(state.holdFrameForMatte(0, stillCutout(), &source));
    source.ready[0] = true;
    EXPECT_FALSE(state.holdFrameForMatte(0, stillCutout(), &source));
    // The path's own matte slot counts as well.
    source.ready.clear();
    state.nextGeneration();
    const int64_t own = state.acquireSlot("/m/matte.mov");
    source.ready[uint64_t(own)] = true;
    EXPECT_FALSE(state.holdFrameForMatte(1, stillCutout(), &source));
}

TEST(PreviewMatteHold, NoHoldWhenPlayingOrWithoutPicture) {
    FakeMatteSource source;
    PreviewMatteState state;
    auto playing = stillCutout();
    playing.stillFrame = false;
    auto cold = stillCutout();
    cold.slotShowsPicture = false;
    auto noInfo = stillCutout();
    noInfo.matteLocalUs.reset();
    for (const auto &q : {playing, cold, noInfo}) EXPECT_FALSE(state.holdFrameForMatte(0, q, &source));
    EXPECT_FALSE(state.holdFrameForMatte(0, stillCutout(), nullptr));
}

TEST(PreviewMatteSlots, FourPathsThenRecycleTheLeastRecentlyUsed) {
    PreviewMatteState state;
    state.nextGeneration();
    EXPECT_EQ(state.acquireSlot("a"), 96);
    EXPECT_EQ(state.acquireSlot("b"), 97);
    EXPECT_EQ(state.acquireSlot("c"), 98);
    EXPECT_EQ(state.acquireSlot("d"), 99);
    EXPECT_EQ(state.acquireSlot("e"), -1);  // all four serve this frame
    EXPECT_EQ(state.acquireSlot("a"), 96);
    state.nextGeneration();
    EXPECT_EQ(state.acquireSlot("c"), 98);
    EXPECT_EQ(state.acquireSlot("e"), 96);  // a, b, d unused now; a is first of the oldest
    EXPECT_EQ(state.slotFor("a"), -1);
    EXPECT_EQ(state.slotFor("e"), 96);
}

TEST(PreviewMatteSlots, RequestTimeLooksAheadWhilePlaying) {
    FakeMatteSource source;
    source.interval = 33'333;
    PreviewMatteState state;
    // n = (33333 + 59999) / 33333 = 2 frames ahead, capped by the window.
    EXPECT_EQ(state.requestTimeUs(96, 0, "p", 100'000, 10'000'000, false, false, &source), 166'666);
    EXPECT_EQ(state.requestTimeUs(96, 0, "p", 100'000, 120'000, false, false, &source), 120'000);
    EXPECT_EQ(state.requestTimeUs(96, 0, "p", 50'000, 10'000'000, true, false, &source), 0);
    source.interval = 70'000;  // too coarse to look ahead
    EXPECT_EQ(state.requestTimeUs(96, 0, "p", 100'000, 10'000'000, false, false, &source), 100'000);
    // Still: the held time of the key.
    state.holdFrameForMatte(0, stillCutout(), &source);
    EXPECT_EQ(state.requestTimeUs(96, 0, "p", 100'000, 10'000'000, false, true, &source), 40'000);
}

bool registered(int type) { return type == 3; }

TEST(PreviewLayerAssembly, BaseFrameChoiceHoldsTheLastPictureWithinTwoSeconds) {
    VideoSlotPool pool;
    pool.ensure(1);
    EXPECT_EQ(chooseBaseFrame(false, pool, "/m/a.mp4", 0), BaseFrameChoice::Scratch);  // cold start: black
    pool.frames[0] = flatPreviewFrame(16, 16);
    pool.recordFrameSource(0, "/m/a.mp4", 1'000'000);
    EXPECT_EQ(chooseBaseFrame(true, pool, "/m/a.mp4", 0), BaseFrameChoice::Fresh);
    EXPECT_EQ(chooseBaseFrame(false, pool, "/m/a.mp4", 3'000'000), BaseFrameChoice::HeldSameClip);
    EXPECT_EQ(chooseBaseFrame(false, pool, "/m/a.mp4", 3'000'001), BaseFrameChoice::HeldAny);
    EXPECT_EQ(chooseBaseFrame(false, pool, "/m/b.mp4", 0), BaseFrameChoice::HeldAny);
}

TEST(PreviewRenderer, LetterboxRectanglesAndFullCover) {
    const struct {
        int cw, ch, iw, ih;
        PixelRect rect;
        bool full;
    } cases[] = {
        {1920, 1080, 1000, 1000, {0, 218, 1000, 563}, false},
        {1080, 1920, 1000, 600, {331, 0, 338, 600}, false},
        {1280, 720, 1281, 720, {0, 0, 1280, 720}, true},
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}, true},
    };
    for (const auto &c : cases) {
        const auto lb = PreviewRenderer::letterboxFor(c.cw, c.ch, c.iw, c.ih);
        EXPECT_EQ(lb.rect, c.rect) << c.cw << "x" << c.ch << " in " << c.iw << "x" << c.ih;
        EXPECT_EQ(lb.fullCover, c.full);
    }
}

TEST(PreviewSizing, RenderSizeFollowsTheTier) {
    PreviewGpuProbe weak;
    weak.forcedStrong = 0;
    weak.probeOnce("llvmpipe", 0);
    PreviewGpuProbe strong;
    strong.forcedStrong = 1;
    strong.probeOnce("llvmpipe", 0);
    // Full resolution for tier 2; tier 1 oversamples the viewport by 1.5 or 2.
    PreviewScale s = computePreviewSize(1920, 1080, 1000, 1000, 2, nullptr);
    EXPECT_EQ(std::pair(s.previewWidth, s.previewHeight), std::pair(1920, 1080));
    s = computePreviewSize(3840, 2160, 1000, 600, 1, &weak);
    EXPECT_EQ(std::pair(s.previewWidth, s.previewHeight), std::pair(1500, 844));
    s = computePreviewSize(3840, 2160, 1000, 600, 1, &strong);
    EXPECT_EQ(std::pair(s.previewWidth, s.previewHeight), std::pair(2000, 1124));
    s = computePreviewSize(8192, 4320, 8192, 4320, 2, nullptr);
    EXPECT_LE(std::max(s.previewWidth, s.previewHeight), 4096);
    EXPECT_EQ(previewResolutionTier(0, true), 1);
    EXPECT_EQ(previewResolutionTier(0, false), 2);
    EXPECT_EQ(previewMaxEdgeForViewport(1920, 1080, 1000, 600, 0, false, nullptr), 0);
    PreviewGpuProbe mesa;
    mesa.probeOnce("llvmpipe (LLVM 15.0.6, 256 bits)", int64_t(8) << 30);
    EXPECT_FALSE(mesa.strongGpu);
    EXPECT_TRUE(sizeDiffersBeyond(1000, 500, 1065, 500, 64));
    EXPECT_FALSE(sizeDiffersBeyond(1000, 500, 1064, 436, 64));
}

} // namespace
} // namespace jx::test
