// The item that takes the selection after the selected item of a track is deleted.

#include <gtest/gtest.h>

#include "project/ProjectModelFixtures.h"
#include "session/detail/NextSelection.h"

using namespace jx;
using namespace jx::test;
using jx::detail::chooseNextSelectionOnTrack;

namespace {

constexpr int64_t kS = 1'000'000;

TEST(NextSelection, VideoTable) {
    struct Case {
        const char *name;
        std::vector<VideoSlice> items; // the deleted one is "del"
        int64_t playheadUs;
        std::string expected;
    };
    const VideoSlice del = makeSlice("del", 4 * kS, 2 * kS, 1);
    VideoSlice blank = makeSlice("blank", 8 * kS, 1 * kS, 1);
    blank.mediaInfo.type = kMediaTypeBlank;
    const std::vector<Case> cases = {
        {"an item above under the playhead beats the right neighbour",
         {del, makeSlice("up", 3 * kS, 3 * kS, 2), makeSlice("right", 7 * kS, 1 * kS, 1)}, 5 * kS, "up"},
        {"the lower of two lanes above wins",
         {del, makeSlice("l3", 4 * kS, 3 * kS, 3), makeSlice("l2", 4 * kS, 3 * kS, 2)}, 5 * kS, "l2"},
        {"below under the playhead when nothing above holds it",
         {del, makeSlice("down", 0, 6 * kS, 0), makeSlice("right", 7 * kS, 1 * kS, 1)}, 5 * kS, "down"},
        {"right neighbour before left on equal distance",
         {del, makeSlice("left", 1 * kS, 1 * kS, 1), makeSlice("right", 7 * kS, 1 * kS, 1)}, 0, "right"},
        {"left neighbour when nothing lies right",
         {del, makeSlice("left", 1 * kS, 1 * kS, 1)}, 0, "left"},
        {"same-start sibling only without neighbours",
         {del, makeSlice("sib", 4 * kS, 1 * kS, 1), makeSlice("far", 0, 1 * kS, 0)}, 20 * kS, "sib"},
        {"nearest start of another lane, highest lane first",
         {del, makeSlice("l0", 4 * kS, 1 * kS, 0), makeSlice("l2a", 9 * kS, 1 * kS, 2),
          makeSlice("l2b", 5 * kS, 1 * kS, 2)},
         20 * kS, "l2b"},
        {"a blank placeholder is never chosen", {del, blank}, 0, ""},
        {"the only item leaves nothing", {del}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoTrack track;
        track.uuid = "v1";
        track.items = c.items;
        EXPECT_EQ(chooseNextSelectionOnTrack({track}, "v1", "del", 1, 4 * kS, c.playheadUs), c.expected);
    }
}

TEST(NextSelection, MusicAndSubtitleFormsUseTheirOwnEnds) {
    AudioTrack audio;
    audio.uuid = "a";
    audio.items = {makeMusic("del", 0, 2 * kS, 0), makeMusic("up", 0, 3 * kS, 1)};
    EXPECT_EQ(chooseNextSelectionOnTrack({audio}, "a", "del", 0, 0, 2'500'000), "up");
    EXPECT_EQ(chooseNextSelectionOnTrack({audio}, "a", "del", 0, 0, 3 * kS), "up") << "step 5 after the contains steps";
    SubtitleTrack text;
    text.uuid = "t";
    text.items = {makeText("del", 0, 2 * kS, 0), makeText("up", 1 * kS, 2 * kS, 1),
                  makeText("next", 5 * kS, 6 * kS, 0)};
    EXPECT_EQ(chooseNextSelectionOnTrack({text}, "t", "del", 0, 0, 1'500'000), "up");
    EXPECT_EQ(chooseNextSelectionOnTrack({text}, "t", "del", 0, 0, 2 * kS), "next") << "end is exclusive";
    EXPECT_EQ(chooseNextSelectionOnTrack({text}, "missing", "del", 0, 0, 0), "");
}

} // namespace
