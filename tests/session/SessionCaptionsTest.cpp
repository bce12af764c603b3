// SRT import (synchronous and in batches) and the auto-caption commit.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "editor/LambdaCommand.h"
#include "session/SessionqFixture.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::test;

namespace {

std::string srtWithCues(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += std::to_string(i + 1) + "\n";
        out += "00:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ",000 --> 00:00:" +
               std::string(i < 10 ? "0" : "") + std::to_string(i) + ",500\ncue " + std::to_string(i) + "\n\n";
    }
    return out;
}

class CaptionsTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        page().subtitleTracks.clear();
        subtitleTrack(0);
        reindex();
    }
    QString srtFile(int cues, const char *name = "subs.srt") {
        const auto path = files_ / name;
        writeFile(path, srtWithCues(cues));
        return QString::fromStdString(path.string());
    }
    size_t textCount(size_t track = 0) { return page().subtitleTracks[track].items.size(); }
    // Runs the event loop until the spy has fired or 5 s passed.
    static bool waitFor(QSignalSpy &spy) {
        QElapsedTimer t;
        t.start();
        while (spy.isEmpty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !spy.isEmpty();
    }
    TempDir files_;
};

TEST_F(CaptionsTest, SynchronousImportStylesAndIndexesCues) {
    QSignalSpy batch(&session, &EditorSession::subtitleTrackBatchChanged);
    EXPECT_EQ(session.importSrtFileToTrack(srtFile(3), QString()), 3);
    ASSERT_EQ(textCount(), 3u);
    const SubtitleItem &cue = page().subtitleTracks[0].items[1];
    EXPECT_EQ(cue.startTimeUs, 1 * kSec);
    EXPECT_EQ(cue.endTimeUs, 1500000);
    EXPECT_EQ(cue.content, "cue 1");
    EXPECT_EQ(cue.titleType, 81001);
    EXPECT_TRUE(cue.srtImported && cue.bold && cue.borderEnabled);
    EXPECT_EQ(cue.fontPointSize, 18.0);
    EXPECT_EQ(cue.strokeWidth, 10.0);
    EXPECT_EQ(cue.widthNorm, 0.8);
    EXPECT_EQ(cue.srtImportId, page().subtitleTracks[0].items[0].srtImportId);
    EXPECT_TRUE(session.findSubtitleItem(cue.uuid));
    EXPECT_EQ(batch.size(), 1);
    EXPECT_EQ(session.commandStack().undoCount(), 0u);

    EXPECT_EQ(session.importSrtFileToTrack(srtFile(3), "no-track"), 0); // every cue refused
    EXPECT_EQ(session.importSrtFileToTrack(QString::fromStdString((files_ / "none.srt").string()), QString()), 0);
    EXPECT_EQ(session.importSrtFileToTrack(QString(), QString()), 0);
}

TEST_F(CaptionsTest, AsyncImportRunsInBatchesAsOneUndoEntry) {
    QSignalSpy started(&session, &EditorSession::srtImportJobStarted);
    QSignalSpy progress(&session, &EditorSession::srtImportJobProgress);
    QSignalSpy finished(&session, &EditorSession::srtImportJobFinished);
    // One file for both calls: writing it again would truncate it under the
    // job that is reading it.
    const QString subs = srtFile(20);
    const QString key = session.importSrtFileToTrackAsync(subs, QString(), 12000);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(key.endsWith(QChar(0x1F) + QString("text-0") + QChar(0x1F) + "12000"));
    EXPECT_TRUE(session.importSrtFileToTrackAsync(subs, QString(), 12000).isEmpty()); // same key in flight
    ASSERT_TRUE(waitFor(finished));
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(finished[0][1].toBool());
    std::vector<int> percents;
    for (const auto &p : progress)
        percents.push_back(p[1].toInt());
    EXPECT_EQ(percents, (std::vector<int>{40, 80, 100}));
    ASSERT_EQ(textCount(), 20u);
    EXPECT_EQ(page().subtitleTracks[0].items[1].startTimeUs, 13 * kSec); // anchored at 12 s
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    EXPECT_EQ(session.commandStack().undoText(), "Import SRT");

    QSignalSpy batch(&session, &EditorSession::subtitleTrackBatchChanged);
    session.undo();
    EXPECT_EQ(textCount(), 0u);
    EXPECT_GE(batch.size(), 1);
    session.redo();
    EXPECT_EQ(textCount(), 20u);
}

TEST_F(CaptionsTest, OtherPushesDuringTheBatchesStayOutOfTheImport) {
    QSignalSpy finished(&session, &EditorSession::srtImportJobFinished);
    int marker = 0;
    // An unrelated edit lands between the first and the second batch.
    QObject::connect(&session, &EditorSession::srtImportJobProgress, &session, [&](const QString &, int percent) {
        if (percent == 40)
            session.commandStack().push(std::make_unique<LambdaCommand>(
                "Other", [&] { ++marker; return true; }, [&] { --marker; }));
    });
    session.importSrtFileToTrackAsync(srtFile(20), QString());
    ASSERT_TRUE(waitFor(finished));
    EXPECT_EQ(marker, 1);
    EXPECT_EQ(session.commandStack().undoCount(), 2u);
    session.undo(); // the import, recorded last and whole
    EXPECT_EQ(textCount(), 0u);
    EXPECT_EQ(marker, 1);
}

TEST_F(CaptionsTest, CancelAfterTheFirstBatchUnwindsIt) {
    QSignalSpy finished(&session, &EditorSession::srtImportJobFinished);
    QString key;
    size_t afterFirstBatch = 0;
    QObject::connect(&session, &EditorSession::srtImportJobProgress, &session, [&](const QString &, int percent) {
        if (afterFirstBatch == 0) {
            afterFirstBatch = textCount();
            session.cancelSrtImportJob(key);
        }
        EXPECT_LT(percent, 100);
    });
    key = session.importSrtFileToTrackAsync(srtFile(30), QString());
    ASSERT_TRUE(waitFor(finished));
    EXPECT_EQ(afterFirstBatch, 8u);
    EXPECT_FALSE(finished[0][1].toBool());
    EXPECT_EQ(textCount(), 0u);
    EXPECT_EQ(session.commandStack().undoCount(), 0u);

    LogCapture log;
    session.cancelSrtImportJob(key);
    EXPECT_TRUE(log.contains("cancelSrtImportJob: no in-flight job for"));
}

TEST_F(CaptionsTest, AnOpenMacroDelaysTheImportAndIsLeftAlone) {
    QSignalSpy finished(&session, &EditorSession::srtImportJobFinished);
    session.beginMacro("Drag");
    int applied = 0;
    session.commandStack().push(std::make_unique<LambdaCommand>(
        "Move", [&] { ++applied; return true; }, [&] { --applied; }));
    const QString key = session.importSrtFileToTrackAsync(srtFile(3), QString());
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(textCount(), 0u);
    session.endMacro();
    ASSERT_TRUE(waitFor(finished));
    EXPECT_TRUE(finished[0][1].toBool());
    EXPECT_EQ(textCount(), 3u);
    EXPECT_EQ(session.commandStack().undoCount(), 2u); // "Drag" and "Import SRT"

    // Cancel while waiting behind another macro: that macro keeps its command.
    QSignalSpy finished2(&session, &EditorSession::srtImportJobFinished);
    session.beginMacro("Panel");
    session.commandStack().push(std::make_unique<LambdaCommand>(
        "Nudge", [&] { ++applied; return true; }, [&] { --applied; }));
    const QString key2 = session.importSrtFileToTrackAsync(srtFile(3, "b.srt"), QString());
    QCoreApplication::processEvents();
    session.cancelSrtImportJob(key2);
    ASSERT_TRUE(waitFor(finished2));
    EXPECT_FALSE(finished2[0][1].toBool());
    EXPECT_TRUE(session.commandStack().isMacroOpen());
    EXPECT_EQ(applied, 2);
    session.endMacro();
}

TEST_F(CaptionsTest, ClosingTheProjectEndsTheImport) {
    QSignalSpy finished(&session, &EditorSession::srtImportJobFinished);
    QObject::connect(&session, &EditorSession::srtImportJobProgress, &session, [&](const QString &, int percent) {
        if (percent == 40)
            session.closeProject();
    });
    session.importSrtFileToTrackAsync(srtFile(20), QString());
    ASSERT_TRUE(waitFor(finished));
    EXPECT_FALSE(finished[0][1].toBool());
    drainEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(session.project().isOpen());
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
}

TEST_F(CaptionsTest, EmptyFileFinishesWithoutAnEntry) {
    QSignalSpy finished(&session, &EditorSession::srtImportJobFinished);
    writeFile(files_ / "empty.srt", "");
    session.importSrtFileToTrackAsync(QString::fromStdString((files_ / "empty.srt").string()), QString());
    ASSERT_TRUE(waitFor(finished));
    EXPECT_FALSE(finished[0][1].toBool());
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
}

QVector<CaptionSegment> segments(std::initializer_list<std::tuple<int64_t, int64_t, const char *>> list) {
    QVector<CaptionSegment> out;
    for (auto [s, e, t] : list)
        out.push_back({s, e, QString::fromUtf8(t)});
    return out;
}

TEST_F(CaptionsTest, AutoCaptionsReplaceEarlierOnesInOneEntry) {
    ASSERT_TRUE(session.commitAutoCaptionSegments(
        segments({{0, kSec, "a"}, {kSec, 2 * kSec, "b"}, {2 * kSec, 3 * kSec, "c"}, {3 * kSec, 4 * kSec, "d"},
                  {4 * kSec, 5 * kSec, "e"}}),
        "clip-1", "media-1", false));
    page().subtitleTracks[0].items.insert(page().subtitleTracks[0].items.begin() + 2, makeText("manual", 0, kSec));
    reindex();
    ASSERT_EQ(textCount(), 6u);

    QSignalSpy committed(&session, &EditorSession::autoCaptionsCommitted);
    ASSERT_TRUE(session.commitAutoCaptionSegments(
        segments({{0, kSec, "x"}, {kSec, kSec, "zero"}, {kSec, 2 * kSec, "  "}, {kSec, 2 * kSec, "y"},
                  {2 * kSec, 3 * kSec, "z"}}),
        "clip-1", "media-1", true));
    EXPECT_EQ(committed.size(), 1);
    ASSERT_EQ(textCount(), 4u); // "manual" and x, y, z
    const auto &items = page().subtitleTracks[0].items;
    EXPECT_EQ(items[0].uuid, "manual");
    EXPECT_EQ(items[1].content, "x");
    EXPECT_EQ(items[1].titleType, 80001);
    EXPECT_EQ(items[1].sourceUUID, "clip-1");
    EXPECT_EQ(items[1].sourceMediaIdentifier, "media-1");
    EXPECT_EQ(session.commandStack().undoText(), "Auto Caption");

    session.undo();
    ASSERT_EQ(textCount(), 6u);
    std::vector<std::string> contents;
    for (const auto &i : page().subtitleTracks[0].items)
        contents.push_back(i.content);
    EXPECT_EQ(contents, (std::vector<std::string>{"a", "b", "text manual", "c", "d", "e"}));
}

TEST_F(CaptionsTest, RolledBackCommitReportsFailureAndRestoresEachTrack) {
    // Earlier captions of one source on two tracks: each comes back to its own.
    subtitleTrack(1);
    auto first = makeText("c1", 0, kSec);
    first.autoCaptionGenerated = true;
    first.sourceUUID = "clip";
    auto second = first;
    second.uuid = "c2";
    subtitleTrack(0).items = {first};
    subtitleTrack(1).items = {second};
    reindex();
    QSignalSpy committed(&session, &EditorSession::autoCaptionsCommitted);
    ASSERT_TRUE(session.commitAutoCaptionSegments(segments({{0, kSec, "new"}}), "clip", "m", true));
    EXPECT_EQ(textCount(0), 1u);
    EXPECT_EQ(page().subtitleTracks[0].items[0].content, "new");
    EXPECT_EQ(textCount(1), 0u);
    session.undo();
    ASSERT_EQ(textCount(0), 1u);
    ASSERT_EQ(textCount(1), 1u);
    EXPECT_EQ(page().subtitleTracks[1].items[0].uuid, "c2");

    // A removal that cannot find its item fails the whole entry: the first
    // removal's signal takes the second caption away behind the commit's back.
    auto ghost = first;
    ghost.uuid = "ghost";
    page().subtitleTracks[0].items.push_back(ghost);
    reindex();
    const size_t undoBefore = session.commandStack().undoCount();
    committed.clear();
    const auto connection = QObject::connect(&session, &EditorSession::subtitleRemoved, &session, [this] {
        auto &items = page().subtitleTracks[0].items;
        items.erase(std::remove_if(items.begin(), items.end(), [](const SubtitleItem &i) { return i.uuid == "ghost"; }),
                    items.end());
    });
    LogCapture log;
    EXPECT_FALSE(session.commitAutoCaptionSegments(segments({{0, kSec, "n"}}), "clip", "m", true));
    QObject::disconnect(connection);
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_TRUE(log.contains("rolled back"));
    EXPECT_EQ(session.commandStack().undoCount(), undoBefore);
    ASSERT_EQ(textCount(0), 1u); // c1 is back where it was
    EXPECT_EQ(page().subtitleTracks[0].items[0].uuid, "c1");
    ASSERT_EQ(textCount(1), 1u);
    EXPECT_EQ(page().subtitleTracks[1].items[0].uuid, "c2");
}

TEST_F(CaptionsTest, CreatedSubtitleTrackIsRemovedOnUndo) {
    page().subtitleTracks.clear();
    reindex();
    ASSERT_TRUE(session.commitAutoCaptionSegments(segments({{0, kSec, "a"}}), "s", "m", false));
    ASSERT_EQ(page().subtitleTracks.size(), 1u);
    EXPECT_EQ(page().subtitleTracks[0].uuid.size(), 36u);
    EXPECT_EQ(textCount(), 1u);
    session.undo();
    EXPECT_TRUE(page().subtitleTracks.empty());
    session.redo();
    ASSERT_EQ(page().subtitleTracks.size(), 1u);
    EXPECT_EQ(textCount(), 1u);

    EXPECT_FALSE(session.commitAutoCaptionSegments(segments({{kSec, kSec, "zero"}, {0, kSec, " "}}), "s", "m", false));
    EXPECT_FALSE(session.commitAutoCaptionSegments({}, "s", "m", false));
}

} // namespace
