// The primitive without a GL context: construction, the setters, shutdown and
// destruction make no GL call (any would abort without a current context).

#include <gtest/gtest.h>

#include "render/GpuRasterPrimitive.h"

namespace {

TEST(PrimitiveWithoutContext, LivesAndDiesWithoutGl) {
    jx::GpuRasterPrimitive gpu;
    EXPECT_FALSE(gpu.isInitialized());
    EXPECT_EQ(gpu.loadedProgramCount(), 0);
    const float adjust[12]{};
    const float hsl[24]{};
    jx::VideoFrameYuv420 matte;
    gpu.setOpacity(0.5f);
    gpu.setSourceRect(-0.1f, 0.2f, 1.3f, 0.9f);
    gpu.setCropAngle(0.3f);
    gpu.setChromaKey(0, 1, 0, 0.5f, 0.1f);
    gpu.setFilter(7, 0.8f, adjust, hsl);
    gpu.setCutoutMatte(&matte, 0.1f, 0.2f);
    gpu.setCutoutStroke(1, 30, 0, 1, 1, 1, 1);
    gpu.setAlphaFrame(nullptr);
    EXPECT_EQ(gpu.shapeTextureFor(""), 0u);
    EXPECT_EQ(gpu.resolveOverlayImageTexture(""), 0u);
    gpu.shutdown();
    gpu.shutdown();
}

} // namespace
