// Per-window atlas textures under a real (virtual) X server with OpenGL: one
// texture per window, re-uploads of progressive atlases, and deletion on the
// render thread.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "core/thumbs/ThumbnailAtlas.h"

namespace jx {
namespace {

// Runs fn inside the window's next frame, on its render thread.
void inFrame(QQuickWindow &window, const std::function<void()> &fn) {
    bool ran = false;
    auto c = QObject::connect(
        &window, &QQuickWindow::beforeRendering, &window,
        [&] {
            if (!ran) fn();
            ran = true;
        },
        Qt::DirectConnection);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    EXPECT_TRUE(swapped.wait(5000));
    QObject::disconnect(c);
    EXPECT_TRUE(ran);
}

// Lets every render job scheduled so far run.
void renderOneFrame(QQuickWindow &window) { inFrame(window, [] {}); }

std::unique_ptr<QQuickWindow> shownWindow() {
    auto w = std::make_unique<QQuickWindow>();
    w->resize(64, 64);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 5000));
    return w;
}

std::unique_ptr<ThumbnailAtlas> immutableAtlas(uint32_t tw = 8, uint32_t th = 8) {
    return ThumbnailAtlas::fromInMemory(tw, th, 2, 2, 4, std::vector<int64_t>(4),
                                        std::vector<uint8_t>(std::size_t(tw) * th * 16, 0xFF), 1000000, 0);
}

class ThumbnailAtlasTextures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Render on the GUI thread, so the test can wait for the jobs to run.
        qputenv("QSG_RENDER_LOOP", "basic");
    }
};

TEST_F(ThumbnailAtlasTextures, OneTexturePerWindowFreedOnTheRenderThread) {
    auto w1 = shownWindow();
    auto w2 = shownWindow();
    const int base = ThumbnailAtlas::liveTextureCount();
    auto atlas = immutableAtlas();
    QSGTexture *a = nullptr, *again = nullptr, *b = nullptr;
    inFrame(*w1, [&] {
        a = atlas->textureFor(w1.get());
        again = atlas->textureFor(w1.get());
    });
    inFrame(*w2, [&] { b = atlas->textureFor(w2.get()); });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, again);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base + 2);
    EXPECT_EQ(atlas->textureFor(nullptr), nullptr);
    EXPECT_EQ(atlas->textureForProgressive(w1.get()), nullptr);  // immutable

    atlas.reset();
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base + 2);  // waits for the windows' frames
    renderOneFrame(*w1);
    renderOneFrame(*w2);
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base);
}

TEST_F(ThumbnailAtlasTextures, ProgressiveUploadsKeepOnlyTheLastSupersededTexture) {
    auto w = shownWindow();
    const int base = ThumbnailAtlas::liveTextureCount();
    auto atlas = ThumbnailAtlas::allocateProgressive(8, 8, 2, 2, 4, std::vector<int64_t>(4), 1000000, 0, 0xFF000000u);
    QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
    cell.fill(0xFFFF0000u);
    QSGTexture *t1 = nullptr, *same = nullptr, *t2 = nullptr, *t3 = nullptr;
    inFrame(*w, [&] {
        t1 = atlas->textureForProgressive(w.get());
        same = atlas->textureForProgressive(w.get());
    });
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1, same);
    atlas->markSlotDirty(0, cell);
    inFrame(*w, [&] { t2 = atlas->textureForProgressive(w.get()); });
    EXPECT_NE(t2, t1);
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base + 2);  // t1 still valid for one more upload
    atlas->markSlotDirty(1, cell);
    inFrame(*w, [&] { t3 = atlas->textureForProgressive(w.get()); });
    EXPECT_NE(t3, t2);
    renderOneFrame(*w);
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base + 2);  // t1 went after its frame
    EXPECT_EQ(atlas->textureFor(w.get()), nullptr);           // progressive atlases use their own call
    atlas.reset();
    renderOneFrame(*w);
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base);
}

TEST_F(ThumbnailAtlasTextures, OversizedImmutableAtlasFallsBackButProgressiveUploads) {
    auto w = shownWindow();
    auto wide = ThumbnailAtlas::fromInMemory(16385, 1, 1, 1, 1, std::vector<int64_t>(1),
                                             std::vector<uint8_t>(16385 * 4, 0xFF), 1000000, 0);
    auto wideProgressive =
        ThumbnailAtlas::allocateProgressive(16385, 1, 1, 1, 1, std::vector<int64_t>(1), 1000000, 0, 0xFF000000u);
    inFrame(*w, [&] {
        EXPECT_EQ(wide->textureFor(w.get()), nullptr);
        EXPECT_NE(wideProgressive->textureForProgressive(w.get()), nullptr);
    });
}

TEST_F(ThumbnailAtlasTextures, TexturesOfAClosedWindowAreFreedAtOnce) {
    auto w = shownWindow();
    const int base = ThumbnailAtlas::liveTextureCount();
    auto atlas = immutableAtlas();
    inFrame(*w, [&] { ASSERT_NE(atlas->textureFor(w.get()), nullptr); });
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base + 1);
    w.reset();
    atlas.reset();
    EXPECT_EQ(ThumbnailAtlas::liveTextureCount(), base);
}

} // namespace
} // namespace jx
