// The plate pool's GL side: eager and lazy allocation, the edge cap, and
// handing plates out with and without a content key.

#include <gtest/gtest.h>

#include "render/ClipPlate.h"
#include "render/gl/GlTestContext.h"

namespace {

class PlatePoolGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context"; }
    jx::test::GlTestContext gl;
};

TEST_F(PlatePoolGl, EagerSizingCapsEvenAndKeepsOddBelowTheCap) {
    const struct { int w, h, pw, ph; } cases[] = {{64, 32, 64, 32}, {33, 17, 33, 17}, {5000, 3, 4096, 2}};
    for (const auto &c : cases) {
        jx::PlatePool pool;
        ASSERT_EQ(pool.init(c.w, c.h), 0) << c.w;
        EXPECT_EQ(pool.plateWidth(), c.pw) << c.w;
        EXPECT_EQ(pool.plateHeight(), c.ph) << c.w;
        for (int i = 0; i < jx::PlatePool::kSlotCount; ++i) {
            EXPECT_TRUE(pool.slot(i).allocated);
            EXPECT_EQ(pool.slot(i).width, c.pw);
        }
    }
    EXPECT_EQ(jx::PlatePool().init(0, 5), -1);
    jx::ClipPlate plate;
    EXPECT_EQ(jx::allocPlateGL(plate, 4097, 16), -2);
    EXPECT_EQ(plate.texture, 0u);
}

TEST_F(PlatePoolGl, AcquireUntilExhaustedAndKeyedReuse) {
    jx::PlatePool pool;
    ASSERT_EQ(pool.initPreview(64, 64, 32, 32), 0);
    EXPECT_FALSE(pool.slot(0).allocated);  // lazy: nothing yet
    jx::ClipPlate *plate = nullptr;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(pool.acquire(&plate), i);
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->width, 32);
        plate->contentKey = 100 + uint64_t(i);
    }
    EXPECT_FALSE(pool.takeLazyAllocFailure());
    EXPECT_EQ(pool.acquire(&plate), -1);
    EXPECT_EQ(plate, nullptr);

    pool.release(3);
    pool.release(5);
    pool.release(8);   // ignored
    pool.release(-1);  // ignored
    EXPECT_EQ(pool.acquire(&plate, 105), 5);  // the plate still holding that picture
    EXPECT_EQ(plate->contentKey, 105u);
    pool.release(5);
    pool.acquire(nullptr);  // takes slot 3 and clears its key
    EXPECT_EQ(pool.slot(3).contentKey, 0u);
    // The key's plate is free but another key is asked for: slot 5 handed out with its key cleared.
    EXPECT_EQ(pool.acquire(&plate, 999), 5);
    EXPECT_EQ(plate->contentKey, 0u);

    pool.releaseAll();
    EXPECT_EQ(pool.slot(0).texture, 0u);
    EXPECT_EQ(pool.acquire(&plate), -1);
}

} // namespace
