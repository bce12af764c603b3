// Pictures the preview view model hands QML outside the GL preview: clip
// stills as URLs, hover frames through the "jxmediahover" provider, the
// eyedropper's colour and the drag cursor stack.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "core/MediaSourceCache.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/editor/preview/FilterThumbProvider.h"
#include "ui/editor/preview/HoverFramePreviewProvider.h"
#include "ui/editor/preview/PreviewFrameImages.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

namespace jx::test {
namespace {

// A one-colour clip of the given size, made once per test home.
std::string flatClip(const std::string &name, const std::string &colour, const std::string &size) {
    const auto out = privateHome() / "fixtures" / name;
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    // BT.709 limited range, the matrix the preview's pixel reads assume.
    const bool ok = runFfmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size + ":r=30:d=2", "-vf",
                               "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264", "-preset", "ultrafast", out.string()});
    return ok ? out.string() : std::string();
}

struct ClipProject {
    TempDir dir;
    MediaSourceCache cache;
    EditorSession session{nullptr};
    explicit ClipProject(const std::string &path, int type = kMediaTypeVideo) {
        session.setPreviewServices({&cache, nullptr, nullptr});
        session.newProject(QString::fromStdString((dir / "P").string()));
        session.project().setCanvasSize(1920, 1080);
        VideoSlice slice = makeSlice("clip", 0, 2'000'000);
        slice.mediaInfo.type = type;
        slice.mediaInfo.imagePath = path;
        slice.mediaInfo.durationUs = 2'000'000;
        session.project().page().videoTracks.front().items = {slice};
        session.rebuildUuidIndex();
        session.rebuildCompositionSnapshot();
    }
};

QImage imageOfDataUrl(const QUrl &url) {
    const QString text = url.toString();
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!text.startsWith(prefix)) return {};
    return QImage::fromData(QByteArray::fromBase64(text.mid(prefix.size()).toLatin1()), "PNG");
}

bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(HoverFramePreviewProvider, AnswersItsLatestFrameForAnyIdAtItsOwnSize) {
    HoverFramePreviewProvider provider;
    QSize size(7, 7);
    EXPECT_TRUE(provider.requestImage(QStringLiteral("1"), &size, QSize(10, 10)).isNull());
    EXPECT_EQ(size, QSize(0, 0));
    QImage frame(320, 180, QImage::Format_RGB888);
    frame.fill(Qt::red);
    provider.setFrame(frame);
    const QImage got = provider.requestImage(QStringLiteral("whatever/17"), &size, QSize(64, 64));
    EXPECT_EQ(got.size(), QSize(320, 180));
    EXPECT_EQ(size, QSize(320, 180));
    EXPECT_EQ(got.pixelColor(5, 5), QColor(Qt::red));
}

TEST(PreviewFrameUrls, VideoStillIsASmallPngAndPhotoAFileUrl) {
    const std::string wide = flatClip("urls_wide_1080p.mp4", "0x2050C0", "1920x1080");
    const std::string tall = flatClip("urls_tall_1080p.mp4", "0x2050C0", "1080x1920");
    ASSERT_FALSE(wide.empty());
    ASSERT_FALSE(tall.empty());
    struct Case {
        std::string path;
        QSize want;
    };
    for (const Case &c : {Case{wide, QSize(240, 135)}, Case{tall, QSize(135, 240)}}) {
        ClipProject p(c.path);
        PreviewViewModel vm(&p.session);
        const QImage still = imageOfDataUrl(vm.sliceFrameUrl(QStringLiteral("clip")));
        EXPECT_EQ(still.size(), c.want) << c.path;
        EXPECT_TRUE(near(still.pixelColor(still.width() / 2, still.height() / 2), QColor(0x20, 0x50, 0xC0), 8));
        EXPECT_EQ(imageOfDataUrl(vm.mainVideoFrameUrl()).size(), c.want);
        EXPECT_TRUE(vm.sliceFrameUrl(QStringLiteral("missing")).isEmpty());
    }
    TempDir photoDir;
    const QString photo = QString::fromStdString((photoDir / "a b#1.png").string());
    QImage img(40, 30, QImage::Format_RGB888);
    img.fill(QColor(10, 200, 30));
    ASSERT_TRUE(img.save(photo));
    ClipProject p(photo.toStdString(), kMediaTypePhoto);
    PreviewViewModel vm(&p.session);
    const QUrl url = vm.sliceFrameUrl(QStringLiteral("clip"));
    EXPECT_EQ(url.toLocalFile(), photo);
    // The eyedropper reads the photo's own pixel.
    EXPECT_EQ(vm.sampleSliceColorAtUv(QStringLiteral("clip"), QPointF(0.5, 0.5)), QColor(10, 200, 30));
}

TEST(PreviewFrameUrls, EyedropperReadsTheDecodedColourOfA4kClip) {
    const std::string clip = flatClip("urls_sample_4k_709.mp4", "0xD07020", "3840x2160");
    ASSERT_FALSE(clip.empty());
    ClipProject p(clip);
    PreviewViewModel vm(&p.session);
    const QColor c = vm.sampleSliceColorAtUv(QStringLiteral("clip"), QPointF(0.3, 0.6));
    ASSERT_TRUE(c.isValid());
    EXPECT_TRUE(near(c, QColor(0xD0, 0x70, 0x20), 8)) << c.name().toStdString();
    EXPECT_FALSE(vm.sampleSliceColorAtUv(QStringLiteral("nope"), QPointF(0.5, 0.5)).isValid());
}

TEST(ForeignFrameCache, FitsTurnsAndReusesFrames) {
    const std::string clip = flatClip("urls_hover_1080p.mp4", "0x30A050", "1920x1080");
    ASSERT_FALSE(clip.empty());
    const auto turned = privateHome() / "fixtures" / "urls_hover_rot90.mp4";
    if (!std::filesystem::exists(turned))
        ASSERT_TRUE(runFfmpeg({"-i", clip, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned.string()}));
    MediaSourceCache cache;
    ForeignFrameCache frames;
    EXPECT_EQ(frames.frameAt(&cache, clip, 0).size(), QSize(960, 540));
    EXPECT_EQ(frames.frameAt(&cache, clip, 0).size(), QSize(960, 540));
    EXPECT_EQ(frames.decodeCount(), 1) << "a repeated time comes from the cache";
    EXPECT_EQ(frames.frameAt(&cache, turned.string(), 0).size(), QSize(540, 960)) << "a quarter turn stands up";
    EXPECT_TRUE(frames.frameAt(&cache, (privateHome() / "missing.mp4").string(), 0).isNull());
    EXPECT_TRUE(frames.frameAt(nullptr, clip, 0).isNull());
}

TEST(PreviewFrameUrls, OnlyTheLatestHoverRequestIsDelivered) {
    const std::string clip = flatClip("urls_hover_1080p.mp4", "0x30A050", "1920x1080");
    ASSERT_FALSE(clip.empty());
    ClipProject p(clip);
    PreviewViewModel vm(&p.session);
    HoverFramePreviewProvider provider;
    vm.setHoverFrameProvider(&provider);
    QSignalSpy ready(&vm, &PreviewViewModel::foreignAssetFrameReady);
    const QString path = QString::fromStdString(clip);
    vm.requestForeignAssetFrame(path, 1, 0);
    vm.requestForeignAssetFrame(path, 1, 500'000);
    vm.requestForeignAssetFrame(path, 1, 1'000'000);
    ASSERT_TRUE(ready.wait(10000));
    QTest::qWait(300);  // any stale result would arrive by now
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.front().front().toUrl(), QUrl(QStringLiteral("image://jxmediahover/3")));
    QSize size;
    EXPECT_EQ(provider.requestImage(QStringLiteral("3"), &size, QSize()).size(), QSize(960, 540));

    // An empty path starts nothing but makes a request in flight stale.
    vm.requestForeignAssetFrame(path, 1, 1'500'000);
    vm.requestForeignAssetFrame(QString(), 1, 0);
    QTest::qWait(1500);
    EXPECT_EQ(ready.count(), 1);

    // An unreadable still delivers nothing; the provider keeps its frame.
    vm.requestForeignAssetFrame(QStringLiteral("/nonexistent/picture.png"), 0, 0);
    QTest::qWait(500);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(provider.requestImage(QString(), nullptr, QSize()).isNull());
}

TEST(PreviewFrameUrls, CursorPushesStayBalancedWhenAnImageIsMissing) {
    PreviewViewModel vm(nullptr);
    LogCapture log;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(vm.pushOverrideCursorImage(QStringLiteral("qrc:/no/such/cursor.png"), 2, 2));
    EXPECT_TRUE(log.contains("PreviewViewModel::pushOverrideCursorImage: failed to load 'qrc:/no/such/cursor.png'"));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::OpenHandCursor);
    vm.popOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    TempDir dir;
    const QString file = QString::fromStdString((dir / "c.png").string());
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(file));
    const QString url = QUrl::fromLocalFile(file).toString();
    EXPECT_TRUE(vm.pushOverrideCursorImage(url, 3, 4));
    std::filesystem::remove(file.toStdString());
    EXPECT_TRUE(vm.pushOverrideCursorImage(url, 3, 4)) << "the second push uses the loaded pixmap";
    vm.popOverrideCursor();
    vm.popOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(PreviewFrameUrls, FilterThumbFrameIsTheClipsSmallStillUnderItsAssetHash) {
    FilterThumbProvider provider;
    // A photo larger than the thumbnail box is fitted into 240 x 240.
    TempDir dir;
    const QString photo = QString::fromStdString((dir / "wide.png").string());
    QImage big(1000, 750, QImage::Format_RGB888);
    big.fill(QColor(0, 200, 0));
    ASSERT_TRUE(big.save(photo));
    {
        ClipProject p(photo.toStdString(), kMediaTypePhoto);
        PreviewViewModel vm(&p.session);
        EXPECT_TRUE(vm.updateFilterThumbFrame(QStringLiteral("clip")).isEmpty()) << "no provider yet";
        vm.setFilterThumbProvider(&provider);
        const QString hash = vm.updateFilterThumbFrame(QStringLiteral("clip"));
        ASSERT_FALSE(hash.isEmpty());
        QSize size;
        EXPECT_EQ(provider.requestImage(hash, &size, QSize()).size(), QSize(240, 180));
        EXPECT_EQ(provider.requestImage(hash + QStringLiteral("/lut-3"), &size, QSize(80, 80)).size(), QSize(80, 60));
        vm.clearFilterThumbFrame(hash);
        EXPECT_TRUE(provider.requestImage(hash, &size, QSize()).isNull());
        EXPECT_TRUE(vm.updateFilterThumbFrame(QStringLiteral("missing")).isEmpty());
    }
    // A video: its frame at the playhead, decoded small.
    const std::string clip = flatClip("urls_wide_1080p.mp4", "0x2050C0", "1920x1080");
    ASSERT_FALSE(clip.empty());
    ClipProject p(clip);
    PreviewViewModel vm(&p.session);
    vm.setFilterThumbProvider(&provider);
    const QString hash = vm.updateFilterThumbFrame(QStringLiteral("clip"));
    ASSERT_FALSE(hash.isEmpty());
    QSize size;
    const QImage frame = provider.requestImage(hash, &size, QSize());
    EXPECT_EQ(frame.size(), QSize(240, 135));
    EXPECT_TRUE(near(frame.pixelColor(120, 67), QColor(0x20, 0x50, 0xC0), 12)) << frame.pixelColor(120, 67).name().toStdString();
}

} // namespace
} // namespace jx::test
