// The preview view model's coordinate mappings and signals, the preview
// item's view-model wiring, and the photo 4:2:0 cache's sharing rules.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "ui/editor/preview/PreviewFboItem.h"
#include "ui/editor/preview/PreviewPhotoYuvCache.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

namespace jx::test {
namespace {

struct OpenProject {
    TempDir dir;
    EditorSession session{nullptr};
    OpenProject(int w, int h) {
        session.newProject(QString::fromStdString((dir / "P").string()));
        session.project().setCanvasSize(w, h);
    }
};

TEST(PreviewViewModel, MapsBetweenItemAndCanvas) {
    OpenProject p(1080, 1920);
    PreviewViewModel vm(&p.session);
    vm.setPreviewItemSize(QSize(1000, 500));
    // The canvas shows as (359.375, 0, 281.25, 500).
    EXPECT_EQ(vm.previewPxToCanvasNorm(QPointF(359.375, 0)), QPointF(0, 0));
    EXPECT_EQ(vm.canvasNormToPreviewPx(QPointF(1, 1)), QPointF(640.625, 500));
    // Rounded first: (10.5, 10.4, 99.5, 0.5) is (11, 10, 100, 1).
    const double k = 281.25 / 1080.0;
    const QRectF r = vm.canvasRectPxToPreviewPx(QRectF(10.5, 10.4, 99.5, 0.5));
    EXPECT_DOUBLE_EQ(r.x(), 11 * k + 359.375);
    EXPECT_DOUBLE_EQ(r.width(), 100 * k);
    EXPECT_DOUBLE_EQ(r.height(), 1 * k);
    EXPECT_TRUE(vm.canvasRectPxToPreviewPx(QRectF(0, 0, 10, 0.4)).isNull());
}

TEST(PreviewViewModel, GuardedAnswersForUnusableSizesAndNoSession) {
    LogCapture log;
    PreviewViewModel vm(nullptr);
    EXPECT_TRUE(log.contains("PreviewViewModel: constructed with null session"));
    vm.setPreviewItemSize(QSize(0, 0));
    EXPECT_EQ(vm.previewPxToCanvasNorm(QPointF(10, 10)), QPointF(0.5, 0.5));
    EXPECT_EQ(vm.canvasNormToPreviewPx(QPointF(0.3, 0.3)), QPointF(0, 0));
    EXPECT_EQ(vm.canvasSize(), QSize(1920, 1080));
    EXPECT_TRUE(vm.selectedClipId().isEmpty());
}

TEST(PreviewViewModel, SignalsOnlyOnChange) {
    OpenProject p(1920, 1080);
    PreviewViewModel vm(&p.session);
    QSignalSpy size(&vm, &PreviewViewModel::previewItemSizeChanged);
    QSignalSpy frame(&vm, &PreviewViewModel::frameAvailable);
    QSignalSpy gl(&vm, &PreviewViewModel::glUnsupportedChanged);
    vm.setPreviewItemSize(QSize(800, 450));
    vm.setPreviewItemSize(QSize(800, 450));
    EXPECT_EQ(size.count(), 1);
    vm.setGlUnsupported(false);
    vm.setGlUnsupported(true);
    vm.setGlUnsupported(true);
    EXPECT_EQ(gl.count(), 1);
    // The playhead and late decodes both ask for a new frame.
    p.session.setPlayheadUs(500'000);
    Q_EMIT p.session.previewFrameSourceChanged();
    EXPECT_EQ(frame.count(), 2);
    vm.setEditingTextSliceUuid(QStringLiteral("t1"));
    EXPECT_EQ(frame.count(), 3);
}

TEST(PreviewFboItem, WiresTheViewModelOnce) {
    LogCapture log;
    OpenProject p(1920, 1080);
    PreviewViewModel vm(&p.session);
    PreviewFboItem item;
    QSignalSpy changed(&item, &PreviewFboItem::vmChanged);
    item.setVm(&vm);
    item.setVm(&vm);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log.count("PreviewFboItem::setVm: wired frameAvailable"), 1);
    item.setVm(nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(log.contains("PreviewFboItem::setVm: vm cleared", spdlog::level::warn));
    EXPECT_EQ(item.letterboxColor(), QColor(28, 30, 33));
    EXPECT_EQ(item.pendingFrameStamp(), -1);
}

std::shared_ptr<const RgbaPremulImage> picture(int w, int h, uint8_t alpha = 255) {
    auto img = std::make_shared<RgbaPremulImage>();
    img->width = w;
    img->height = h;
    img->bytes.assign(size_t(w * h * 4), alpha);
    return img;
}

TEST(PreviewPhotoYuvCache, CachedTargetsServeRequests) {
    const struct {
        int cachedTarget, longEdge, target;
        bool hit;
    } cases[] = {
        {1568, 1200, 2000, true},  // a small photo is not larger than asked
        {1568, 1200, 1568, true},
        {1568, 1568, 1000, false}, // too large: remade
        {0, 4000, 0, true},
        {1568, 1200, 0, false},    // native asked: only a native entry serves
        {0, 4000, 1568, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreviewPhotoYuvCache::serves(c.cachedTarget, c.longEdge, c.target), c.hit)
            << c.cachedTarget << " " << c.longEdge << " " << c.target;
}

TEST(PreviewPhotoYuvCache, OneConversionPerKeyAndFailuresAreRemembered) {
    PreviewPhotoYuvCache cache;
    std::vector<std::function<void()>> queued;
    cache.setRunner([&](std::function<void()> task) { queued.push_back(std::move(task)); });
    int sources = 0;
    const auto good = [&] {
        ++sources;
        return picture(64, 48);
    };
    EXPECT_EQ(cache.ensure("a.jpg", 0, false, good), nullptr);
    EXPECT_EQ(cache.ensure("a.jpg", 0, false, good), nullptr);
    EXPECT_EQ(queued.size(), 1u);
    EXPECT_TRUE(cache.pending("a.jpg"));
    queued[0]();
    const auto entry = cache.ensure("a.jpg", 0, false, good);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->frame.width, 64);

    // An odd 1 x 1 picture cannot become 4:2:0: a negative entry, never retried.
    queued.clear();
    const auto tiny = [] { return picture(1, 1); };
    EXPECT_EQ(cache.ensure("b.jpg", 0, false, tiny), nullptr);
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(cache.ensure("b.jpg", 0, false, tiny), nullptr);
    EXPECT_EQ(queued.size(), 1u);
    // A synchronous request converts now, whatever is pending.
    EXPECT_NE(cache.ensure("c.jpg", 32, true, good), nullptr);
}

TEST(PreviewPhotoYuvCache, AConversionOutlivingItsCacheIsDropped) {
    std::function<void()> late;
    int converted = 0;
    {
        PreviewPhotoYuvCache cache;
        cache.setRunner([&](std::function<void()> task) { late = std::move(task); });
        cache.ensure("a.jpg", 0, false, [] { return picture(32, 32); }, [&] { ++converted; });
    }
    ASSERT_TRUE(late);
    late();  // the cache is gone: nothing to write into, nobody to wake
    EXPECT_EQ(converted, 0);
}

} // namespace
} // namespace jx::test
