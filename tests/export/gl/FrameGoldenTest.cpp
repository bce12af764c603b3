// Golden frames of the shared frame builder through the export: for each case
// the frame composed before encoding and the same frame decoded from the
// written MP4 agree within one tolerance, and the picture shows what the case
// is about (a fade from black at the head, the overlay family's wash, the
// incoming clip after an overlay's middle, a cross between clips of another
// size or placement, a blend mode).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "core/MediaSourceCache.h"
#include "export/ExportFrameBuilder.h"
#include "export/ExportInternal.h"
#include "export/ExportPipeline.h"
#include "export/ExportRenderTarget.h"
#include "export/ExportTransitionTypes.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

constexpr int kW = 320, kH = 180, kFps = 30;
// Mean absolute difference (0..255 per channel) allowed between the composed
// frame and the decoded one: compression and chroma subsampling of flat
// colours stay well below it, a wrong picture is far above it.
constexpr double kTolerance = 6.0;

std::string run(const std::string &cmd)
{
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((cmd + " 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    return out;
}

std::string decodedRgb(const std::string &path, int n)
{
    return run("ffmpeg -v error -i '" + path + "' -map 0:v:0 -vf \"select=eq(n\\," + std::to_string(n) +
               ")\" -vframes 1 -f rawvideo -pix_fmt rgb24 -");
}

// The frame the export composes at frame n, before encoding, as RGB24.
std::string composedRgb(const ExportConfig &c, int n)
{
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    ExportRenderTarget target;
    if (target.init(kW, kH, c.shaderDir) != 0) return {};
    FrameLists lists;
    LayerStack stack;
    const int64_t t = exportFrameTimeUs(n, kFps);
    builder.prepare(t, &lists);
    builder.build(t, lists, &stack);
    std::vector<uint8_t> rgba;
    if (target.compose(stack, builder.plates()) != 0 || target.readRgba(&rgba) != 0) return {};
    target.shutdown();
    std::string rgb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.append(reinterpret_cast<const char *>(&rgba[i]), 3);
    return rgb;
}

double meanAbsDiff(const std::string &a, const std::string &b)
{
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

using Rgb = std::array<int, 3>;
Rgb pixel(const std::string &rgb, int x, int y)
{
    const size_t i = (size_t(y) * kW + x) * 3;
    if (rgb.size() < i + 3) return {-1, -1, -1};
    return {uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])};
}

ExportSegment video(const std::string &path, const std::string &id, int64_t start, int64_t end)
{
    ExportSegment s;
    s.kind = kLayerKindVideo;
    s.sourcePath = path;
    s.sliceUuid = id;
    s.startUs = start;
    s.endUs = end;
    s.sourceEndUs = end - start;
    s.scaleMode = 1000; // fit
    return s;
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
    }
    static void TearDownTestSuite() { delete dir_; }

    ExportConfig config(const std::string &name) const
    {
        ExportConfig c;
        c.outputPath = (*dir_ / (name + ".mp4")).string();
        c.width = kW;
        c.height = kH;
        c.fps = kFps;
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
        c.segments = {video(red_, "a", 0, 1500000), video(blue_, "b", 500000, 2000000)};
        c.segments[1].sourceBeginUs = 0;
        c.transitions = {window(TransitionWindowKind::Cross, type, 500000, 1500000, "a", "b")};
        return c;
    }

    static test::TempDir *dir_;
    static std::string red_, blue_, white_;
};

test::TempDir *FrameGolden::dir_ = nullptr;
std::string FrameGolden::red_, FrameGolden::blue_, FrameGolden::white_;

struct GoldenCase {
    std::string name;
    std::function<ExportConfig(const FrameGolden &)> make;
    int frame;
    std::function<bool(const Rgb &centre)> looks; // what the case is about, at the canvas centre
    std::string looksLike;
};

TEST_F(FrameGolden, ComposedAndEncodedFramesAgreeAndShowTheCase)
{
    const int64_t second = 1000000;
    auto headFade = [](const FrameGolden &g) {
        ExportConfig c = g.config("head_black");
        c.segments = {video(g.red_, "a", 0, 2 * second)};
        c.transitions = {window(TransitionWindowKind::Head, 1, 0, second, "", "a")};
        return c;
    };
    auto tailFade = [](const FrameGolden &g) {
        ExportConfig c = g.config("tail_black");
        c.segments = {video(g.red_, "a", 0, 2 * second)};
        c.transitions = {window(TransitionWindowKind::Tail, 1, second, 2 * second, "a", "")};
        return c;
    };
    auto headDissolvePlaced = [](const FrameGolden &g) {
        ExportConfig c = g.config("head_placed");
        c.segments = {video(g.red_, "a", 0, 2 * second)};
        ExportSegment &s = c.segments[0];
        s.transform.rotationDeg = 30.0;
        s.transform.scale = 0.6;
        s.cropRect = {0.1, 0.1, 0.9, 0.9, 0.0};
        s.borderWidth = 6;
        s.borderColor = 0xFF00FF00u;
        c.transitions = {window(TransitionWindowKind::Head, 3, 0, second, "", "a")};
        return c;
    };
    auto multiply = [](const FrameGolden &g) {
        ExportConfig c = g.config("multiply");
        c.segments = {video(g.red_, "v", 0, second)};
        ExportSegment sticker;
        sticker.kind = kLayerKindPhoto;
        sticker.sourcePath = g.white_;
        sticker.endUs = second;
        sticker.zOrder = 1;
        sticker.blendMode = 2;
        c.segments.push_back(sticker);
        return c;
    };
    auto cross = [](int type, const char *name) {
        return [type, name](const FrameGolden &g) { return g.crossConfig(name, type); };
    };
    auto near = [](int v, int want) { return std::abs(v - want) <= 45; };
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
        const std::string decoded = decodedRgb(c.outputPath, k.frame);
        ASSERT_EQ(composed.size(), size_t(kW) * kH * 3);
        EXPECT_LE(meanAbsDiff(composed, decoded), kTolerance);
        const Rgb centre = pixel(composed, kW / 2, kH / 2);
        EXPECT_TRUE(k.looks(centre)) << "centre " << centre[0] << "," << centre[1] << "," << centre[2]
                                     << " should look " << k.looksLike;
    }
}

} // namespace
