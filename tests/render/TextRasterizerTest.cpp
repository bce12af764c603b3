#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "render/FrameBuilder.h"
#include "render/TextRasterizer.h"

namespace jx {
namespace {

CompositionLayer caption(double pointSize)
{
    CompositionLayer t;
    t.kind = kLayerKindText;
    t.text = "Hg";
    t.fontPointSize = pointSize;
    t.endUs = 1000000;
    return t;
}

// Point sizes are authored for a 375-unit wide reference: a 36-point caption
// on a 1080-wide canvas has a 104 px font, wherever it is drawn.
TEST(TextRasterizer, FontSizeScalesFromTheReferenceWidth)
{
    struct Case {
        double pt;
        int width;
        int px;
    };
    for (const Case &c : {Case{36, 1080, 104}, Case{36, 1920, 184}, Case{18, 1080, 52}, Case{36, 375, 36},
                          Case{1e9, 1920, 1000}, Case{0.01, 1080, 1}})
        EXPECT_EQ(scaledFontPointSize(c.pt, c.width), c.px) << c.pt << "@" << c.width;
    TextRasterizer text;
    for (const Case &c : {Case{36, 1080, 104}, Case{18, 1920, 92}}) {
        const TextRaster r = text.rasterize(caption(c.pt), c.width);
        ASSERT_TRUE(r.image && r.image->isValid());
        // One line: the font's line height, a little above its pixel size.
        EXPECT_GE(r.image->height, c.px) << c.pt;
        EXPECT_LT(r.image->height, c.px * 3 / 2) << c.pt;
    }
}

TEST(TextRasterizer, KeyFollowsEveryStyleInputAndTheCacheStaysBounded)
{
    TextRasterizer text;
    CompositionLayer t = caption(24);
    const TextRaster first = text.rasterize(t, 1080);
    ASSERT_TRUE(first.image);
    EXPECT_EQ(text.rasterize(t, 1080).image, first.image);
    const std::function<void(CompositionLayer &)> changes[] = {
        [](CompositionLayer &l) { l.text = "Hh"; },
        [](CompositionLayer &l) { l.shadowEnabled = true; },
        [](CompositionLayer &l) { l.shadowOffsetX = 3; },
        [](CompositionLayer &l) { l.backgroundRadius = 4; },
        [](CompositionLayer &l) { l.letterSpacing = 2; },
        [](CompositionLayer &l) { l.textCase = 1; },
        [](CompositionLayer &l) { l.lineHeight = 20; },
        [](CompositionLayer &l) { l.widthBehavior = 1; },
    };
    for (const auto &change : changes) {
        CompositionLayer changed = t;
        change(changed);
        EXPECT_NE(TextRasterizer::cacheKeyFor(changed, 1080), first.key);
    }
    EXPECT_NE(TextRasterizer::cacheKeyFor(t, 1920), first.key);
    for (int i = 0; i < 100; ++i) {
        t.text = "line " + std::to_string(i);
        text.rasterize(t, 1080);
    }
    EXPECT_EQ(text.size(), TextRasterizer::kCapacity);
    t.text.clear();
    EXPECT_EQ(text.rasterize(t, 1080).image, nullptr);
}

// The frame builder (export, cover) places the very raster the preview draws.
TEST(TextRasterizer, FrameBuilderDrawsTheSharedRaster)
{
    for (const auto &[w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}}) {
        for (double pt : {18.0, 36.0}) {
            FrameDescription d;
            d.width = w;
            d.height = h;
            d.layers = {caption(pt)};
            FrameBuilder builder(d, nullptr);
            LayerStack stack;
            builder.buildAt(0, &stack);
            ASSERT_EQ(stack.texts.size(), 1u);
            TextRasterizer text;
            const TextRaster r = text.rasterize(d.layers[0], w);
            EXPECT_EQ(stack.texts[0].imgW, r.image->width) << w << " " << pt;
            EXPECT_EQ(stack.texts[0].imgH, r.image->height) << w << " " << pt;
            EXPECT_EQ(0, std::memcmp(stack.texts[0].pixels, r.image->bytes.data(), r.image->bytes.size()));
        }
    }
}

} // namespace
} // namespace jx

namespace jx {
namespace {

TEST(TextRasterizer, StyleBoxAndLayerSizeRules)
{
    SubtitleTextStyle s;
    s.fontPointSize = 36;
    s.widthBehavior = 1;
    s.widthNorm = 0.5;
    s.backgroundEnabled = true;
    const TextRasterStyle r = textRasterStyleForSubtitle(s, 1080);
    EXPECT_EQ(r.fontPointSize, 104);
    EXPECT_EQ(r.wrapWidth, 540);
    EXPECT_DOUBLE_EQ(r.paddingX, 0.6 * 104);
    EXPECT_EQ(r.offsetX, 0.0);
    EXPECT_EQ(textRasterStyleForSubtitleScaled(s, 1080, 0.5).wrapWidth, 1080);
    EXPECT_EQ(textRasterStyleForSubtitleScaled(s, 1080, 0.0).wrapWidth, 54000);
    s.widthBehavior = 0;
    EXPECT_EQ(textRasterStyleForSubtitle(s, 1080).wrapWidth, 0);

    // (pt x 0.22 x f, pt x 0.28 x f), f = min(1, 36 / pt)
    EXPECT_EQ(minimumTextBoxPx(36), std::make_pair(8, 10));
    EXPECT_EQ(minimumTextBoxPx(18), std::make_pair(4, 5));
    EXPECT_EQ(minimumTextBoxPx(72), std::make_pair(8, 10));

    TextRasterizer text(2);
    EXPECT_EQ(text.capacity(), 2u);
    SubtitleTextStyle plain;
    plain.fontPointSize = 36;
    const TextRasterStyle style = textRasterStyleForSubtitle(plain, 1080);
    const auto raster = text.rasterize("Hg", style);
    ASSERT_TRUE(raster);
    ASSERT_GE(raster->top, 0);
    EXPECT_LE(raster->bottom, raster->image.height - 1);
    EXPECT_GT(raster->right, raster->left);
    TextLayerSize size;
    ASSERT_TRUE(textLayerSizePx(text, "Hg", style, 36, &size, false));
    EXPECT_EQ(size.width, raster->right - raster->left + 1 + 2 * 8);
    EXPECT_EQ(size.height, raster->bottom - raster->top + 1 + 2 * 10);
    EXPECT_DOUBLE_EQ(size.offsetY, (raster->top + raster->bottom + 1) / 2.0 - raster->image.height / 2.0);
    ASSERT_TRUE(textLayerSizePx(text, "Hg", style, 36, &size, true));
    EXPECT_EQ(size.offsetX, 0.0);
    EXPECT_EQ(size.offsetY, 0.0);
    EXPECT_FALSE(textLayerSizePx(text, "", style, 36, &size, false));
    // A wrap box the text does not fill keeps the raster's width.
    TextRasterStyle boxed = style;
    boxed.wrapWidth = 900;
    ASSERT_TRUE(textLayerSizePx(text, "Hg", boxed, 36, &size, false));
    EXPECT_EQ(size.width, text.rasterize("Hg", boxed)->image.width);
    EXPECT_EQ(size.offsetX, 0.0);
    for (int i = 0; i < 5; ++i) text.rasterize("t" + std::to_string(i), style);
    EXPECT_EQ(text.size(), 2u);
}

// Alpha summed over a column band of the raster.
double inkIn(const RgbaPremulImage &image, int x0, int x1)
{
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            sum += image.bytes[(size_t(y) * image.width + x) * 4 + 3];
    return sum;
}

// A word-by-word caption: the units the layer carries decide which words show,
// and every change of a unit is a new raster.
TEST(TextRasterizer, WordAnimationIsDrawnFromTheLayersUnits)
{
    CompositionLayer t = caption(36);
    t.text = "WWW MMM";
    CaptionAnimUnit first{0, 3}, second{4, 7};
    TextRasterizer text;
    struct Case {
        double a, b;
    };
    std::vector<std::pair<double, double>> inks;
    std::vector<uint64_t> keys;
    for (const Case &c : {Case{1, 0}, Case{1, 0.5}, Case{1, 1}}) {
        first.opacity = c.a;
        second.opacity = c.b;
        t.captionAnimUnits = {first, second};
        const TextRaster r = text.rasterize(t, 1080);
        ASSERT_TRUE(r.image);
        const int mid = r.image->width / 2;
        inks.emplace_back(inkIn(*r.image, 0, mid), inkIn(*r.image, mid, r.image->width));
        keys.push_back(r.key);
        EXPECT_EQ(r.key, TextRasterizer::cacheKeyFor(t, 1080));
    }
    EXPECT_EQ(inks[0].second, 0.0); // the second word not yet shown
    EXPECT_GT(inks[1].second, 0.0);
    EXPECT_NEAR(inks[1].second, inks[2].second * 0.5, inks[2].second * 0.05);
    EXPECT_NEAR(inks[0].first, inks[2].first, inks[2].first * 0.01);
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
    // A highlighted word takes its colour. The line sweep moves and masks the
    // placed layer, not the raster: it keeps the raster (and its key).
    second.opacity = 1;
    second.highlighted = true;
    second.highlightColor = 0xFF00FF00u;
    t.captionAnimUnits = {first, second};
    const TextRaster lit = text.rasterize(t, 1080);
    bool green = false;
    for (size_t i = 0; i + 3 < lit.image->bytes.size() && !green; i += 4)
        green = lit.image->bytes[i + 1] > 200 && lit.image->bytes[i] < 50;
    EXPECT_TRUE(green);
    CompositionLayer swept = t;
    swept.captionAnimState = {true, 9, 100, 1000, 0};
    EXPECT_EQ(TextRasterizer::cacheKeyFor(swept, 1080), lit.key);
    // The raster keeps its size while the words play, so it does not move.
    EXPECT_EQ(text.rasterize(t, 1080).image->width, text.rasterize(swept, 1080).image->width);
}

} // namespace
} // namespace jx
