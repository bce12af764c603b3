#include <gtest/gtest.h>

#include "export/ExportInternal.h"
#include "support/LogCapture.h"

using namespace jx;

namespace {

ExportSegment seg(int kind, int64_t start, int64_t end, const std::string &path = "a.mp4")
{
    ExportSegment s;
    s.kind = kind;
    s.sourcePath = path;
    s.startUs = start;
    s.endUs = end;
    return s;
}

ExportConfig validConfig()
{
    ExportConfig c;
    c.outputPath = "/tmp/out.mp4";
    c.width = 1920;
    c.height = 1080;
    c.shaderDir = "shaders";
    c.segments.push_back(seg(kLayerKindVideo, 0, 1000000));
    return c;
}

} // namespace

TEST(ExportConfigValidation, RefusesWhatCannotBeExportedWithItsMessage)
{
    struct Case {
        const char *name;
        void (*edit)(ExportConfig &);
        bool ok;
        const char *message;
    };
    const Case cases[] = {
        {"valid", [](ExportConfig &) {}, true, ""},
        {"no output", [](ExportConfig &c) { c.outputPath.clear(); }, false, "ExportPipeline: empty outputPath"},
        {"odd width", [](ExportConfig &c) { c.width = 1919; }, false, "canvas must be even, got 1919x1080"},
        {"zero width", [](ExportConfig &c) { c.width = 0; }, false, "bad canvas size 0x1080"},
        {"fps", [](ExportConfig &c) { c.fps = 0; }, false, "bad fps 0"},
        {"shaders", [](ExportConfig &c) { c.shaderDir.clear(); }, false, "empty shaderDir"},
        {"no segments", [](ExportConfig &c) { c.segments.clear(); }, false, "empty segments"},
        {"text without path",
         [](ExportConfig &c) { c.segments.push_back(seg(kLayerKindText, 0, 10, "")); }, true, ""},
        {"photo without path",
         [](ExportConfig &c) { c.segments.push_back(seg(kLayerKindPhoto, 0, 10, "")); }, false,
         "segments[1] empty sourcePath"},
        {"empty range", [](ExportConfig &c) { c.segments[0].endUs = 0; }, false,
         "segments[0] bad timeline range [0us, 0us)"},
        {"open source end",
         [](ExportConfig &c) {
             c.segments[0].sourceBeginUs = 5000000;
             c.segments[0].sourceEndUs = 0;
         },
         true, ""},
        {"inverted source",
         [](ExportConfig &c) {
             c.segments[0].sourceBeginUs = 5;
             c.segments[0].sourceEndUs = 5;
         },
         false, "segments[0] bad source range [5us, 5us)"},
    };
    for (const auto &tc : cases) {
        ExportConfig c = validConfig();
        tc.edit(c);
        test::LogCapture log;
        EXPECT_EQ(detail::validateExportConfig(c, {}), tc.ok) << tc.name;
        if (!tc.ok) EXPECT_TRUE(log.contains(tc.message, spdlog::level::err)) << tc.name;
    }
}

TEST(ExportConfigValidation, WarnsAboutLoadPeaksButProceeds)
{
    ExportConfig c = validConfig();
    for (int i = 0; i < 4; ++i) c.segments.push_back(seg(kLayerKindVideo, 200000, 500000, "b.mp4"));
    test::LogCapture log;
    EXPECT_TRUE(detail::validateExportConfig(c, [](const std::string &) { return std::pair{3840, 2160}; }));
    EXPECT_TRUE(log.contains("timeline peaks at 5 concurrent video layers at t=200000us", spdlog::level::warn));
    EXPECT_TRUE(log.contains("timeline peaks at 41472000 total source pixels at t=200000us", spdlog::level::warn));
    EXPECT_EQ(peakConcurrentVideoLayers(ExportConfig{}), (std::pair<int32_t, int64_t>{0, 0}));
}

TEST(ExportPixelProbe, UnsizedSourcesCountAsTheOutput)
{
    ExportConfig c = validConfig();
    c.segments.push_back(seg(kLayerKindVideo, 0, 10, "small.mp4"));
    const auto lookup = [](const std::string &p) {
        return p == "small.mp4" ? std::pair{320, 240} : std::pair{0, 0};
    };
    EXPECT_EQ(detail::maxConcurrentVideoPixels(c, lookup, 100, 10).first, 320 * 240 + 1000);
}

TEST(ExportActiveSegments, OrderedByZThenMainTrackThenIndexWithEndExclusive)
{
    std::vector<ExportSegment> s = {seg(kLayerKindVideo, 0, 100), seg(kLayerKindPhoto, 0, 100),
                                    seg(kLayerKindText, 100, 200), seg(kLayerKindVideo, 50, 100)};
    s[0].zOrder = 1;
    s[1].zOrder = 1;
    s[1].isMainTrackPhoto = true;
    s[3].zOrder = 0;
    EXPECT_EQ(activeLayersAt(s, 60), (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(activeLayersAt(s, 100), (std::vector<int32_t>{2}));
}

TEST(ExportTimeHelpers, FrameCountsTimesAndSourceTimes)
{
    EXPECT_EQ(exportFrameCount(1000001, 30), 31);
    EXPECT_EQ(exportFrameCount(1000000, 30), 30);
    EXPECT_EQ(exportFrameTimeUs(1, 30), 33333);
    EXPECT_EQ(exportFrameTimeUs(3, 30), 100000);

    ExportSegment s = seg(kLayerKindVideo, 1000000, 4000000);
    s.sourceBeginUs = 10000000;
    s.sourceEndUs = 13000000;
    EXPECT_EQ(sourceTimeLinearAt(s, 2000000), 11000000);
    EXPECT_EQ(sourceTimeLinearAt(s, 9000000), 12999999);
    EXPECT_EQ(s.sourceUsAt(2000000), 11000000);
    s.isReverse = true;
    EXPECT_EQ(sourceTimeLinearAt(s, 1000000), 12999999);
    s.isReverse = false;
    s.speed = 2.0;
    EXPECT_EQ(scaledCount(s, 1000000, 1600), 3200);
    s.speed = 0.0;
    EXPECT_EQ(scaledCount(s, 1000000, 1600), 1600);
}

TEST(ExportTimeHelpers, CrossfadeSidesSwitchAtTheMiddle)
{
    TransitionWindow w;
    w.startUs = 1000;
    w.endUs = 2000;
    w.fromSliceUuid = "out";
    w.toSliceUuid = "in";
    auto r = crossfadeSidesAt(w, 1499);
    EXPECT_TRUE(r.active);
    EXPECT_FALSE(r.pastMiddle);
    EXPECT_EQ(r.otherSliceId, "in");
    r = crossfadeSidesAt(w, 1500);
    EXPECT_TRUE(r.pastMiddle);
    EXPECT_EQ(r.otherSliceId, "out");
    EXPECT_FALSE(crossfadeSidesAt(w, 2000).active);
    w.kind = static_cast<int>(TransitionWindowKind::Head);
    EXPECT_FALSE(crossfadeSidesAt(w, 1500).active);
}

TEST(ExportSegmentRecord, KindNamesFollowTheLayerKinds)
{
    EXPECT_STREQ(exportSegmentKindName(kLayerKindVideo), "Video");
    EXPECT_STREQ(exportSegmentKindName(kLayerKindText), "Text");
    EXPECT_STREQ(exportSegmentKindName(9), "?");
}
