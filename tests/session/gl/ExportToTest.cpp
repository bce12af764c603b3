// exportTo on a tiny project through the real pipeline: the session's export
// signals in order and a playable file with every frame.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>

#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "session/ExportProjectFixture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using jx::test::ffprobeText;

// Exports a one-second clip of a tiny project through EditorSession.exporter
// and checks the signals; returns the output file (empty on failure).
fs::path exportTinyProject(const jx::test::TempDir &dir, bool audioOnly) {
    const fs::path folder = jx::test::makeOneClipProject(dir.path(), 320, 240, 1'000'000);
    EXPECT_FALSE(folder.empty());
    jx::EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    EXPECT_TRUE(session.hasProject());

    QSignalSpy started(&session, &jx::EditorSession::exportStarted);
    QSignalSpy progress(&session, &jx::EditorSession::exportProgress);
    QSignalSpy failed(&session, &jx::EditorSession::exportFailed);
    QSignalSpy finished(&session, &jx::EditorSession::exportFinished);
    std::vector<std::string> order;
    QObject::connect(&session, &jx::EditorSession::exportStarted, [&] { order.push_back("started"); });
    QObject::connect(&session, &jx::EditorSession::exportProgress, [&] {
        if (order.back() != "progress") order.push_back("progress");
    });
    QObject::connect(&session, &jx::EditorSession::exportFinished, [&] { order.push_back("finished"); });

    const fs::path out = dir.path() / "exports" / (audioOnly ? "tiny.mp3" : "tiny.mp4");
    EXPECT_TRUE(session.exporter()->exportTo(QString::fromStdString(out.string()), 0, 0, 30, 2000000, 0, audioOnly));
    if (!finished.wait(120000)) return {};
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"started", "progress", "finished"}));
    EXPECT_TRUE(finished.front().at(0).toBool()) << "code " << finished.front().at(1).toInt();
    EXPECT_EQ(finished.front().at(1).toInt(), 0);
    EXPECT_EQ(fs::path(finished.front().at(2).toString().toStdString()), out);
    EXPECT_EQ(progress.back().at(1).toInt(), 30);
    // Only the output is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
    return fs::exists(out) ? out : fs::path();
}

} // namespace

TEST(ExportTo, TinyProjectWritesAnMp4WithEveryFrameAndTheSound) {
    jx::test::TempDir dir;
    const fs::path out = exportTinyProject(dir, false);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ffprobeText("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0", out), "30\n");
    EXPECT_NE(ffprobeText("-show_entries stream=codec_name -of csv=p=0", out).find("aac"), std::string::npos);
}

TEST(ExportTo, AudioOnlyTinyProjectWritesAnMp3) {
    jx::test::TempDir dir;
    const fs::path out = exportTinyProject(dir, true);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ffprobeText("-show_entries stream=codec_name -of csv=p=0", out), "mp3\n");
}
