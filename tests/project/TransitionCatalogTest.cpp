#include "project/TransitionCatalog.h"

#include <gtest/gtest.h>

namespace jx {
namespace {

TEST(TransitionCatalog, FamilyOfWireType) {
    const std::pair<int, int> cases[] = {
        {42, 13}, {1000, 0}, {0, 0}, {11, 0}, {104, 0}, {1, 1}, {10, 10}, {21, 11},
        {31, 12}, {50, 14}, {61, 15}, {70, 16}, {80, 17}, {91, 18}, {100, 19}, {113, 20}, {-5, 0},
    };
    for (const auto &[type, family] : cases)
        EXPECT_EQ(transitionFamilyOf(type), family) << "type " << type;
}

TEST(TransitionCatalog, VariantsCycleInTableOrder) {
    EXPECT_EQ(transitionFamilyVariants(13), (std::vector<int>{43, 41, 42, 40}));
    EXPECT_EQ(transitionFamilyVariants(21), (std::vector<int>{1000}));
    EXPECT_EQ(transitionFamilyVariants(-1), (std::vector<int>{1000}));
    EXPECT_EQ(transitionFamilyDefaultType(16), 73);
    EXPECT_EQ(transitionFamilyDefaultType(0), 1000);
    EXPECT_EQ(transitionFamilyVariantCount(0), 1);
    EXPECT_EQ(transitionFamilyVariantCount(11), 2);
    EXPECT_EQ(transitionFamilyVariantCount(20), 4);

    EXPECT_EQ(transitionVariantIndex(40), 3);
    EXPECT_EQ(transitionVariantIndex(1000), 0);
    EXPECT_EQ(transitionVariantIndex(999), 0);
    EXPECT_EQ(transitionVariantIndex(21), 1);

    EXPECT_EQ(transitionTypeForFamilyVariant(16, 5), 71);
    EXPECT_EQ(transitionTypeForFamilyVariant(16, -1), 73);
    EXPECT_EQ(transitionTypeForFamilyVariant(16, 3), 70);
    EXPECT_EQ(transitionTypeForFamilyVariant(99, 2), 1000);
    // Every variant maps back to its own family and position.
    for (int f = 0; f < TransitionFamily::kCount; ++f)
        for (int i = 0; i < transitionFamilyVariantCount(f); ++i) {
            const int type = transitionTypeForFamilyVariant(f, i);
            EXPECT_EQ(transitionFamilyOf(type), f);
            EXPECT_EQ(transitionVariantIndex(type), i);
        }
}

TEST(TransitionCatalog, DefaultIntervals) {
    EXPECT_EQ(transitionFamilyDefaultIntervalUs(0), 0);
    EXPECT_EQ(transitionFamilyDefaultIntervalUs(1), 800'000);
    EXPECT_EQ(transitionFamilyDefaultIntervalUs(8), 400'000);
    EXPECT_EQ(transitionFamilyDefaultIntervalUs(15), 600'000);
    EXPECT_EQ(transitionFamilyDefaultIntervalUs(21), 600'000);
    EXPECT_EQ(transitionFamilyDefaultIntervalUs(-3), 600'000);
}

TEST(TransitionCatalog, EdgeAllowed) {
    for (int type : {1000, 1, 2, 9, 10, 999, 0})
        EXPECT_TRUE(isEdgeTransitionAllowed(type)) << type;
    for (int type : {3, 5, 8, 20, 43, 113})
        EXPECT_FALSE(isEdgeTransitionAllowed(type)) << type;
}

TEST(TransitionCatalog, JunctionCaps) {
    struct Case {
        int type;
        int64_t before, after, raw, floored;
    };
    const Case cases[] = {
        {3, 3'000'000, 1'000'000, 500'000, 500'000},
        {1, 3'000'000, 1'000'000, 1'000'000, 1'000'000},
        {1, 150'000, 3'000'000, 150'000, 200'000},
        {3, 0, 12'000'000, 5'000'000, 5'000'000},
        {20, 7'000'000, 9'000'000, 5'000'000, 5'000'000},
        {113, 11'000'000, 1'000'001, 500'000, 500'000}, // halved with truncation
        {3, 1, 4'000'000, 2'000'000, 2'000'000},        // 1 halves to 0: no limit
        {999, -5, 300'000, 300'000, 300'000},           // unknown type: family 0, not halved
    };
    for (const auto &c : cases) {
        EXPECT_EQ(transitionIntervalRawCapUs(c.type, c.before, c.after), c.raw) << c.type << " " << c.before;
        EXPECT_EQ(transitionIntervalCapUs(c.type, c.before, c.after), c.floored) << c.type << " " << c.before;
    }
}

TEST(TransitionCatalog, EdgeNormalisation) {
    struct Case {
        int type;
        int64_t interval;
        int expectType;
        int64_t expectInterval;
    };
    const Case cases[] = {
        {9, 1'240'000, 9, 1'200'000}, {9, 1'250'000, 9, 1'300'000}, {1, 90'000, 1, 200'000},
        {2, 9'000'000, 2, 2'500'000}, {3, 500'000, 1000, 0},        {1000, 700'000, 1000, 0},
        {10, -4, 10, 200'000},        {999, 800'000, 1000, 0},      {2, 2'460'000, 2, 2'500'000},
    };
    for (const auto &c : cases) {
        const auto [type, interval] = normalizeEdgeTransitionIntervalUs(c.type, c.interval);
        EXPECT_EQ(type, c.expectType) << c.type << " " << c.interval;
        EXPECT_EQ(interval, c.expectInterval) << c.type << " " << c.interval;
    }
}

} // namespace
} // namespace jx
