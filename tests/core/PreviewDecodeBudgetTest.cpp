// The overlay decode budget: seats on the secondary cache, growth and shrink.

#include <gtest/gtest.h>

#include "core/PreviewFrameProviderImpl.h"
#include "fakes/FakeMediaSourceCache.h"
#include "support/LogCapture.h"

namespace jx {
namespace {

using Impl = PreviewFrameProvider::Impl;

struct Budget {
    test::FakeMediaSourceCache primary, secondary;
    std::atomic<int64_t> clock{50000000};
    std::unique_ptr<PreviewFrameProvider> provider;
    std::deque<SlotState> slots; // overlay slots asking for seats (index = slot number)

    Budget(bool withSecondary, int32_t minimum, int32_t maximum, int32_t fps = 30)
    {
        provider = std::make_unique<PreviewFrameProvider>(&primary, withSecondary ? &secondary : nullptr, minimum,
                                                          maximum, fps);
        impl().nowMs = [this] { return clock.load(); };
        slots.resize(8);
    }
    ~Budget() { provider->shutdown(); }
    Impl &impl() { return provider->implForTesting(); }
    IMediaSourceCache *pick(size_t slot, bool *refusedOut = nullptr)
    {
        bool refused = false;
        IMediaSourceCache *c = impl().pickCacheForSlot(slots[slot], slot, refused);
        if (refusedOut)
            *refusedOut = refused;
        return c;
    }
    bool wantMore()
    {
        std::lock_guard lock(impl().budgetMutex);
        return impl().lastRefusalMs != 0 && clock - impl().lastRefusalMs < 750;
    }
};

TEST(PreviewDecodeBudget, WithoutSecondaryEveryoneUsesThePrimaryCache)
{
    test::LogCapture log;
    Budget b(false, 2, 4);
    EXPECT_TRUE(log.contains("[HW-ROUTE] pip secondary lane budget min=0 max=0 (dynamic=off, fps=30)"));
    for (size_t s = 1; s < 4; ++s)
        EXPECT_EQ(b.pick(s), &b.primary);
    b.impl().feedSecondaryDecodeSample(5, true);
    EXPECT_EQ(b.impl().budgetForTesting(), 0);
}

TEST(PreviewDecodeBudget, GrowsOnSpareTimeWithDemandAndFastShrinksOnASlowSample)
{
    test::LogCapture log;
    Budget b(true, 2, 4);
    EXPECT_TRUE(log.contains("budget min=2 max=4 (dynamic=on, fps=30)"));
    EXPECT_EQ(b.pick(1), &b.secondary);
    EXPECT_EQ(b.pick(2), &b.secondary);
    bool refused = false;
    EXPECT_EQ(b.pick(3, &refused), &b.primary);
    EXPECT_TRUE(refused);
    EXPECT_EQ(b.pick(1), &b.secondary); // a seat is kept

    // Three quick samples (under 0.7 x 33.3 / 2 seats) with a recent refusal: one more seat.
    for (int i = 0; i < 3; ++i)
        b.impl().feedSecondaryDecodeSample(10, b.wantMore());
    EXPECT_EQ(b.impl().budgetForTesting(), 3);
    EXPECT_TRUE(log.contains("[HW-ROUTE] pip dynamic budget 2->3"));
    EXPECT_EQ(b.pick(3), &b.secondary);

    // The second sample after that change is slow: straight back to 2, highest seat evicted.
    b.impl().feedSecondaryDecodeSample(10, false);
    b.impl().feedSecondaryDecodeSample(34, false);
    EXPECT_EQ(b.impl().budgetForTesting(), 2);
    EXPECT_TRUE(log.contains("[HW-ROUTE] pip fast-shrink in probe window (sampleMs=34.0 >= frameIntervalMs=33.3), "
                             "budget 3->2"));
    EXPECT_EQ(b.impl().seatCountForTesting(), 2u);
    EXPECT_EQ(b.pick(3, &refused), &b.primary);
    EXPECT_TRUE(refused);
}

TEST(PreviewDecodeBudget, NoGrowthWithoutDemandOrInsideTheSpacing)
{
    Budget b(true, 2, 4);
    b.pick(1);
    for (int i = 0; i < 10; ++i)
        b.impl().feedSecondaryDecodeSample(1, false); // fast, but nobody was refused
    EXPECT_EQ(b.impl().budgetForTesting(), 2);
    // Slow decodes shrink, then no second step within 750 ms.
    for (int i = 0; i < 10; ++i)
        b.impl().feedSecondaryDecodeSample(80, false);
    EXPECT_EQ(b.impl().budgetForTesting(), 2); // already at the minimum
}

TEST(PreviewDecodeBudget, FixedBoundsNeverMove)
{
    Budget b(true, 1, 1);
    EXPECT_EQ(b.pick(1), &b.secondary);
    bool refused = false;
    EXPECT_EQ(b.pick(2, &refused), &b.primary);
    for (double ms : {1.0, 1.0, 1.0, 100.0, 100.0, 100.0, 100.0}) {
        b.clock += 1000;
        b.impl().feedSecondaryDecodeSample(ms, true);
    }
    EXPECT_EQ(b.impl().budgetForTesting(), 1);
}

TEST(PreviewDecodeBudget, ZeroMinimumOpensTheFirstSeatOnDemandAndRetiredSeatsFreeAtOnce)
{
    test::LogCapture log;
    Budget b(true, 0, 1);
    EXPECT_EQ(b.impl().budgetForTesting(), 0);
    EXPECT_EQ(b.pick(1), &b.secondary);
    EXPECT_TRUE(log.contains("[HW-ROUTE] pip dynamic budget 0->1 (ewmaMs=0.0, frameIntervalMs=33.3, seats=0)"));
    bool refused = false;
    EXPECT_EQ(b.pick(2, &refused), &b.primary);
    EXPECT_TRUE(refused);
    b.impl().releaseSeat(1);
    EXPECT_EQ(b.pick(2), &b.secondary);
}

TEST(PreviewDecodeBudget, FrameIntervalFollowsTheFrameRate)
{
    Budget b(true, 0, 0);
    struct Case {
        int32_t fps;
        double ms;
    };
    for (const Case c : {Case{0, 33.3}, Case{-5, 33.3}, Case{481, 33.3}, Case{60, 1000.0 / 60}, Case{480, 1000.0 / 480}}) {
        b.provider->setFrameRate(c.fps);
        std::lock_guard lock(b.impl().budgetMutex);
        EXPECT_DOUBLE_EQ(b.impl().frameIntervalMs, c.ms) << c.fps;
    }
}

} // namespace
} // namespace jx
