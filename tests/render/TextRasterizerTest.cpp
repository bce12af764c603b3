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
