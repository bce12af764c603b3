#include <gtest/gtest.h>

#include <algorithm>

#include "project/LayerBuilder.h"
#include "project/SpeedCurve.h"
#include "support/LogCapture.h"

#include "ProjectModelFixtures.h"

using namespace jx;
using namespace jx::test;

namespace {

VideoSlice videoSlice(const std::string &uuid, int64_t startUs, int64_t durationUs, int64_t mediaUs = 10000000) {
    VideoSlice s;
    s.uuid = uuid;
    s.mediaInfo.type = kMediaTypeVideo;
    s.mediaInfo.imagePath = "/media/" + uuid + ".mp4";
    s.mediaInfo.durationUs = mediaUs;
    s.startTimeUs = startUs;
    s.displayDurationUs = durationUs;
    s.durationUsWithSpeed = durationUs;
    s.beginUs = 0;
    s.endUs = durationUs;
    return s;
}

VideoSlice photoSlice(const std::string &uuid, int64_t startUs, int64_t durationUs) {
    VideoSlice s = videoSlice(uuid, startUs, durationUs, 0);
    s.mediaInfo.type = kMediaTypePhoto;
    s.mediaInfo.imagePath = "/media/" + uuid + ".png";
    return s;
}

SubtitleItem textItem(const std::string &uuid, int64_t startUs, int64_t endUs, const std::string &content) {
    SubtitleItem t;
    t.uuid = uuid;
    t.startTimeUs = startUs;
    t.endTimeUs = endUs;
    t.content = content;
    return t;
}

Keyframe opacityKey(int64_t offsetUs, double alpha) {
    Keyframe k;
    k.timeOffsetUs = offsetUs;
    k.alpha = alpha;
    return k;
}

// Main track: A [0, 3 s) with keyframes, B [3, 6 s) on a Montage curve with a
// 1 s cross transition from A, a zoomed photo P [6, 8 s); an overlay lane with
// C [1, 4 s) fading out over its last second; a text with word-by-word
// captions; a music item.
PageState fixturePage() {
    PageState page;
    VideoTrack main;
    main.uuid = "main";
    VideoSlice a = videoSlice("A", 0, 3000000);
    a.beginUs = 1000000;
    a.endUs = 4000000;
    a.keyframeContext.keyframeArray = {opacityKey(0, 1.0), opacityKey(2000000, 0.0)};
    VideoSlice b = videoSlice("B", 3000000, 2091435);
    b.beginUs = 0;
    b.endUs = 3000000;
    b.speedPoints = speedCurvePresetPoints(kSpeedPresetMontage);
    b.curveSpeedPresetType = kSpeedPresetMontage;
    b.transition.type = 3;
    b.transition.intervalUs = 1000000;
    VideoSlice p = photoSlice("P", 5091435, 2000000);
    p.mZoomType = 1002;
    p.zoomIntensity = 1.0f;
    main.items = {a, b, p};
    VideoTrack overlay;
    overlay.uuid = "overlay";
    overlay.zOrder = 2;
    VideoSlice c = videoSlice("C", 1000000, 3000000);
    c.laneIndex = 2;
    c.animatorParameters = AnimatorParameters{};
    c.animatorParameters->outItem = {100, 1.0};
    overlay.items = {c};
    page.videoTracks = {main, overlay};
    AudioTrack audio;
    MusicItem m;
    m.uuid = "M";
    m.path = "/media/song.m4a";
    m.startTimeUs = 0;
    m.beginUs = 500000;
    m.sliceDurationUs = 6000000;
    m.volume = 0.8;
    m.mZOrder = 1; // above the main track, below the overlay: no equal keys in the table below
    audio.items = {m};
    page.audioTracks = {audio};
    SubtitleTrack subs;
    SubtitleItem t = textItem("T", 2000000, 4000000, "one two three four");
    t.subtitleAnimation.type = 2;
    subs.items = {t};
    page.subtitleTracks = {subs};
    page.mDurationMs = 7091;
    return page;
}

std::vector<std::string> uuidsOf(const std::vector<CompositionLayer> &layers) {
    std::vector<std::string> out;
    for (const auto &l : layers) out.push_back(l.sliceUuid);
    return out;
}

const CompositionLayer *find(const CompositionFrame &f, const std::string &uuid) {
    for (const auto &l : f.layers)
        if (l.sliceUuid == uuid) return &l;
    return nullptr;
}

} // namespace

TEST(LayerBuilder, FixturePageOverATableOfTimes) {
    const PageState page = fixturePage();
    const std::vector<CompositionLayer> all = buildAllLayers(page);
    ASSERT_EQ(all.size(), 6u);

    struct Row {
        int64_t t;
        std::vector<std::string> order;      // layers active at t, in layer order
        std::vector<int64_t> sourceTimes;    // source time of each video or audio layer in order (-1: not asked)
        bool transitionActive;
        double transitionProgress;
    };
    const Row rows[] = {
        {0, {"A", "M"}, {1000000, 500000}, false, 0},
        {1000000, {"A", "M", "C"}, {2000000, 1500000, 0}, false, 0},
        {2500000, {"A", "M", "C", "T"}, {3500000, 3000000, 1500000, -1}, true, 0.0},
        {3000000, {"B", "M", "C", "T"}, {0, 3500000, 2000000, -1}, true, 0.5},
        {3500000, {"B", "M", "C", "T"}, {-1, 4000000, 2500000, -1}, false, 0},
        {6000000, {"P"}, {-1}, false, 0},
    };
    for (const Row &row : rows) {
        const CompositionFrame f = compositionFrameAt(page, row.t);
        EXPECT_EQ(uuidsOf(f.layers), row.order) << "t=" << row.t;
        for (std::size_t i = 0; i < row.sourceTimes.size() && i < f.layers.size(); ++i)
            if (row.sourceTimes[i] >= 0) {
                EXPECT_EQ(f.layers[i].sourceUsAt(row.t), row.sourceTimes[i]) << row.t << " " << i;
            }
        EXPECT_EQ(f.transition.active, row.transitionActive) << row.t;
        if (row.transitionActive) {
            EXPECT_DOUBLE_EQ(f.transition.progress, row.transitionProgress) << row.t;
        }
    }

    // Keyframe midpoint on A, fade-out of C, caption mid-word, zoom of P.
    const CompositionFrame mid = compositionFrameAt(page, 1000000);
    EXPECT_FLOAT_EQ(find(mid, "A")->opacity, 0.5f);
    const CompositionFrame fading = compositionFrameAt(page, 1000000 + 2460000);
    EXPECT_NEAR(find(fading, "C")->opacity, 0.5, 1e-6);
    EXPECT_NEAR(find(fading, "C")->animationState.opacity, 0.5, 1e-6);
    const CompositionLayer *text = find(fading, "T");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->captionAnimUnits.size(), 4u); // 1.46 s of 2 s, 0.5 s per word: the third word at 92 %
    EXPECT_DOUBLE_EQ(text->captionAnimUnits[1].opacity, 1.0);
    EXPECT_NEAR(text->captionAnimUnits[2].opacity, 0.92, 1e-9);
    EXPECT_DOUBLE_EQ(text->captionAnimUnits[3].opacity, 0.0);
    const CompositionFrame zoomed = compositionFrameAt(page, 5091435 + 1000000);
    const CropRectF &crop = find(zoomed, "P")->cropRect;
    EXPECT_NEAR(crop.right - crop.left, 1.0 / 1.1, 1e-9);

    // The cross transition carries both slices, evaluated.
    const CompositionFrame cross = compositionFrameAt(page, 3000000);
    EXPECT_EQ(cross.transition.fromLayer.sliceUuid, "A");
    EXPECT_EQ(cross.transition.toLayer.sliceUuid, "B");
    EXPECT_FLOAT_EQ(cross.transition.fromLayer.opacity, 0.0f); // A's last keyframe
    EXPECT_FALSE(cross.upcomingTransition.active);
    EXPECT_EQ(cross.visibleLayers().size(), 3u);
    EXPECT_EQ(cross.audioLayers().size(), 3u); // B, M and C
}

TEST(LayerBuilder, MontageClipMapsItsTimeline) {
    const PageState page = fixturePage();
    const CompositionFrame f = compositionFrameAt(page, 3000000);
    const CompositionLayer *b = find(f, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->endUs - b->startUs, 2091435);
    EXPECT_DOUBLE_EQ(b->peakPlaybackRate(b->sourceEndUs - b->sourceBeginUs), 6.625);
    EXPECT_EQ(b->sourceUsAt(b->endUs), 3000000);
}

TEST(LayerBuilder, TransitionWindowsInOrder) {
    PageState page = fixturePage();
    page.headTransition = makeTransition(1, 500000);
    page.tailTransition = makeTransition(2, 800000);
    const auto windows = buildTransitionWindows(page);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0], (TransitionWindow{0, 500000, 1, 1, "", "A"}));
    EXPECT_EQ(windows[1], (TransitionWindow{2500000, 3500000, 3, 0, "A", "B"}));
    EXPECT_EQ(windows[2], (TransitionWindow{7091435 - 800000, 7091435, 2, 2, "P", ""}));
    const TransitionState head = edgeTransitionStateAt(page, 250000);
    EXPECT_TRUE(head.active);
    EXPECT_DOUBLE_EQ(head.progress, 0.5);
    const TransitionState tail = edgeTransitionStateAt(page, 7091435 - 200000);
    EXPECT_EQ(tail.fromSliceUuid, "P");
    EXPECT_DOUBLE_EQ(tail.progress, 0.75);
    EXPECT_FALSE(edgeTransitionStateAt(page, 7091435).active);

    // A 1 µs cross transition has an empty window; two equal starts head on the first.
    page.videoTracks[0].items[1].transition.intervalUs = 1;
    page.videoTracks[0].items[1].startTimeUs = 0;
    const auto tight = buildTransitionWindows(page);
    EXPECT_EQ(tight[0].toSliceUuid, "A");
    EXPECT_EQ(tight[1].startUs, tight[1].endUs);
    EXPECT_TRUE(buildTransitionWindows(PageState{}).empty());
    EXPECT_TRUE(buildAllLayers(PageState{}).empty());
}

TEST(LayerBuilder, MutedTracksAndUnusableItemsGiveNoLayers) {
    PageState page = fixturePage();
    for (auto &t : page.videoTracks) t.muted = true;
    page.audioTracks[0].muted = true;
    page.subtitleTracks[0].muted = true;
    EXPECT_TRUE(buildAllLayers(page).empty());

    PageState bad = fixturePage();
    bad.videoTracks[0].items[0].mediaInfo.imagePath.clear();
    bad.videoTracks[0].items[1].displayDurationUs = 0;
    bad.audioTracks[0].items[0].sliceDurationUs = 0;
    bad.subtitleTracks[0].items[0].endTimeUs = bad.subtitleTracks[0].items[0].startTimeUs;
    LogCapture log;
    EXPECT_EQ(uuidsOf(buildAllLayers(bad)), (std::vector<std::string>{"P", "C"}));
    EXPECT_TRUE(log.contains("buildAllLayers: skipping slice A -- empty source path", spdlog::level::warn));
    EXPECT_TRUE(log.contains("buildAllLayers: skipping slice B -- non-positive displayDurationUs"));
    EXPECT_TRUE(log.contains("buildAllLayers: skipping music M -- non-positive sliceDurationUs"));
    EXPECT_TRUE(log.contains("buildAllLayers: skipping subtitle T -- bad range [2000000us, 2000000us)"));
}

TEST(LayerBuilder, SourceWindowsAreClampedToTheMedia) {
    struct Case {
        int64_t begin, end, expectedBegin, expectedEnd;
        bool warns;
    };
    const Case cases[] = {
        {2000000, 5000000, 2000000, 4000000, true},
        {5000000, 7000000, 2000000, 4000000, true},
        {5000000, 3000000, 3999999, 4000000, true},
        {1000000, 0, 1000000, 4000000, false},
    };
    for (const Case &c : cases) {
        PageState page;
        VideoSlice s = videoSlice("S", 0, 1000000, 4000000);
        s.beginUs = c.begin;
        s.endUs = c.end;
        page.videoTracks.push_back(VideoTrack{"main", 0, false, false, {s}});
        LogCapture log;
        const auto layers = buildAllLayers(page);
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].sourceBeginUs, c.expectedBegin) << c.begin;
        EXPECT_EQ(layers[0].sourceEndUs, c.expectedEnd) << c.begin;
        EXPECT_EQ(log.contains("source window past media end"), c.warns) << c.begin;
    }
}

TEST(LayerBuilder, OverlaysAreClippedToTheContentEnd) {
    PageState page;
    page.videoTracks.push_back(VideoTrack{"main", 0, false, false, {videoSlice("A", 0, 3000000)}});
    VideoSlice straddling = videoSlice("S", 2000000, 2000000);
    VideoSlice beyond = videoSlice("X", 5000000, 1000000);
    VideoTrack overlay{"o", 1, false, false, {straddling, beyond}};
    page.videoTracks.push_back(overlay);
    page.mDurationMs = 3000;
    // The content end counts the overlays too: nothing is cut here.
    auto layers = buildAllLayers(page);
    EXPECT_EQ(layers.size(), 3u);
    // A text added past the stored page duration is not cut off while that
    // duration lags behind.
    page.subtitleTracks.push_back(SubtitleTrack{"s", 0, false, false, {textItem("T", 6000000, 7000000, "late")}});
    layers = buildAllLayers(page);
    const auto text = std::find_if(layers.begin(), layers.end(), [](const auto &l) { return l.sliceUuid == "T"; });
    ASSERT_NE(text, layers.end());
    EXPECT_EQ(text->endUs, 7000000);
}

TEST(LayerBuilder, LayerOrderAndLanes) {
    PageState page;
    VideoSlice photo = photoSlice("photo", 0, 1000000);
    VideoSlice video = videoSlice("video", 1000000, 1000000);
    page.videoTracks.push_back(VideoTrack{"main", 0, false, false, {video, photo}});
    VideoSlice high = videoSlice("high", 0, 1000000);
    high.laneIndex = 5000;
    VideoSlice low = videoSlice("low", 0, 1000000);
    low.laneIndex = -3;
    page.videoTracks.push_back(VideoTrack{"o", 2, false, false, {high, low}});
    const auto layers = buildAllLayers(page);
    EXPECT_EQ(uuidsOf(layers), (std::vector<std::string>{"photo", "video", "low", "high"}));
    EXPECT_EQ(layers[2].zOrder, 2);
    EXPECT_EQ(layers[3].zOrder, 1002);
    EXPECT_TRUE(layers[0].isMainTrackPhoto);
    EXPECT_TRUE(layerOrderLess(layers[0], layers[1]));
    EXPECT_FALSE(layerOrderLess(layers[1], layers[0]));
}

TEST(LayerBuilder, TextLayerFields) {
    PageState page;
    SubtitleItem dated = textItem("dated", 0, 1000000, "typed");
    dated.titleType = 3;
    dated.dateIntervalMs = 0;
    SubtitleItem wide = textItem("wide", 0, 1000000, "");
    wide.placeholder = "Enter text";
    wide.maxWidth = 187.5;
    wide.blendMode = 42;
    wide.laneIndex = 2;
    wide.zOrder = 3;
    page.subtitleTracks.push_back(SubtitleTrack{"s", 4, false, false, {dated, wide}});
    const auto layers = buildAllLayers(page);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].text, "typed");
    EXPECT_EQ(layers[1].text, "Enter text");
    EXPECT_EQ(layers[1].widthBehavior, 1);
    EXPECT_DOUBLE_EQ(layers[1].widthNorm, 0.5);
    EXPECT_EQ(layers[1].blendMode, 0);
    EXPECT_EQ(layers[1].zOrder, 99999 + 2 + 3 + 4);
}

TEST(LayerBuilder, SliceEffectsReachTheLayer) {
    PageState page;
    VideoSlice s = videoSlice("S", 0, 1000000);
    s.filter = FilterState{};
    s.filter->adjustments = {{"Contrast", 0.5}, {"Unknown", 2.0}};
    s.chroma = ChromaState{};
    s.chroma->intColor = static_cast<int>(0xFF8000FFu);
    s.chroma->intensity = 0.4;
    s.videoCutoutInfo = CutoutState{};
    s.videoCutoutInfo->feather = 50;
    s.stroke = CutoutStrokeState{};
    s.stroke->type = 3;
    s.stroke->hexColor = "FF000080";
    VideoSlice empty = videoSlice("E", 1000000, 1000000);
    empty.filter = FilterState{};
    page.videoTracks.push_back(VideoTrack{"main", 0, false, false, {s, empty}});
    const auto layers = buildAllLayers(page);
    const CompositionLayer &l = layers[0];
    EXPECT_TRUE(l.hasFilter);
    EXPECT_FLOAT_EQ(l.adjustments[1], 0.5f);
    EXPECT_TRUE(l.chromaEnabled);
    EXPECT_FLOAT_EQ(l.chromaColor[0], 1.0f);
    EXPECT_FLOAT_EQ(l.chromaColor[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(l.cutoutFeather, 0.5f);
    EXPECT_EQ(l.cutoutStrokeType, 3);
    EXPECT_FLOAT_EQ(l.cutoutStrokeColor[3], 128.0f / 255.0f);
    EXPECT_FALSE(layers[1].hasFilter);
}

TEST(LayerBuilder, FirstFreeLane) {
    VideoTrack track;
    EXPECT_EQ(firstFreeLaneOnTrack(track, 5, 5, ""), 0);
    for (int lane = 0; lane <= 64; ++lane) {
        VideoSlice s = videoSlice("s" + std::to_string(lane), 0, 1000000);
        s.laneIndex = 64 - lane; // out of order: the scan restarts for each taken lane
        track.items.push_back(s);
    }
    EXPECT_EQ(firstFreeLaneOnTrack(track, 0, 1000000, ""), 64);
    track.items.pop_back(); // lane 0 free again
    EXPECT_EQ(firstFreeLaneOnTrack(track, 0, 1000000, ""), 0);
    EXPECT_EQ(firstFreeLaneOnTrack(track, 1000000, 2000000, ""), 0);
    track.items.resize(3); // lanes 64, 63, 62
    track.items[2].laneIndex = 0;
    EXPECT_EQ(firstFreeLaneOnTrack(track, 0, 10, ""), 1);
    EXPECT_EQ(firstFreeLaneOnTrack(track, 0, 10, track.items[2].uuid), 0);
    const VideoSlice *first = firstSliceByStart(track);
    EXPECT_EQ(first, &track.items[0]);
    EXPECT_EQ(firstSliceByStart(VideoTrack{}), nullptr);
}
