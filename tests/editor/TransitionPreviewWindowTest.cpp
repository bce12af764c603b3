// The looped preview window around a transition.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/TransitionPreviewWindow.h"

namespace jx {
namespace {

TEST(TransitionPreviewWindow, TableOfCases) {
    // A 10 s main track of two clips with the cut at 5 s.
    const std::vector<TransitionPreviewClip> track{{"first", 0}, {"second", 5'000'000}};
    const std::vector<TransitionPreviewClip> lateStart{{"only", 2'000'000}};
    const std::vector<TransitionPreviewClip> tiny{{"t", 0}};
    struct Case {
        const char *name;
        const std::vector<TransitionPreviewClip> *clips;
        std::int64_t endUs;
        std::int32_t kind;
        std::string uuid;
        std::int64_t durationUs;
        std::int64_t marginUs;
        TransitionPreviewWindow expected;
    };
    const std::vector<TransitionPreviewClip> none;
    const Case cases[] = {
        {"cut at 5 s", &track, 10'000'000, 0, "second", 1'000'000, 400'000, {true, 4'100'000, 5'900'000, 5'000'000}},
        {"odd duration rounds half down", &track, 10'000'000, 0, "second", 1'000'001, 0, {true, 4'500'000, 5'500'000, 5'000'000}},
        {"head, start clamped", &track, 10'000'000, 1, "", 800'000, 400'000, {true, 0, 1'200'000, 0}},
        {"head of a track starting late", &lateStart, 10'000'000, 1, "", 800'000, 400'000, {true, 1'600'000, 3'200'000, 2'000'000}},
        {"tail, end clamped to last microsecond", &track, 10'000'000, 2, "", 1'000'000, 400'000, {true, 8'600'000, 9'999'999, 10'000'000}},
        {"negative duration counts as 0", &track, 10'000'000, 0, "second", -5, 400'000, {true, 4'600'000, 5'400'000, 5'000'000}},
        {"margin only", &track, 10'000'000, 2, "", 0, 400'000, {true, 9'600'000, 9'999'999, 10'000'000}},
        {"track ends at 1 us, cut", &tiny, 1, 0, "t", 1'000'000, 400'000, {}},
        {"track ends at 1 us, head", &tiny, 1, 1, "", 1'000'000, 400'000, {}},
        {"track ends at 1 us, tail", &tiny, 1, 2, "", 1'000'000, 400'000, {}},
        {"uuid not on the main track", &track, 10'000'000, 0, "overlay-clip", 1'000'000, 400'000, {}},
        {"empty uuid", &track, 10'000'000, 0, "", 1'000'000, 400'000, {}},
        {"duration and margin 0", &track, 10'000'000, 0, "second", 0, 0, {}},
        {"empty timeline", &none, 0, 2, "", 1'000'000, 400'000, {}},
        {"head without clips", &none, 10'000'000, 1, "", 1'000'000, 400'000, {}},
        {"unknown kind", &track, 10'000'000, 3, "second", 1'000'000, 400'000, {}},
        {"huge margin stays on the timeline", &track, 10'000'000, 0, "second", 0, INT64_MAX, {true, 0, 9'999'999, 5'000'000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TransitionPreviewWindow w =
            computeTransitionPreviewWindow(*c.clips, c.endUs, c.kind, c.uuid, c.durationUs, c.marginUs);
        EXPECT_EQ(w.valid, c.expected.valid);
        EXPECT_EQ(w.start, c.expected.start);
        EXPECT_EQ(w.end, c.expected.end);
        EXPECT_EQ(w.anchor, c.expected.anchor);
    }
}

} // namespace
} // namespace jx
