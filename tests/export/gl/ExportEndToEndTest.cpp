// A whole export under a real X server: generated clips with a tone, an alpha
// PNG sticker, a text, a cross fade between two clips and a cover file become
// an MP4 that ffprobe reads back frame- and sample-exact.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "export/ExportEncodeSink.h"
#include "export/ExportFrameBuilder.h"
#include "export/ExportInternal.h"
#include "export/ExportPipeline.h"
#include "export/ExportRenderTarget.h"
#include "core/MediaSourceCache.h"
#include "export/ExportTransitionTypes.h"
#include "project/SpeedCurve.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

constexpr int kW = 320, kH = 180;

std::string run(const std::string &cmd)
{
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((cmd + " 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    return out;
}

std::string probe(const std::string &args, const std::filesystem::path &path)
{
    return run("ffprobe -v error " + args + " '" + path.string() + "'");
}

// Frame n of a file as w x h RGB24.
std::string frameRgb(const std::filesystem::path &path, int n, int w = kW, int h = kH)
{
    return run("ffmpeg -v error -i '" + path.string() + "' -map 0:v:0 -vf \"select=eq(n\\," + std::to_string(n) +
               "),scale=" + std::to_string(w) + ":" + std::to_string(h) +
               "\" -vframes 1 -f rawvideo -pix_fmt rgb24 -");
}

double meanAbsDiff(const std::string &a, const std::string &b)
{
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

ExportSegment videoSegment(const std::filesystem::path &src, const std::string &id, int64_t start, int64_t end,
                           int64_t sourceStart)
{
    ExportSegment s;
    s.kind = kLayerKindVideo;
    s.sourcePath = src.string();
    s.sliceUuid = id;
    s.startUs = start;
    s.endUs = end;
    s.sourceBeginUs = sourceStart;
    s.sourceEndUs = sourceStart + (end - start);
    s.scaleMode = 1000; // fit
    return s;
}

// An export of kW x kH through libx264 into path.
ExportConfig exportConfig(const std::filesystem::path &path)
{
    ExportConfig c;
    c.outputPath = path.string();
    c.width = kW;
    c.height = kH;
    c.shaderDir = JX_SHADER_SOURCE_DIR;
    c.encoderChain = {"libx264"};
    return c;
}

// A dissolve from clip "a" to clip "b" over [start, end).
TransitionWindow dissolveWindow(int64_t start, int64_t end)
{
    TransitionWindow w;
    w.startUs = start;
    w.endUs = end;
    w.type = 3;
    w.fromSliceUuid = "a";
    w.toSliceUuid = "b";
    return w;
}

} // namespace

TEST(ExportEndToEnd, WritesH264AacWithCoverFrameExactAndSampleExact)
{
    registerExportTransitionShaders();
    test::TempDir dir;
    const auto clip = test::makeVideoFixture("e2e_clip.mp4", {.seconds = 4.0, .width = kW, .height = kH, .fps = 30});
    ASSERT_FALSE(clip.empty());

    const auto sticker = dir / "sticker.png";
    QImage png(64, 64, QImage::Format_RGBA8888);
    png.fill(Qt::transparent);
    {
        QPainter p(&png);
        p.fillRect(16, 16, 32, 32, QColor(255, 0, 0, 255));
    }
    ASSERT_TRUE(png.save(QString::fromStdString(sticker.string())));
    const auto cover = dir / "cover.png";
    QImage coverImage(kW, kH, QImage::Format_RGBA8888);
    coverImage.fill(QColor(0, 0, 255));
    ASSERT_TRUE(coverImage.save(QString::fromStdString(cover.string())));

    ExportConfig c = exportConfig(dir / "out.mp4");
    c.fps = 30;
    c.videoBitRate = 2000000;
    c.coverPath = cover.string();
    // Two cuts of one clip with a dissolve across the junction at 1.6 s.
    c.segments.push_back(videoSegment(clip, "a", 0, 1600000, 0));
    c.segments.push_back(videoSegment(clip, "b", 1600000, 3050000, 1600000));
    ExportSegment photo;
    photo.kind = kLayerKindPhoto;
    photo.sourcePath = sticker.string();
    photo.startUs = 500000;
    photo.endUs = 2500000;
    photo.zOrder = 1;
    c.segments.push_back(photo);
    ExportSegment text;
    text.kind = kLayerKindText;
    text.text = "Hello";
    text.startUs = 0;
    text.endUs = 3050000;
    text.zOrder = 100000;
    c.segments.push_back(text);
    const TransitionWindow dissolve = dissolveWindow(1200000, 2000000);
    c.transitions.push_back(dissolve);

    test::LogCapture log;
    ExportPipeline pipeline;
    int32_t last = -1;
    ASSERT_EQ(pipeline.run(c, [&](int32_t frame, int32_t, double) {
        last = frame;
        return true;
    }),
              kExportOk);
    const int frames = int(std::ceil(3.05 * 30)); // the span rounded up to whole frames
    EXPECT_EQ(last, frames - 1);
    EXPECT_FALSE(log.contains("xfade dcf-invalid"));

    const std::filesystem::path out = c.outputPath;
    EXPECT_EQ(probe("-show_entries stream=codec_name -of csv=p=0", out), "h264\naac\nmjpeg\n");
    EXPECT_EQ(probe("-select_streams v:2 -show_entries stream_disposition=attached_pic -of csv=p=0", out), "");
    EXPECT_EQ(probe("-select_streams v:1 -show_entries stream_disposition=attached_pic -of csv=p=0", out), "1\n");
    EXPECT_EQ(probe("-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0", out),
              std::to_string(frames) + "\n");
    // The audio stream carries exactly the span's samples.
    EXPECT_EQ(probe("-select_streams a:0 -show_entries stream=duration_ts -of csv=p=0", out),
              std::to_string(3050000LL * 48000 / 1000000) + "\n");
    // faststart: the index precedes the media data.
    const std::string head = test::readFile(out).substr(0, 4096);
    ASSERT_NE(head.find("moov"), std::string::npos);
    EXPECT_LT(head.find("moov"), head.find("mdat") == std::string::npos ? 4096 : head.find("mdat"));

    // Frames 0 and 1 show the cover; frame 2 the composition.
    const std::string f0 = frameRgb(out, 0), f1 = frameRgb(out, 1), f2 = frameRgb(out, 2);
    ASSERT_EQ(f0.size(), size_t(kW) * kH * 3);
    const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 3;
    EXPECT_NEAR(uint8_t(f0[centre + 2]), 255, 12);
    EXPECT_NEAR(uint8_t(f0[centre]), 0, 12);
    EXPECT_NEAR(uint8_t(f1[centre + 2]), 255, 12);
    EXPECT_LT(meanAbsDiff(f2, frameRgb(clip, 2)), 12.0);

    // Outside the sticker and the text the picture is the source's own frame.
    const std::string f40 = frameRgb(out, 40), s40 = frameRgb(clip, 40);
    int red = 0, differing = 0;
    for (size_t i = 0; i + 2 < f40.size(); i += 3) {
        const int r = uint8_t(f40[i]), g = uint8_t(f40[i + 1]), b = uint8_t(f40[i + 2]);
        if (r > 200 && g < 50 && b < 50) ++red;
        const int d = std::abs(r - uint8_t(s40[i])) + std::abs(g - uint8_t(s40[i + 1])) + std::abs(b - uint8_t(s40[i + 2]));
        if (d > 60) ++differing;
    }
    EXPECT_GT(red, 100);                    // the sticker's opaque square
    EXPECT_LT(differing, kW * kH / 5);       // the rest follows the source
    // The file's pictures are the composed pictures: compose frame 40 again
    // and compare it with the decoded one.
    {
        MediaSourceCache cache;
        ExportFrameBuilder fresh(c, &cache);
        ExportRenderTarget target;
        ASSERT_EQ(target.init(kW, kH, c.shaderDir), 0);
        FrameLists lists;
        LayerStack stack;
        const int64_t t = 40 * 1000000LL / 30;
        fresh.prepare(t, &lists);
        fresh.build(t, lists, &stack);
        ASSERT_EQ(target.compose(stack), 0);
        std::vector<uint8_t> rgba;
        ASSERT_EQ(target.readRgba(&rgba), 0);
        std::string rgb;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.append(reinterpret_cast<const char *>(&rgba[i]), 3);
        target.shutdown();
        double bias[3] = {0, 0, 0};
        for (size_t i = 0; i < rgb.size(); ++i) bias[i % 3] += int(uint8_t(f40[i])) - int(uint8_t(rgb[i]));
        // Chroma subsampling and compression blur the test pattern's edges;
        // a colour-matrix or range mismatch would shift every pixel instead.
        for (double b : bias) EXPECT_LT(std::abs(b / double(rgb.size() / 3)), 2.0);
        EXPECT_LT(meanAbsDiff(f40, rgb), 5.0);
    }
    // In the middle of the dissolve both cuts are blended.
    EXPECT_LT(meanAbsDiff(frameRgb(out, 70), frameRgb(clip, 70)), 40.0);
}

TEST(ExportRenderOnly, WorkerFramesFeedTheSinkLikeTheSinglePath)
{
    test::TempDir dir;
    const auto clip = test::makeVideoFixture("e2e_clip.mp4", {.seconds = 4.0, .width = kW, .height = kH, .fps = 30});
    ExportConfig c = exportConfig(dir / "single.mp4");
    c.segments.push_back(videoSegment(clip, "a", 0, 1000000, 0));

    // Two workers over [0, 12) and [12, 30), in order into one sink.
    ExportEncodeSink sink;
    ExportConfig sinkConfig = c;
    sinkConfig.outputPath = (dir / "parallel.mp4").string();
    ASSERT_EQ(sink.open(sinkConfig), 0);
    int64_t audioFrames = 0;
    for (auto [first, end] : {std::pair{0, 12}, std::pair{12, -1}}) {
        ExportConfig worker = c;
        worker.renderOnly = true;
        worker.rangeFirstFrame = first;
        worker.rangeEndFrame = end;
        const int64_t start = 48000LL * (first * 1000000LL / 30) / 1000000;
        worker.frameSink = [&](ExportRenderedFrame &&f) {
            EXPECT_EQ(f.pixelKind, ExportPixelKind::PlanarYuv420);
            EXPECT_EQ(f.strideU, kW / 2);
            EXPECT_EQ(f.planeU.size(), size_t(kW / 2) * (kH / 2));
            f.audioStartSample += start;
            audioFrames += f.audioFrameCount;
            return sink.pushFrame(f) == 0;
        };
        ExportPipeline pipeline;
        ASSERT_EQ(pipeline.run(worker), kExportOk);
    }
    ASSERT_EQ(sink.flushAndClose(), 0);
    EXPECT_EQ(sink.framesEncoded(), 30);
    EXPECT_EQ(audioFrames, 48000);
    EXPECT_FALSE(std::filesystem::exists(dir / "single.mp4")); // workers write no file

    ExportPipeline single;
    ASSERT_EQ(single.run(c), kExportOk);
    for (int n : {0, 11, 12, 29})
        EXPECT_LT(meanAbsDiff(frameRgb(dir / "single.mp4", n), frameRgb(dir / "parallel.mp4", n)), 1.0) << n;

    // A sink that answers false cancels the worker.
    ExportConfig worker = c;
    worker.renderOnly = true;
    int delivered = 0;
    worker.frameSink = [&](ExportRenderedFrame &&) { return ++delivered < 3; };
    ExportPipeline cancelled;
    EXPECT_EQ(cancelled.run(worker), kCancelled);
    EXPECT_EQ(delivered, 3);
}

TEST(ExportOnAWorkerThread, PreparedOnTheApplicationThreadRunsElsewhere)
{
    test::TempDir dir;
    const auto clip = test::makeVideoFixture("e2e_clip.mp4", {.seconds = 4.0, .width = kW, .height = kH, .fps = 30});
    ExportConfig c = exportConfig(dir / "thread.mp4");
    c.segments.push_back(videoSegment(clip, "a", 0, 500000, 0));
    ExportPipeline pipeline;
    ASSERT_EQ(pipeline.prepareOnGuiThread(), 0);
    int rc = -1;
    std::thread worker([&] { rc = pipeline.run(c); });
    worker.join();
    EXPECT_EQ(rc, kExportOk);
    EXPECT_EQ(probe("-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0",
                    dir / "thread.mp4"),
              "15\n");
}

TEST(ExportTransitions, CrossFadeBetweenClipsOfDifferentSizesBlendsThroughPlates)
{
    registerExportTransitionShaders();
    test::TempDir dir;
    const auto red = dir / "red.mp4", blue = dir / "blue.mp4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=2", "-c:v", "libx264", "-pix_fmt",
                                 "yuv420p", red.string()}));
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=160x120:r=30:d=2", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", blue.string()}));
    ExportConfig c = exportConfig(dir / "xfade.mp4");
    c.includeAudio = false;
    c.segments = {videoSegment(red, "a", 0, 1500000, 0), videoSegment(blue, "b", 500000, 2000000, 0)};
    const TransitionWindow w = dissolveWindow(500000, 1500000);
    c.transitions = {w};
    test::LogCapture log;
    ExportPipeline pipeline;
    ASSERT_EQ(pipeline.run(c), kExportOk);
    EXPECT_FALSE(log.contains("hard-cutting"));
    const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 3;
    const std::string before = frameRgb(c.outputPath, 5), middle = frameRgb(c.outputPath, 30),
                      after = frameRgb(c.outputPath, 55);
    ASSERT_EQ(middle.size(), size_t(kW) * kH * 3);
    EXPECT_GT(uint8_t(before[centre]), 200);
    EXPECT_GT(uint8_t(after[centre + 2]), 200);
    // Half way both pictures show: neither a cut to red nor to blue.
    EXPECT_NEAR(uint8_t(middle[centre]), 128, 40);
    EXPECT_NEAR(uint8_t(middle[centre + 2]), 128, 40);
}

TEST(ExportTransitions, HeadTransitionOfAPlacedClipFadesInThroughPlates)
{
    registerExportTransitionShaders();
    test::TempDir dir;
    const auto red = dir / "red.mp4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=2", "-c:v", "libx264", "-pix_fmt",
                                 "yuv420p", red.string()}));
    ExportConfig c = exportConfig(dir / "head.mp4");
    c.includeAudio = false;
    c.segments = {videoSegment(red, "b", 0, 2000000, 0)};
    c.segments[0].transform.scale = 0.5; // placed: the legacy full-canvas draw cannot show it
    TransitionWindow w = dissolveWindow(0, 1000000);
    w.kind = static_cast<int>(TransitionWindowKind::Head);
    c.transitions = {w};
    test::LogCapture log;
    ExportPipeline pipeline;
    ASSERT_EQ(pipeline.run(c), kExportOk);
    EXPECT_FALSE(log.contains("hard-cutting"));
    const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 3;
    const size_t corner = (size_t(5) * kW + 5) * 3;
    const std::string middle = frameRgb(c.outputPath, 15), after = frameRgb(c.outputPath, 45);
    ASSERT_EQ(middle.size(), size_t(kW) * kH * 3);
    EXPECT_NEAR(uint8_t(middle[centre]), 128, 40);
    EXPECT_GT(uint8_t(after[centre]), 200);
    EXPECT_LT(uint8_t(after[corner]), 40); // the half-size clip leaves the corner black
}

TEST(LayerPlates, BlendModesOfStickersAreDrawnThroughPlates)
{
    test::TempDir dir;
    const auto red = dir / "red.mp4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=1", "-c:v", "libx264", "-pix_fmt",
                                 "yuv420p", red.string()}));
    const auto white = dir / "white.png";
    QImage png(64, 64, QImage::Format_RGBA8888);
    png.fill(Qt::white);
    ASSERT_TRUE(png.save(QString::fromStdString(white.string())));
    auto centreOf = [&](int blendMode) {
        ExportConfig c = exportConfig(dir / ("blend" + std::to_string(blendMode) + ".mp4"));
        c.includeAudio = false;
        c.segments = {videoSegment(red, "v", 0, 500000, 0)};
        ExportSegment sticker;
        sticker.kind = kLayerKindPhoto;
        sticker.sourcePath = white.string();
        sticker.endUs = 500000;
        sticker.zOrder = 1;
        sticker.blendMode = blendMode;
        c.segments.push_back(sticker);
        ExportPipeline pipeline;
        EXPECT_EQ(pipeline.run(c), kExportOk);
        const std::string f = frameRgb(c.outputPath, 5);
        const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 3;
        return f.size() == size_t(kW) * kH * 3 ? std::array<int, 3>{uint8_t(f[centre]), uint8_t(f[centre + 1]),
                                                                     uint8_t(f[centre + 2])}
                                               : std::array<int, 3>{-1, -1, -1};
    };
    const auto normal = centreOf(0);
    EXPECT_GT(normal[1], 200); // white over red
    const auto multiply = centreOf(2);
    EXPECT_GT(multiply[0], 200); // white multiplied onto red stays red
    EXPECT_LT(multiply[1], 40);
}

// Clip effects: a white flash over the main clip and a black flash over a
// placed photo show inside their windows; outside both the frame is the one
// exported without effects.
TEST(ExportClipEffects, FlashesShowInsideTheirWindowsOnly)
{
    test::TempDir dir;
    const auto navy = dir / "navy.mp4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x203060:s=320x180:r=30:d=1", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", navy.string()}));
    const auto magenta = dir / "magenta.png";
    QImage png(64, 64, QImage::Format_RGBA8888);
    png.fill(QColor(255, 0, 255));
    ASSERT_TRUE(png.save(QString::fromStdString(magenta.string())));
    const auto effect = [](const char *key, double start, double length) {
        FxParameters f;
        f.uniqueKey = key;
        f.localStart = start;
        f.length = length;
        return std::vector<FxParameters>{f};
    };
    const auto exportWith = [&](bool effects) {
        ExportConfig c = exportConfig(dir / (effects ? "fx.mp4" : "plain.mp4"));
        c.includeAudio = false;
        c.segments = {videoSegment(navy, "v", 0, 1000000, 0)};
        ExportSegment sticker;
        sticker.kind = kLayerKindPhoto;
        sticker.sourcePath = magenta.string();
        sticker.endUs = 1000000;
        sticker.zOrder = 1;
        c.segments.push_back(sticker);
        if (effects) {
            c.segments[0].fxParameters = effect("flash_white", 0.1, 0.4); // peak at 0.3 s, frame 9
            c.segments[1].fxParameters = effect("flash_black", 0.5, 0.4); // peak at 0.7 s, frame 21
        }
        ExportPipeline pipeline;
        EXPECT_EQ(pipeline.run(c), kExportOk);
        return c.outputPath;
    };
    const std::string plain = exportWith(false), fx = exportWith(true);
    const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 3;
    const size_t corner = (size_t(5) * kW + 5) * 3;
    const auto rgb = [](const std::string &f, size_t at) {
        return std::array<int, 3>{uint8_t(f[at]), uint8_t(f[at + 1]), uint8_t(f[at + 2])};
    };

    const std::string plain9 = frameRgb(plain, 9), fx9 = frameRgb(fx, 9);
    ASSERT_EQ(fx9.size(), size_t(kW) * kH * 3);
    EXPECT_LT(rgb(plain9, corner)[0], 80);
    for (int channel : rgb(fx9, corner)) EXPECT_GT(channel, 230) << "the main clip flashes white";
    EXPECT_GT(rgb(fx9, centre)[0], 200) << "the photo above it stays";
    EXPECT_LT(rgb(fx9, centre)[1], 60);

    const std::string plain21 = frameRgb(plain, 21), fx21 = frameRgb(fx, 21);
    ASSERT_EQ(fx21.size(), size_t(kW) * kH * 3);
    EXPECT_GT(rgb(plain21, centre)[0], 200);
    for (int channel : rgb(fx21, centre)) EXPECT_LT(channel, 40) << "the photo flashes black";
    EXPECT_NEAR(rgb(fx21, corner)[2], rgb(plain21, corner)[2], 12) << "only over the photo";

    EXPECT_LT(meanAbsDiff(frameRgb(plain, 28), frameRgb(fx, 28)), 2.0) << "outside both windows";
}

// The move-scene pans travel the way their names say on the written picture:
// a clip dark above and bright below, panned up, shows its upper part first
// and its lower part last (and the reverse for a pan down).
TEST(ExportClipEffects, PanUpAndDownTravelTheirWay)
{
    test::TempDir dir;
    const auto halves = dir / "halves.mp4";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i",
                                 "color=c=0x101010:s=320x180:r=30:d=1,drawbox=x=0:y=90:w=320:h=90:color=0xF0F0F0:t=fill",
                                 "-c:v", "libx264", "-pix_fmt", "yuv420p", halves.string()}));
    const struct {
        const char *key;
        bool brightAtStart;
    } cases[] = {{"20250728_move_scene_up", false}, {"20250728_move_scene_down", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ExportConfig config = exportConfig(dir / (std::string(c.key) + ".mp4"));
        config.includeAudio = false;
        config.segments = {videoSegment(halves, "v", 0, 1000000, 0)};
        FxParameters pan;
        pan.uniqueKey = c.key;
        pan.length = 1.0;
        config.segments[0].fxParameters = {pan};
        ExportPipeline pipeline;
        ASSERT_EQ(pipeline.run(config), kExportOk);
        // Just below the middle row, where the enlarged picture's halves meet.
        const size_t probe = (size_t(100) * kW + kW / 2) * 3;
        const std::string first = frameRgb(config.outputPath, 0), last = frameRgb(config.outputPath, 29);
        ASSERT_EQ(first.size(), size_t(kW) * kH * 3);
        ASSERT_EQ(last.size(), size_t(kW) * kH * 3);
        const int atStart = uint8_t(first[probe]), atEnd = uint8_t(last[probe]);
        EXPECT_EQ(atStart > 128, c.brightAtStart) << "start " << atStart;
        EXPECT_EQ(atEnd > 128, !c.brightAtStart) << "end " << atEnd;
    }
}

// Golden frames of the shared frame builder through the export: for each case
// the frame composed before encoding and the same frame decoded from the
// written MP4 agree within one tolerance, and the picture shows what the case
// is about (a fade from black at the head, the overlay family's wash, the
// incoming clip after an overlay's middle, a cross between clips of another
// size or placement, a blend mode, a caption sized by the canvas width on
// both canvas shapes, a half-transparent photo, a flash effect inside and
// after its window, keyframed motion, a speed ramp ahead of an even speed).
namespace {

constexpr int kGoldenFps = 30;
// Mean absolute difference (0..255 per channel) allowed between the composed
// frame and the decoded one: compression and chroma subsampling of flat
// colours stay well below it, a wrong picture is far above it.
constexpr double kGoldenTolerance = 6.0;

// The frame the export composes at frame n, before encoding, as RGB24.
std::string composedRgb(const ExportConfig &c, int n)
{
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    ExportRenderTarget target;
    if (target.init(c.width, c.height, c.shaderDir) != 0) return {};
    FrameLists lists;
    LayerStack stack;
    const int64_t t = exportFrameTimeUs(n, kGoldenFps);
    builder.prepare(t, &lists);
    builder.build(t, lists, &stack);
    std::vector<uint8_t> rgba;
    if (target.compose(stack, builder.plates()) != 0 || target.readRgba(&rgba) != 0) return {};
    target.shutdown();
    std::string rgb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.append(reinterpret_cast<const char *>(&rgba[i]), 3);
    return rgb;
}

using Rgb = std::array<int, 3>;
Rgb pixel(const std::string &rgb, int x, int y, int w = kW)
{
    const size_t i = (size_t(y) * w + x) * 3;
    if (rgb.size() < i + 3) return {-1, -1, -1};
    return {uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])};
}

// A composed frame and its size, for checks wider than the centre pixel.
struct Picture {
    const std::string &rgb;
    int w, h;
    Rgb at(int x, int y) const { return pixel(rgb, x, y, w); }
};

bool isRed(const Rgb &c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; }

// The height of the red run through the centre column.
int redRunHeight(const Picture &p)
{
    int top = p.h / 2, bottom = p.h / 2;
    if (!isRed(p.at(p.w / 2, p.h / 2))) return 0;
    while (top > 0 && isRed(p.at(p.w / 2, top - 1))) --top;
    while (bottom + 1 < p.h && isRed(p.at(p.w / 2, bottom + 1))) ++bottom;
    return bottom - top + 1;
}

// The mean x of the red pixels as a fraction of the width, or -1 with none.
double redCentroidX(const Picture &p)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (isRed(p.at(x, y))) {
                sum += x;
                ++count;
            }
    return count ? sum / count / p.w : -1.0;
}

ExportSegment goldenVideo(const std::string &path, const std::string &id, int64_t start, int64_t end)
{
    return videoSegment(path, id, start, end, 0);
}

TransitionWindow window(TransitionWindowKind kind, int type, int64_t start, int64_t end, const std::string &from,
                        const std::string &to)
{
    TransitionWindow w;
    w.startUs = start;
    w.endUs = end;
    w.type = type;
    w.kind = static_cast<int>(kind);
    w.fromSliceUuid = from;
    w.toSliceUuid = to;
    return w;
}

class FrameGolden : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        registerExportTransitionShaders();
        dir_ = new test::TempDir;
        red_ = (*dir_ / "red.mp4").string();
        blue_ = (*dir_ / "blue.mp4").string();
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=3", "-c:v", "libx264",
                                     "-pix_fmt", "yuv420p", red_}));
        // Another frame size and shape than the canvas.
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=160x120:r=30:d=3", "-c:v", "libx264",
                                     "-pix_fmt", "yuv420p", blue_}));
        white_ = (*dir_ / "white.png").string();
        QImage png(64, 64, QImage::Format_RGBA8888);
        png.fill(Qt::white);
        ASSERT_TRUE(png.save(QString::fromStdString(white_)));
        halfWhite_ = (*dir_ / "half_white.png").string();
        png.fill(QColor(255, 255, 255, 128));
        ASSERT_TRUE(png.save(QString::fromStdString(halfWhite_)));
        // One second of red source, then one of blue: a speed ramp decides which shows.
        redThenBlue_ = (*dir_ / "red_then_blue.mp4").string();
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=30:d=1", "-f", "lavfi", "-i",
                                     "color=c=blue:s=320x180:r=30:d=1", "-filter_complex",
                                     "[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p", "-c:v", "libx264", "-g", "15",
                                     redThenBlue_}));
    }
    static void TearDownTestSuite() { delete dir_; }

    ExportConfig config(const std::string &name) const
    {
        ExportConfig c;
        c.outputPath = (*dir_ / (name + ".mp4")).string();
        c.width = kW;
        c.height = kH;
        c.fps = kGoldenFps;
        c.videoBitRate = 4000000;
        c.shaderDir = JX_SHADER_SOURCE_DIR;
        c.encoderChain = {"libx264"};
        c.includeAudio = false;
        return c;
    }
    // Red "a" on [0, 1.5 s), blue "b" on [0.5 s, 2 s), meeting in a window [0.5 s, 1.5 s).
    ExportConfig crossConfig(const std::string &name, int type) const
    {
        ExportConfig c = config(name);
        c.segments = {goldenVideo(red_, "a", 0, 1500000), goldenVideo(blue_, "b", 500000, 2000000)};
                c.transitions = {window(TransitionWindowKind::Cross, type, 500000, 1500000, "a", "b")};
        return c;
    }

    // A second of red under a photo fitted to the canvas, drawn in a blend mode.
    ExportConfig photoOverRed(const std::string &name, const std::string &photo, int blendMode) const
    {
        ExportConfig c = config(name);
        c.segments = {goldenVideo(red_, "v", 0, 1000000)};
        ExportSegment sticker;
        sticker.kind = kLayerKindPhoto;
        sticker.sourcePath = photo;
        sticker.endUs = 1000000;
        sticker.zOrder = 1;
        sticker.blendMode = blendMode;
        c.segments.push_back(sticker);
        return c;
    }

    static test::TempDir *dir_;
    static std::string red_, blue_, white_, halfWhite_, redThenBlue_;
};

test::TempDir *FrameGolden::dir_ = nullptr;
std::string FrameGolden::red_, FrameGolden::blue_, FrameGolden::white_, FrameGolden::halfWhite_,
    FrameGolden::redThenBlue_;

struct GoldenCase {
    std::string name;
    std::function<ExportConfig(const FrameGolden &)> make;
    int frame;
    std::function<bool(const Rgb &centre)> looks; // what the case is about, at the canvas centre
    std::string looksLike;
    // What the case is about beyond the centre: empty when it shows, else what is wrong.
    std::function<std::string(const Picture &)> shows = {};
};

TEST_F(FrameGolden, ComposedAndEncodedFramesAgreeAndShowTheCase)
{
    const int64_t second = 1000000;
    auto headFade = [](const FrameGolden &g) {
        ExportConfig c = g.config("head_black");
        c.segments = {goldenVideo(g.red_, "a", 0, 2 * second)};
        c.transitions = {window(TransitionWindowKind::Head, 1, 0, second, "", "a")};
        return c;
    };
    auto tailFade = [](const FrameGolden &g) {
        ExportConfig c = g.config("tail_black");
        c.segments = {goldenVideo(g.red_, "a", 0, 2 * second)};
        c.transitions = {window(TransitionWindowKind::Tail, 1, second, 2 * second, "a", "")};
        return c;
    };
    auto headDissolvePlaced = [](const FrameGolden &g) {
        ExportConfig c = g.config("head_placed");
        c.segments = {goldenVideo(g.red_, "a", 0, 2 * second)};
        ExportSegment &s = c.segments[0];
        s.transform.rotationDeg = 30.0;
        s.transform.scale = 0.6;
        s.cropRect = {0.1, 0.1, 0.9, 0.9, 0.0};
        s.borderWidth = 6;
        s.borderColor = 0xFF00FF00u;
        c.transitions = {window(TransitionWindowKind::Head, 3, 0, second, "", "a")};
        return c;
    };
    auto multiply = [](const FrameGolden &g) { return g.photoOverRed("multiply", g.white_, 2); };
    auto cross = [](int type, const char *name) {
        return [type, name](const FrameGolden &g) { return g.crossConfig(name, type); };
    };
    auto near = [](int v, int want) { return std::abs(v - want) <= 45; };
    // A red caption on a red box at the centre of a canvas, nothing under it.
    auto caption = [](double points, int w, int h) {
        return [=](const FrameGolden &g) {
            ExportConfig c = g.config("caption_" + std::to_string(int(points)) + "_" + std::to_string(w));
            c.width = c.canvasWidth = w;
            c.height = c.canvasHeight = h;
            ExportSegment text;
            text.kind = kLayerKindText;
            text.text = "Caption";
            text.fontPointSize = points;
            text.fillColor = text.backgroundColor = 0xFFFF0000u;
            text.backgroundEnabled = true;
            text.posXNorm = text.posYNorm = 0.5;
            text.endUs = second / 2;
            text.zOrder = 100000;
            c.segments = {text};
            return c;
        };
    };
    // The box's height follows the point size scaled to the canvas width: a
    // line and its padding, two to three and a half font pixels.
    auto captionSized = [](double points) {
        return [points](const Picture &p) -> std::string {
            const double fontPx = points * p.w / 375.0;
            const double ratio = redRunHeight(p) / fontPx;
            if (ratio >= 2.0 && ratio <= 3.5) return {};
            return "box " + std::to_string(redRunHeight(p)) + " px high for a " + std::to_string(fontPx) +
                   " px font";
        };
    };
    auto halfWhitePhoto = [](const FrameGolden &g) { return g.photoOverRed("photo_alpha", g.halfWhite_, 0); };
    // A white flash over the clip on [0.1 s, 0.5 s), at its peak at 0.3 s.
    auto flash = [](const FrameGolden &g) {
        ExportConfig c = g.config("flash_white");
        c.segments = {goldenVideo(g.red_, "v", 0, second)};
        FxParameters fx;
        fx.uniqueKey = "flash_white";
        fx.localStart = 0.1;
        fx.length = 0.4;
        c.segments[0].fxParameters = {fx};
        return c;
    };
    // Half size, from a quarter of the width at 0 s to three quarters at 2 s.
    auto motion = [](const FrameGolden &g) {
        ExportConfig c = g.config("keyframes");
        c.segments = {goldenVideo(g.red_, "v", 0, 2 * second)};
        Keyframe from, to;
        from.positionX = 0.25;
        from.scale = to.scale = 0.5;
        to.positionX = 0.75;
        to.positionY = 0.3;
        to.timeOffsetUs = 2 * second;
        c.segments[0].keyframeContext.keyframeArray = {from, to};
        return c;
    };
    auto centredAt = [](double x) {
        return [x](const Picture &p) -> std::string {
            const double at = redCentroidX(p);
            if (std::abs(at - x) <= 0.06) return {};
            return "the clip's centre at " + std::to_string(at) + " of the width, not " + std::to_string(x);
        };
    };
    // Two seconds of red-then-blue source on a ramp: fast, slow, normal.
    auto ramped = [&] {
        ExportSegment s = goldenVideo(redThenBlue_, "ramp", 0, 2 * second);
        s.speedPoints = {{0.0, 2.0}, {0.5, -0.5}, {1.0, 1.0}};
        s.endUs = cachedSpeedCurveTimeMap(s.speedPoints, s.sliceUuid, 2 * second)->outputDurationUs;
        return s;
    }();
    auto ramp = [ramped](const FrameGolden &g) {
        ExportConfig c = g.config("speed_ramp");
        c.segments = {ramped};
        return c;
    };
    // A frame where the ramp shows the other colour than the same span at an
    // even speed would, each more than a source frame clear of the cut.
    int rampFrame = -1;
    bool rampShowsBlue = false;
    for (int n = 0; exportFrameTimeUs(n, kGoldenFps) < ramped.endUs && rampFrame < 0; ++n) {
        const int64_t t = exportFrameTimeUs(n, kGoldenFps);
        const int64_t source = ramped.sourceUsAt(t), even = t * 2 * second / ramped.endUs;
        if ((source >= 1040000 && even <= 960000) || (source <= 960000 && even >= 1040000)) {
            rampFrame = n;
            rampShowsBlue = source >= 1040000;
        }
    }
    ASSERT_GE(rampFrame, 0) << "the ramp never shows another colour than an even speed";
    const GoldenCase cases[] = {
        // Fade from black at the head: black, then the clip clearing through it.
        {"head black 0%", headFade, 0, [](const Rgb &c) { return c[0] < 30; }, "black"},
        {"head black 25%", headFade, 7, [&](const Rgb &c) { return near(c[0], 60); }, "dark red"},
        {"head black 50%", headFade, 15, [&](const Rgb &c) { return near(c[0], 128); }, "half red"},
        {"head black 75%", headFade, 22, [&](const Rgb &c) { return near(c[0], 190); }, "most red"},
        {"tail black 50%", tailFade, 45, [&](const Rgb &c) { return near(c[0], 128); }, "half red"},
        {"tail black 90%", tailFade, 57, [](const Rgb &c) { return c[0] < 50; }, "near black"},
        // The overlay family between two clips.
        {"cross white 50%", cross(2, "cross_white"), 30, [](const Rgb &c) { return c[1] > 200 && c[2] > 200; },
         "white"},
        {"cross black 50%", cross(1, "cross_black"), 30, [](const Rgb &c) { return c[0] < 40 && c[2] < 40; },
         "black"},
        {"cross black 25%", cross(1, "cross_black"), 22, [](const Rgb &c) { return c[0] > c[2] + 40; },
         "the outgoing red"},
        {"cross black 75%", cross(1, "cross_black"), 37, [](const Rgb &c) { return c[2] > c[0] + 40; },
         "the incoming blue"},
        {"cross light 50%", cross(5, "cross_light"), 30, [](const Rgb &c) { return c[1] > 150; }, "light"},
        // A dissolve between clips of different size mixes; no hard cut.
        {"dissolve 25%", cross(3, "dissolve"), 22, [](const Rgb &c) { return c[0] > c[2]; }, "mostly red"},
        {"dissolve 50%", cross(3, "dissolve"), 30, [&](const Rgb &c) { return near(c[0], 128) && near(c[2], 128); },
         "red and blue mixed"},
        {"dissolve 75%", cross(3, "dissolve"), 37, [](const Rgb &c) { return c[2] > c[0]; }, "mostly blue"},
        {"head dissolve placed 50%", headDissolvePlaced, 15, [&](const Rgb &c) { return near(c[0], 128); },
         "half red"},
        {"multiply", multiply, 5, [](const Rgb &c) { return c[0] > 200 && c[1] < 40; }, "red"},
        // Captions: the point size scales with the canvas width on both shapes.
        {"caption 36 pt on 1920x1080", caption(36, 1920, 1080), 5, isRed, "red", captionSized(36)},
        {"caption 18 pt on 1920x1080", caption(18, 1920, 1080), 5, isRed, "red", captionSized(18)},
        {"caption 36 pt on 1080x1920", caption(36, 1080, 1920), 5, isRed, "red", captionSized(36)},
        {"caption 18 pt on 1080x1920", caption(18, 1080, 1920), 5, isRed, "red", captionSized(18)},
        // Half-transparent white over red: pink, neither red nor white.
        {"photo with alpha", halfWhitePhoto, 5, [&](const Rgb &c) { return c[0] > 200 && near(c[1], 128); },
         "pink"},
        {"basic effect at its peak", flash, 9, [](const Rgb &c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; },
         "white"},
        {"basic effect after its window", flash, 20, isRed, "red"},
        {"keyframed motion 0 s", motion, 0, [](const Rgb &) { return true; }, "", centredAt(0.25)},
        {"keyframed motion 1 s", motion, 30, isRed, "red", centredAt(0.5)},
        {"speed ramp", ramp, rampFrame,
         [rampShowsBlue](const Rgb &c) { return rampShowsBlue ? c[2] > 150 && c[0] < 90 : isRed(c); },
         rampShowsBlue ? "blue" : "red"},
    };
    std::map<std::string, std::string> written; // output path -> already exported
    for (const GoldenCase &k : cases) {
        SCOPED_TRACE(k.name);
        const ExportConfig c = k.make(*this);
        if (!written.count(c.outputPath)) {
            test::LogCapture log;
            ExportPipeline pipeline;
            ASSERT_EQ(pipeline.run(c), kExportOk);
            EXPECT_FALSE(log.contains("hard-cutting"));
            written[c.outputPath] = c.outputPath;
        }
        const std::string composed = composedRgb(c, k.frame);
        const std::string decoded = frameRgb(c.outputPath, k.frame, c.width, c.height);
        ASSERT_EQ(composed.size(), size_t(c.width) * c.height * 3);
        EXPECT_LE(meanAbsDiff(composed, decoded), kGoldenTolerance);
        const Picture picture{composed, c.width, c.height};
        const Rgb centre = picture.at(c.width / 2, c.height / 2);
        EXPECT_TRUE(k.looks(centre)) << "centre " << centre[0] << "," << centre[1] << "," << centre[2]
                                     << " should look " << k.looksLike;
        if (k.shows) {
            EXPECT_EQ(k.shows(picture), "");
        }
    }
}

} // namespace
// Source colour through a whole export: sources made from known colours with
// every tagging the reader meets (and a GIF and a PNG photo) come out of the
// encoded file, read with the matrix the file is tagged with, within 8 of 255
// per channel of the colour they were made from (the tolerance of the
// reader's table plus the encoder's loss on a flat field).
TEST(ExportSourceColour, EveryTaggingExportsItsOwnColours)
{
    test::TempDir dir;
    struct Source {
        const char *name;
        const char *size;
        const char *extension;
        std::vector<std::string> encode;
    };
    const Source sources[] = {
        {"bt601", "640x480", ".mkv",
         {"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-colorspace", "smpte170m",
          "-color_range", "tv", "-c:v", "ffv1"}},
        {"bt709full", "1280x720", ".mkv",
         {"-vf", "scale=out_color_matrix=bt709:out_range=pc,format=yuv420p", "-colorspace", "bt709", "-color_range",
          "pc", "-c:v", "ffv1"}},
        {"untaggedSd", "640x480", ".mkv",
         {"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-c:v", "ffv1"}},
        {"tenBit", "1280x720", ".mkv",
         {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p10le", "-colorspace", "bt709",
          "-color_range", "tv", "-c:v", "ffv1"}},
        {"gif", "320x240", ".gif", {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse"}},
        {"pngPhoto", "320x180", ".png", {"-frames:v", "1", "-update", "1"}},
    };
    const struct {
        const char *hex;
        int r, g, b;
    } colours[] = {{"0x00FF00", 0, 255, 0}, {"0xC08040", 192, 128, 64}};
    for (const auto &colour : colours) {
        for (const Source &s : sources) {
            SCOPED_TRACE(std::string(s.name) + " " + colour.hex);
            const auto src = dir / (std::string(s.name) + "-" + (colour.hex + 2) + s.extension);
            std::vector<std::string> args = {"-f", "lavfi", "-i",
                                             std::string("color=c=") + colour.hex + ":s=" + s.size + ":r=30:d=0.5"};
            args.insert(args.end(), s.encode.begin(), s.encode.end());
            args.push_back(src.string());
            ASSERT_TRUE(test::runFfmpeg(args));
            ExportConfig c = exportConfig(dir / (std::string(s.name) + "-" + (colour.hex + 2) + "-out.mp4"));
            c.includeAudio = false;
            if (std::string(s.extension) == ".png") {
                ExportSegment photo;
                photo.kind = kLayerKindPhoto;
                photo.sourcePath = src.string();
                photo.endUs = 500000;
                c.segments = {photo};
            } else {
                c.segments = {videoSegment(src, "v", 0, 500000, 0)};
            }
            ExportPipeline pipeline;
            ASSERT_EQ(pipeline.run(c), kExportOk);
            const std::string frame =
                run("ffmpeg -v error -i '" + c.outputPath + "' -map 0:v:0 -vf \"select=eq(n\\,5),scale=" +
                    std::to_string(kW) + ":" + std::to_string(kH) +
                    ":in_color_matrix=bt709:in_range=tv:out_range=pc\" -vframes 1 -f rawvideo -pix_fmt rgb24 -");
            ASSERT_EQ(frame.size(), size_t(kW) * kH * 3);
            const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 3;
            EXPECT_NEAR(uint8_t(frame[centre]), colour.r, 8);
            EXPECT_NEAR(uint8_t(frame[centre + 1]), colour.g, 8);
            EXPECT_NEAR(uint8_t(frame[centre + 2]), colour.b, 8);
        }
    }
}
