#include <gtest/gtest.h>

#include "render/TitleTemplateCompositor.h"
#include "render/TitleTemplateRegistry.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace jx::tpl {
namespace {

// A payload folder with two titles whose layout places the second first.
class TitleTemplateCompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(builtin_ / "abc123");
        test::writeFile(builtin_ / "abc123" / "meta.json",
                        R"({"titles":[{"id":"sub","text":"small print","fontPointSize":18},
                                      {"id":"head","text":"HEADLINE","fontPointSize":36}],
                            "layout":{"children":[{"titleId":"head"},{"titleId":"sub"}]}})");
        setBuiltinTitleTemplateDir(builtin_.path());
        setProjectTitleTemplateDir({});
    }
    void TearDown() override { setBuiltinTitleTemplateDir({}); }

    // Whether the rect of the image holds any ink.
    static bool inkIn(const RgbaPremulImage &img, const TitleFieldRect &r) {
        for (int y = int(r.y); y < int(r.y + r.h) && y < img.height; ++y)
            for (int x = int(r.x); x < int(r.x + r.w) && x < img.width; ++x)
                if (img.bytes[(size_t(y) * img.width + x) * 4 + 3] > 0) return true;
        return false;
    }

    test::TempDir builtin_;
    TitleTemplateCompositor compositor_{4};
};

TEST_F(TitleTemplateCompositorTest, ComposesEveryFieldWithInkInItsRectInSelectOrder) {
    const auto image = compositor_.compose("abc123", 1080, 1920, 0, {}, {}, "");
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->image.isValid());
    EXPECT_EQ(image->contentWidth, image->image.width);
    EXPECT_EQ(image->contentHeight, image->image.height);
    EXPECT_LE(image->image.width, 1080);

    const auto rects = compositor_.titleFieldRects("abc123", "", 1080, 1920, {});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].titleIndex, 1); // the layout reaches "head" first
    EXPECT_EQ(rects[1].titleIndex, 0);
    EXPECT_LE(rects[0].y + rects[0].h, rects[1].y); // stacked, no overlap
    EXPECT_GT(rects[0].h, rects[1].h);              // the larger font gives the taller box
    for (const auto &r : rects) {
        EXPECT_GE(r.x, 0.0);
        EXPECT_LE(r.x + r.w, image->image.width + 0.5);
        EXPECT_LE(r.y + r.h, image->image.height + 0.5);
        EXPECT_TRUE(inkIn(image->image, r)) << "title " << r.titleIndex;
    }
}

TEST_F(TitleTemplateCompositorTest, FieldTextsAndTemplateJsonChangeTheDrawing) {
    const auto plain = compositor_.compose("abc123", 1080, 1920, 0, {}, {}, "");
    const auto longer = compositor_.compose("abc123", 1080, 1920, 0, {}, {"a much longer small print line"}, "");
    ASSERT_TRUE(plain && longer);
    EXPECT_GT(longer->image.width, plain->image.width);

    // The item's JSON colours the headline red.
    const auto red = compositor_.compose("abc123", 1080, 1920, 0, {}, {},
                                         R"({"titles":[{},{"textColorHex":"FF0000","fontPointSize":36}]})");
    ASSERT_TRUE(red);
    const auto rects = compositor_.titleFieldRects("abc123", R"({"titles":[{},{"textColorHex":"FF0000","fontPointSize":36}]})",
                                                   1080, 1920, {});
    ASSERT_FALSE(rects.empty());
    bool redInk = false;
    const auto &img = red->image;
    for (int y = int(rects[0].y); y < int(rects[0].y + rects[0].h) && !redInk; ++y)
        for (int x = 0; x < img.width && !redInk; ++x) {
            const uint8_t *px = &img.bytes[(size_t(y) * img.width + x) * 4];
            redInk = px[3] == 255 && px[0] > 200 && px[1] < 40 && px[2] < 40;
        }
    EXPECT_TRUE(redInk);
}

TEST_F(TitleTemplateCompositorTest, RefusesWhatCannotBeComposed) {
    test::LogCapture log;
    EXPECT_FALSE(compositor_.compose("abc123", 0, 1920, 0, {}, {}, ""));
    EXPECT_TRUE(log.contains("TitleTemplateCompositor: invalid canvasW=0", spdlog::level::err));
    EXPECT_TRUE(compositor_.titleFieldRects("abc123", "", -5, 1920, {}).empty());

    EXPECT_FALSE(compositor_.compose("missing", 1080, 1920, 0, {}, {}, ""));
    EXPECT_FALSE(compositor_.compose("../abc123", 1080, 1920, 0, {}, {}, ""));

    std::filesystem::create_directories(builtin_ / "empty1");
    test::writeFile(builtin_ / "empty1" / "meta.json", R"({"titles":[{"text":""}]})");
    EXPECT_FALSE(compositor_.compose("empty1", 1080, 1920, 0, {}, {}, ""));
    std::filesystem::create_directories(builtin_ / "broken");
    test::writeFile(builtin_ / "broken" / "meta.json", "{ not json");
    EXPECT_FALSE(compositor_.compose("broken", 1080, 1920, 0, {}, {}, ""));
    EXPECT_TRUE(compositor_.titleFieldRects("broken", "", 1080, 1920, {}).empty());
}

TEST_F(TitleTemplateCompositorTest, CacheAnswersLikeAFreshInstance) {
    for (int w : {1080, 720, 540, 360, 1080}) (void)compositor_.compose("abc123", w, 1920, 0, {}, {}, "");
    TitleTemplateCompositor fresh(4);
    const auto a = compositor_.compose("abc123", 1080, 1920, 0, {}, {"x"}, "");
    const auto b = fresh.compose("abc123", 1080, 1920, 0, {}, {"x"}, "");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->image.width, b->image.width);
    EXPECT_EQ(a->image.height, b->image.height);
    EXPECT_EQ(a->image.bytes, b->image.bytes);
}

} // namespace
} // namespace jx::tpl
