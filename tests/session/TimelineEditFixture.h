#pragma once
// A small timeline for the drag and clip-edit tests: three main slices of 4 s,
// an overlay track with two overlapping slices on lanes 0 and 1, a music
// track and a subtitle track with two captions; plus a consistency check of
// the page that the tests run after every do, undo and redo.

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "editor/CommandStack.h"
#include "session/ClipEditController.h"
#include "session/SessionqFixture.h"
#include "session/TimelineDragController.h"

namespace jx::test {

class TimelineEditFixture : public OpenSessionFixture {
public:
    TimelineEditFixture() {
        page().videoTracks.resize(1);
        page().audioTracks.resize(1);
        page().subtitleTracks.resize(1);
        auto &main = videoTrack(0).items;
        main = {makeSlice("m1", 0, 4 * kSec), makeSlice("m2", 4 * kSec, 4 * kSec),
                makeSlice("m3", 8 * kSec, 4 * kSec)};
        videoTrack(1).items = {makeSlice("o1", 1 * kSec, 2 * kSec, 0, true),
                               makeSlice("o2", 2 * kSec, 3 * kSec, 1, true)};
        audioTrack(0).items = {makeMusic("a1", 0, 6 * kSec)};
        audioTrack(0).items[0].durationUs = 20 * kSec;
        subtitleTrack(0).items = {makeText("t1", 0, 2 * kSec), makeText("t2", 3 * kSec, 5 * kSec)};
        session.project().recalculateDuration();
        reindex();
        session.commandStack().clear();
    }

    TimelineDragController &drag() { return *session.drag(); }
    ClipEditController &edit() { return *session.clipEdit(); }
    std::string pageJson() { return nlohmann::json(page()).dump(); }

    // Invariants every edit, undo and redo must keep.
    void expectConsistent(const std::string &when) {
        SCOPED_TRACE(when);
        std::set<std::string> uuids;
        const auto unique = [&](const std::string &u) { EXPECT_TRUE(uuids.insert(u).second) << "duplicate " << u; };
        for (size_t t = 0; t < page().videoTracks.size(); ++t) {
            int64_t lastEnd = 0;
            for (const VideoSlice &s : page().videoTracks[t].items) {
                unique(s.uuid);
                EXPECT_GE(s.startTimeUs, 0) << s.uuid;
                EXPECT_GT(s.displayDurationUs, 0) << s.uuid;
                EXPECT_EQ(session.findVideoSlice(s.uuid), &s) << s.uuid;
                if (t == 0) {
                    EXPECT_GE(s.startTimeUs, lastEnd) << "main track overlap at " << s.uuid;
                    lastEnd = s.startTimeUs + s.displayDurationUs;
                }
            }
        }
        for (const AudioTrack &t : page().audioTracks)
            for (const MusicItem &m : t.items) {
                unique(m.uuid);
                EXPECT_GE(m.startTimeUs, 0) << m.uuid;
                EXPECT_GT(m.sliceDurationUs, 0) << m.uuid;
                EXPECT_EQ(session.findMusicItem(m.uuid), &m) << m.uuid;
            }
        for (const SubtitleTrack &t : page().subtitleTracks)
            for (const SubtitleItem &s : t.items) {
                unique(s.uuid);
                EXPECT_GE(s.startTimeUs, 0) << s.uuid;
                EXPECT_GT(s.endTimeUs, s.startTimeUs) << s.uuid;
                EXPECT_EQ(session.findSubtitleItem(s.uuid), &s) << s.uuid;
            }
    }

    // Runs an edit that must make exactly one undo entry, then checks that
    // undo gives back the page byte for byte and redo the edited page.
    template <typename Edit>
    void expectRoundTrip(const std::string &name, Edit edit) {
        SCOPED_TRACE(name);
        const std::string before = pageJson();
        const size_t entries = session.commandStack().undoCount();
        edit();
        ASSERT_EQ(session.commandStack().undoCount(), entries + 1) << "one undo entry per gesture";
        expectConsistent(name + " do");
        const std::string after = pageJson();
        EXPECT_NE(after, before);
        session.undo();
        expectConsistent(name + " undo");
        EXPECT_EQ(pageJson(), before);
        session.redo();
        expectConsistent(name + " redo");
        EXPECT_EQ(pageJson(), after);
        session.undo();
        EXPECT_EQ(pageJson(), before);
    }
};

} // namespace jx::test
