// Slice and content UV: item points map back to the stored point they came
// from, through mirroring, flipping and rotation with or without a content size.

#include <gtest/gtest.h>

#include "ui/editor/preview/SliceUvMapping.h"

namespace jx::test {
namespace {

TEST(SliceUvMapping, ContentUvRoundTripsThroughEveryPlacement) {
    // Canvas rect 400 x 300 shown at half size in the item.
    const QRectF item(100, 50, 200, 150);
    struct Case {
        const char *name;
        SlicePlacement p;
    };
    const QRectF canvas(0, 0, 400, 300);
    const Case cases[] = {
        {"plain", {canvas}},
        {"mirrored", {canvas, true, false}},
        {"flipped", {canvas, false, true}},
        {"both", {canvas, true, true}},
        {"turned 30 with content size", {canvas, false, false, 30.0, 320.0, 180.0}},
        {"turned 30 mirrored with content size", {canvas, true, false, 30.0, 320.0, 180.0}},
        {"turned 90 without content size", {canvas, false, false, 90.0}},
        {"turned -45 flipped without content size", {canvas, false, true, -45.0}},
    };
    const QPointF points[] = {{0.5, 0.5}, {0.2, 0.5}, {0.3, 0.7}, {0.45, 0.4}, {0.6, 0.35}};
    for (const Case &c : cases) {
        for (const QPointF &uv : points) {
            const QPointF back = itemPxToContentUv(c.p, item, contentUvToItemPx(c.p, item, uv));
            EXPECT_NEAR(back.x(), uv.x(), 1e-9) << c.name;
            EXPECT_NEAR(back.y(), uv.y(), 1e-9) << c.name;
        }
    }
}

TEST(SliceUvMapping, MirroredPointAndClamping) {
    const QRectF item(100, 50, 200, 150);
    SlicePlacement mirrored{QRectF(0, 0, 400, 300), true};
    // A mirrored clip's content point 0.2 lies at 80 % of the rectangle's width.
    EXPECT_EQ(contentUvToItemPx(mirrored, item, QPointF(0.2, 0.5)), QPointF(260, 125));
    EXPECT_EQ(sliceUvToItemPx(item, QPointF(0.25, 1.0)), QPointF(150, 200));
    EXPECT_EQ(itemPxToSliceUv(item, QPointF(150, 200)), QPointF(0.25, 1.0));
    EXPECT_EQ(itemPxToSliceUv(item, QPointF(20, 400)), QPointF(0.0, 1.0));
    EXPECT_EQ(itemPxToContentUv(mirrored, item, QPointF(500, 0)), QPointF(0.0, 0.0));
}

} // namespace
} // namespace jx::test
