// Selection rules of the composition frame query, on a minimal layer type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/detail/CompositionQuery.h"

namespace jx::detail {
namespace {

struct Layer {
    int kind = 0;
    int64_t startUs = 0;
    int64_t endUs = 0;
    int zOrder = 0;
    std::string id;
    bool base = false;
};

struct Window {
    int64_t startUs = 0;
    int64_t endUs = 0;
    int kind = 0;
};

std::vector<std::string> idsAt(const std::vector<Layer> &layers, const CompositionLayerQueryIndex *index, int64_t t) {
    std::vector<std::string> ids;
    for (size_t p : activeLayerPositions(layers, index, t))
        ids.push_back(layers[p].id);
    return ids;
}

TEST(CompositionQuery, IndexedSelectionMatchesLinearScan) {
    // Sorted by start; a long caption outlasts several short ones after it.
    const std::vector<Layer> layers = {
        {0, 0, 10'000, 0, "video"},  {3, 0, 9'000, 1, "long"},   {3, 1'000, 2'000, 1, "c1"},
        {3, 2'000, 3'000, 1, "c2"},  {1, 2'500, 6'000, 2, "photo"}, {3, 4'000, 5'000, 1, "c3"},
        {3, 5'000, 5'000, 1, "empty"}, {3, 9'500, 12'000, 1, "late"},
    };
    const CompositionLayerQueryIndex index = buildLayerQueryIndex(layers);
    EXPECT_EQ(index.otherLayers, (std::vector<size_t>{0, 4}));
    EXPECT_EQ(index.textEndPrefixMaxUs.front(), 9'000);
    for (int64_t t : {-1, 0, 999, 1'000, 2'000, 2'500, 4'500, 5'000, 8'999, 9'000, 9'500, 10'000, 12'000})
        EXPECT_EQ(idsAt(layers, &index, t), idsAt(layers, nullptr, t)) << t;
    EXPECT_EQ(idsAt(layers, &index, 7'000), (std::vector<std::string>{"video", "long"}));
    EXPECT_EQ(idsAt(layers, &index, 10'000), (std::vector<std::string>{"late"})); // end is exclusive
}

TEST(CompositionQuery, StackingKeepsListOrderAndPutsCanvasBaseLast) {
    std::vector<Layer> layers = {{0, 0, 1, 1, "a"}, {1, 0, 1, 0, "base", true}, {0, 0, 1, 0, "b"}, {0, 0, 1, 0, "c"}};
    stableSortByStacking(layers, [](const Layer &l) { return l.base; });
    std::vector<std::string> ids;
    for (const Layer &l : layers)
        ids.push_back(l.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "base", "a"}));
}

TEST(CompositionQuery, ActiveAndUpcomingWindows) {
    const std::vector<Window> windows = {{0, 500'000, 1}, {3'000'000, 3'600'000, 0}, {4'000'000, 4'500'000, 2}};
    EXPECT_EQ(activeTransitionWindow(windows, 0), &windows[0]);
    EXPECT_EQ(activeTransitionWindow(windows, 500'000), nullptr);
    EXPECT_DOUBLE_EQ(transitionProgress(3'000'000, 3'600'000, 3'000'000), 0.0);
    EXPECT_DOUBLE_EQ(transitionProgress(3'000'000, 3'600'000, 3'300'000), 0.5);
    EXPECT_DOUBLE_EQ(transitionProgress(5, 5, 5), 0.0);
    // Exactly 1.5 s ahead counts; one microsecond more does not.
    EXPECT_EQ(upcomingCutWindow(windows, 1'500'000), &windows[1]);
    EXPECT_EQ(upcomingCutWindow(windows, 1'499'999), nullptr);
    // Head and tail windows are never upcoming.
    EXPECT_EQ(upcomingCutWindow(windows, 3'100'000), nullptr);
}

} // namespace
} // namespace jx::detail
