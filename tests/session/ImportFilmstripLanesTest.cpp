// What an import does around its placeholder besides patching it: the
// filmstrip built from the source and handed over to the asset's key, the
// lane of an overlay placeholder once its real length is known, the free-lane
// search, and the proxy decision of a finished import.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QImage>
#include <QSignalSpy>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/Project.h"
#include "proxy/ProxyDecision.h"
#include "session/ImportController.h"
#include "session/ImportProgressTracker.h"
#include "session/ImportTestSupport.h"
#include "session/SessionqFixture.h"
#include "session/ThumbnailServices.h"
#include "session/detail/ImportHelpers.h"

namespace jx {
namespace {

using test::fixtures;
using test::makeSlice;
using test::OpenSessionFixture;
using test::pumpUntil;

class ImportAroundTest : public ::testing::Test {
protected:
    void SetUp() override { (void)fixtures(); }
    ImportController &importer() { return *fx.session.importer(); }
    ThumbnailAtlasRegistry &registry() { return *fx.session.thumbnailServices()->atlasRegistry(); }
    bool settle() {
        return pumpUntil([&] {
            return !fx.session.importProgress()->active() && importer().runningWorkers() == 0;
        });
    }
    void addMainSlice(int64_t durationUs) {
        fx.videoTrack(0).items.push_back(makeSlice("main", 0, durationUs));
        fx.session.project().recalculateDuration();
        fx.reindex();
    }
    OpenSessionFixture fx;
};

// --- Filmstrip -------------------------------------------------------------------------

TEST_F(ImportAroundTest, SecondImportOfASourceJoinsTheFirstBuildAndBothAreHandedOver) {
    const QString source = fixtures().mp4;
    const QString first = importer().addVideoSlice(source);
    const QString second = importer().addVideoSlice(source);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Both wait on the build that the placeholder kicked off first started
    // (the two tasks run side by side, so either may be first).
    ASSERT_TRUE(pumpUntil([&] {
        return !fx.session.pendingAssetHash(first).isEmpty() && !fx.session.pendingAssetHash(second).isEmpty();
    }));
    const QString shared = fx.session.pendingAssetHash(first);
    EXPECT_TRUE(shared == first || shared == second) << shared.toStdString();
    EXPECT_EQ(fx.session.pendingAssetHash(second), shared);
    ASSERT_TRUE(settle());

    const VideoSlice *slice = fx.session.findVideoSlice(first.toStdString());
    ASSERT_NE(slice, nullptr);
    const QString assetKey = ImportController::atlasKeyOfAsset(QString::fromStdString(slice->mediaInfo.imagePath));
    ASSERT_EQ(assetKey.size(), 16);
    ASSERT_TRUE(pumpUntil([&] {
        return registry().lookupState(assetKey) == ThumbnailAtlasRegistry::Ready &&
               fx.session.pendingAssetHash(first).isEmpty() && fx.session.pendingAssetHash(second).isEmpty();
    }));
    // Moved, not built a second time under the provisional key.
    EXPECT_EQ(registry().lookupState(first), ThumbnailAtlasRegistry::Missing);
    EXPECT_EQ(registry().lookupState(second), ThumbnailAtlasRegistry::Missing);
}

TEST_F(ImportAroundTest, BrokenProvisionalBuildReleasesItsSlicesAndIsNotJoinedAgain) {
    addMainSlice(10'000'000);
    fx.videoTrack(0).items.push_back(makeSlice("p1", 10'000'000, 2'000'000));
    fx.videoTrack(0).items.push_back(makeSlice("p2", 12'000'000, 2'000'000));
    fx.reindex();
    const QString junk = QString::fromStdString((fx.folder().parent_path() / "junk.mp4").string());
    std::ofstream(junk.toStdString(), std::ios::binary) << std::string(2048, '\x11');

    QSignalSpy pending(&fx.session, &EditorSession::pendingAssetHashChanged);
    importer().applyImportThumbnailKickoff("p1", junk, 2'000'000, 10'000'000, 0);
    EXPECT_EQ(fx.session.pendingAssetHash("p1"), QStringLiteral("p1"));
    ASSERT_TRUE(pumpUntil([&] { return registry().lookupState("p1") == ThumbnailAtlasRegistry::Broken; }));
    ASSERT_TRUE(pumpUntil([&] { return fx.session.pendingAssetHash("p1").isEmpty(); }));
    // A later import of the same file starts a build of its own.
    importer().applyImportThumbnailKickoff("p2", junk, 2'000'000, 12'000'000, 0);
    EXPECT_EQ(fx.session.pendingAssetHash("p2"), QStringLiteral("p2"));
    ASSERT_TRUE(pumpUntil([&] { return fx.session.pendingAssetHash("p2").isEmpty(); }));
    EXPECT_EQ(pending.count(), 4);
}

TEST_F(ImportAroundTest, ClosingTheProjectEndsTheWaitOfItsSlices) {
    fx.videoTrack(0).items.push_back(makeSlice("p1", 0, 2'000'000));
    fx.reindex();
    registry().setPaused(true); // the build stays queued
    importer().applyImportThumbnailKickoff("p1", fixtures().mp4, 3'000'000, 0, 0);
    EXPECT_FALSE(fx.session.pendingAssetHash("p1").isEmpty());
    fx.session.closeProject();
    EXPECT_TRUE(fx.session.pendingAssetHash("p1").isEmpty());
    registry().setPaused(false);
}

// --- Identifiers and the late sound probe -----------------------------------------------

TEST_F(ImportAroundTest, SlicesWithoutIdentifierGetOneAndMissingFilesStayEmpty) {
    VideoSlice known = makeSlice("known", 0, 1'000'000);
    known.mediaInfo.imagePath = fixtures().mp4.toStdString();
    known.mediaInfo.mediaIdentifier = "kept";
    VideoSlice fresh = makeSlice("fresh", 1'000'000, 1'000'000);
    fresh.mediaInfo.imagePath = fixtures().png.toStdString();
    VideoSlice missing = makeSlice("missing", 2'000'000, 1'000'000);
    missing.mediaInfo.imagePath = "/nowhere/gone.mp4";
    for (const VideoSlice &s : {known, fresh, missing})
        fx.videoTrack(0).items.push_back(s);
    fx.reindex();
    importer().scheduleMissingMediaIdentifiers();
    ASSERT_TRUE(pumpUntil([&] { return !fx.session.findVideoSlice("fresh")->mediaInfo.mediaIdentifier.empty(); }));
    EXPECT_EQ(fx.session.findVideoSlice("fresh")->mediaInfo.mediaIdentifier.size(), 64u);
    EXPECT_EQ(fx.session.findVideoSlice("known")->mediaInfo.mediaIdentifier, "kept");
    EXPECT_TRUE(fx.session.findVideoSlice("missing")->mediaInfo.mediaIdentifier.empty());
}

TEST_F(ImportAroundTest, LateSoundProbeBackfillsOnlySilentVideos) {
    struct Case {
        const char *uuid;
        int type;
        bool hasAudio;
        QString path;
        bool expectAudio;
        int expectSignals;
    };
    const std::vector<Case> cases = {
        {"silent", kMediaTypeVideo, false, fixtures().mp4, true, 1},
        {"known", kMediaTypeVideo, true, fixtures().mp4, true, 0},
        {"photo", kMediaTypePhoto, false, fixtures().png, false, 0},
        {"gone", kMediaTypeVideo, false, QStringLiteral("/nowhere/gone.mp4"), false, 0},
    };
    int64_t at = 0;
    for (const Case &c : cases) {
        VideoSlice s = makeSlice(c.uuid, at, 1'000'000);
        at += 1'000'000;
        s.mediaInfo.type = c.type;
        s.mediaInfo.hasAudio = c.hasAudio;
        s.mediaInfo.imagePath = c.path.toStdString();
        fx.videoTrack(0).items.push_back(s);
    }
    fx.reindex();
    for (const Case &c : cases) {
        QSignalSpy changed(&fx.session, &EditorSession::clipChanged);
        importer().ensureSliceAudioProbed(c.uuid);
        EXPECT_EQ(fx.session.findVideoSlice(c.uuid)->mediaInfo.hasAudio, c.expectAudio) << c.uuid;
        EXPECT_EQ(changed.count(), c.expectSignals) << c.uuid;
    }
}

// --- Regenerated photo thumbnails ---------------------------------------------------------

TEST_F(ImportAroundTest, RegeneratedStickerThumbnailFollowsItsColourMap) {
    const std::filesystem::path dir = fx.folder().parent_path();
    const std::filesystem::path svg = dir / "STAR.SVG";
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                       << R"(<rect width="64" height="64" fill="#ff0000"/></svg>)";
    const std::filesystem::path broken = dir / "broken.svg";
    std::ofstream(broken) << "<svg";
    struct Case {
        const char *uuid;
        std::filesystem::path path;
        const char *colorMap;
        bool expectOk;
        QRgb expectPixel;
    };
    const std::vector<Case> cases = {
        {"recoloured", svg, R"({"#ff0000":"#00ff00"})", true, qRgb(0, 255, 0)},
        {"plain", svg, "", true, qRgb(255, 0, 0)},
        {"broken", broken, R"({"#ff0000":"#00ff00"})", false, 0},
    };
    int64_t at = 0;
    for (const Case &c : cases) {
        VideoSlice s = makeSlice(c.uuid, at, 1'000'000);
        at += 1'000'000;
        s.mediaInfo.type = kMediaTypePhoto;
        s.mediaInfo.imagePath = c.path.string();
        s.svgColorMap = c.colorMap;
        fx.videoTrack(0).items.push_back(s);
    }
    fx.reindex();
    for (const Case &c : cases) {
        QSignalSpy changed(&fx.session, &EditorSession::clipChanged);
        EXPECT_EQ(importer().regeneratePhotoThumbnailFit(c.uuid), c.expectOk) << c.uuid;
        EXPECT_EQ(changed.count(), c.expectOk ? 1 : 0) << c.uuid;
        if (!c.expectOk)
            continue;
        const QImage thumb(QString::fromStdString((fx.folder() / "Thumb" / (std::string(c.uuid) + ".png")).string()));
        ASSERT_FALSE(thumb.isNull()) << c.uuid;
        EXPECT_EQ(thumb.pixel(thumb.width() / 2, thumb.height() / 2) & 0xffffff, c.expectPixel & 0xffffff) << c.uuid;
    }
    EXPECT_FALSE(importer().regeneratePhotoThumbnailFit("nobody"));
}

// --- Overlay lanes ------------------------------------------------------------------------

struct LaneCase {
    const char *name;
    int pinnedLane; // -1: the import picks the lane
    int expectLane;
};

class OverlayLaneTable : public ImportAroundTest, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(OverlayLaneTable, RealLengthDecidesAnAutoStackedLane) {
    addMainSlice(10'000'000);
    // A sibling that the 2 s placeholder misses and the 3 s clip meets.
    fx.videoTrack(1).items.push_back(makeSlice("sibling", 2'500'000, 1'000'000, 0, true));
    fx.reindex();
    const QString uuid = importer().addVideoSliceToTrack(fixtures().mp4, "video-1", 0, GetParam().pinnedLane);
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_EQ(fx.session.findVideoSlice(uuid.toStdString())->laneIndex, 0);
    ASSERT_TRUE(settle());
    const VideoSlice *slice = fx.session.findVideoSlice(uuid.toStdString());
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->displayDurationUs, 3'000'000);
    EXPECT_EQ(slice->laneIndex, GetParam().expectLane);
    EXPECT_EQ(fx.session.findVideoSlice("sibling")->startTimeUs, 2'500'000);
}

INSTANTIATE_TEST_SUITE_P(Import, OverlayLaneTable,
                         ::testing::Values(LaneCase{"AutoStackedMovesUp", -1, 1},
                                           LaneCase{"ChosenLaneIsKept", 0, 0}),
                         [](const ::testing::TestParamInfo<LaneCase> &info) { return std::string(info.param.name); });

TEST_F(ImportAroundTest, PhotosOnNewLanesEachTakeALaneOfTheirOwn) {
    for (const bool aboveTop : {true, false}) {
        OpenSessionFixture local;
        local.videoTrack(0).items.push_back(makeSlice("main", 0, 10'000'000));
        local.videoTrack(1).items.push_back(makeSlice("sibling", 0, 5'000'000, 0, true));
        local.session.project().recalculateDuration();
        local.reindex();
        ImportController &imports = *local.session.importer();
        imports.importPipImageFilesOnNewLane({fixtures().png, fixtures().png}, "video-1", 0, aboveTop);
        const VideoTrack &overlay = local.videoTrack(1);
        ASSERT_EQ(overlay.items.size(), 3u) << aboveTop;
        std::set<int> lanes;
        for (const VideoSlice &slice : overlay.items) {
            lanes.insert(slice.laneIndex);
            EXPECT_TRUE(slice.lanePinned);
        }
        EXPECT_EQ(lanes.size(), 3u) << aboveTop; // nothing shares a lane
        const VideoSlice &last = overlay.items.back();
        EXPECT_EQ(last.laneIndex, aboveTop ? 2 : 0) << aboveTop;
        ASSERT_TRUE(pumpUntil([&] { return !local.session.importProgress()->active() && imports.runningWorkers() == 0; }));
        EXPECT_EQ(local.session.undoText(), "Import photos");
    }
}

struct FreeLaneCase {
    const char *name;
    std::vector<std::tuple<const char *, int, int64_t, int64_t>> items; // uuid, lane, start, end
    const char *trackUuid;
    const char *exclude;
    int srcLane;
    int64_t windowStart;
    int64_t windowEnd;
    int expect;
};

class FreeLaneTable : public ::testing::TestWithParam<FreeLaneCase> {};

TEST_P(FreeLaneTable, PicksTheFirstFreeLaneAboveTheSource) {
    const FreeLaneCase &c = GetParam();
    AudioTrack track;
    track.uuid = "audio-0";
    for (const auto &[uuid, lane, start, end] : c.items) {
        MusicItem m;
        m.uuid = uuid;
        m.laneIndex = lane;
        m.startTimeUs = start;
        m.sliceDurationUs = end - start;
        track.items.push_back(m);
    }
    const std::vector<AudioTrack> tracks{track};
    EXPECT_EQ(session_detail::findFreeLaneAbove(
                  tracks, c.trackUuid, c.exclude, c.srcLane, c.windowStart, c.windowEnd,
                  [](const MusicItem &m) { return m.startTimeUs; },
                  [](const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; }),
              c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Import, FreeLaneTable,
    ::testing::Values(
        FreeLaneCase{"LaneAboveFree", {{"src", 0, 0, 10}, {"b", 1, 20, 30}}, "audio-0", "src", 0, 0, 10, 1},
        FreeLaneCase{"LaneAboveBusyMakesNewTop", {{"src", 0, 0, 10}, {"b", 1, 5, 30}}, "audio-0", "src", 0, 0, 10, 2},
        FreeLaneCase{"MissingTrack", {{"src", 0, 0, 10}}, "nope", "src", 2, 0, 10, 3},
        FreeLaneCase{"LowestOnEmptyTrack", {}, "audio-0", "", -1, 0, 10, 0},
        FreeLaneCase{"ExcludedItemIsNotSearched", {{"only", 3, 0, 10}}, "audio-0", "only", 3, 0, 10, 4},
        FreeLaneCase{"TouchingIsNoOverlap", {{"a", 0, 0, 10}}, "audio-0", "", -1, 10, 20, 0}),
    [](const ::testing::TestParamInfo<FreeLaneCase> &info) { return std::string(info.param.name); });

// --- Proxy decision of a finished import ---------------------------------------------------

class RecordingProxyQueue : public proxy::ProxyQueue {
public:
    bool started() const override { return running; }
    QString enqueue(const QString &path, bool front) override {
        queued.push_back(path);
        EXPECT_FALSE(front);
        return QStringLiteral("key-") + QString::number(queued.size());
    }
    bool running = true;
    QStringList queued;
};

struct ProxyCase {
    const char *name;
    int width;
    int height;
    int64_t gopUs;
    const char *codec;
    bool started;
    bool expectQueued;
};

class ProxyImportTable : public ImportAroundTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyImportTable, QueuesAProxyOnlyWhenTheSourceNeedsAndTheSettingsWantOne) {
    // The session has no preferences: proxies are not switched on, so only
    // sparse keyframes ask for one.
    const ProxyCase &c = GetParam();
    fx.videoTrack(0).items.push_back(makeSlice("p", 0, 2'000'000));
    fx.reindex();
    RecordingProxyQueue queue;
    queue.running = c.started;
    importer().setProxyQueue(&queue);
    ImportResult result;
    result.placeholderUuid = "p";
    result.assetPath = QStringLiteral("/nowhere/0123456789abcdef.mp4");
    result.contentHash = QStringLiteral("0123456789abcdef");
    result.width = c.width;
    result.height = c.height;
    result.gopUs = c.gopUs;
    result.videoCodecName = c.codec;
    result.durationUs = 2'000'000;
    result.ok = true;
    importer().applyImportResult(result);
    importer().setProxyQueue(nullptr);
    EXPECT_EQ(queue.queued.size(), c.expectQueued ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Import, ProxyImportTable,
    ::testing::Values(ProxyCase{"SparseKeyframes", 1920, 1080, 4'000'000, "h264", true, true},
                      ProxyCase{"UhdWithProxiesOff", 3840, 2160, 1'000'000, "h264", true, false},
                      ProxyCase{"Vp9WithProxiesOff", 1920, 1080, 1'000'000, "vp9", true, false},
                      ProxyCase{"ManagerNotStarted", 1920, 1080, 4'000'000, "h264", false, false}),
    [](const ::testing::TestParamInfo<ProxyCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace jx
