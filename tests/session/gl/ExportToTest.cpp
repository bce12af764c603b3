// exportTo on a tiny project through the real pipeline: the session's export
// signals in order, a playable file with every frame, and the project's
// composed cover attached as the file's picture.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QImage>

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
// afterExport sees the session while its project is still open.
fs::path exportTinyProject(const jx::test::TempDir &dir, bool audioOnly,
                           const std::function<void(jx::EditorSession &)> &afterExport = {}) {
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
    if (afterExport) afterExport(session);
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

// The mean absolute difference per channel of two images of one size.
static double meanChannelDifference(const QImage &a, const QImage &b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

TEST(ExportTo, Mp4CarriesTheComposedProjectCoverAsItsPicture) {
    jx::test::TempDir dir;
    QImage expected;
    const fs::path out = exportTinyProject(dir, false, [&](jx::EditorSession &session) {
        EXPECT_FALSE(session.isUserPinnedCover());
        expected = session.composeCoverAtUs(0, 640, 480); // the canvas, raised to its minimum
    });
    ASSERT_FALSE(out.empty());
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(ffprobeText("-select_streams v -show_entries stream_disposition=attached_pic -of csv=p=0", out),
              "0\n1\n");

    const fs::path picture = dir.path() / "picture.png";
    const std::string cmd = "ffmpeg -v error -y -i '" + out.string() + "' -map 0:v:1 -frames:v 1 '" +
                            picture.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const QImage attached(QString::fromStdString(picture.string()));
    ASSERT_EQ(attached.size(), expected.size());
    // JPEG keeps the picture within a few levels; a black, shifted or
    // missing frame would be far off.
    EXPECT_LT(meanChannelDifference(attached, expected), 6.0);
    QImage black(expected.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_GT(meanChannelDifference(expected, black), 20.0)
        << "the composed cover should not be black";
}
