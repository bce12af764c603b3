// The exporter of the editing session: how exportTo fills the configuration,
// what it refuses, the signals it relays, the cover composition counted as
// exporting, and the parameter defaults of the export dialog.

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "av/SoftwareEncoder.h"
#include "export/ExportConfigWork.h"
#include "export/ExportRunner.h"
#include "export/ScriptedExportWork.h"
#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;
using jx::EditorSession;
using jx::ExportController;

namespace {

struct SliceSpec {
    int64_t startUs;
    int64_t durationUs;
    int mediaType = jx::kMediaTypeVideo;
    int width = 320;
    int height = 240;
    double fps = 30.0;
};

fs::path makeProject(const fs::path &parent, int canvasW, int canvasH, const std::vector<SliceSpec> &slices) {
    jx::Project project;
    if (!project.create(parent, "Export", canvasW, canvasH)) return {};
    int n = 0;
    for (const SliceSpec &s : slices) {
        jx::VideoSlice slice = jx::test::makeSlice("slice-" + std::to_string(++n), s.startUs, s.durationUs);
        slice.mediaInfo.type = s.mediaType;
        slice.mediaInfo.imagePath = (parent / "source.mp4").string();
        slice.mediaInfo.imageWidth = s.width;
        slice.mediaInfo.imageHeight = s.height;
        slice.mediaInfo.fps = s.fps;
        project.addVideoSlice(slice);
    }
    project.save(false);
    const fs::path folder = project.projectDir();
    project.close();
    return folder;
}

// A session with an open project whose exporter runs scripted work and
// records the configuration it was given.
struct ExportFixture {
    jx::test::TempDir dir;
    EditorSession session{nullptr};
    ExportController &exporter = *session.exporter();
    std::shared_ptr<jx::test::Script> script = std::make_shared<jx::test::Script>();
    std::vector<jx::ExportConfig> configs;
    std::vector<std::string> events;

    explicit ExportFixture(int canvasW = 1080, int canvasH = 1080,
                           std::vector<SliceSpec> slices = {{0, 1'000'000}}) {
        const fs::path folder = makeProject(dir.path(), canvasW, canvasH, slices);
        session.openProject(QString::fromStdString(folder.string()));
        auto &s = exporter.services();
        s.encoderChain = [] { return std::vector<std::string>{"h264_vaapi", jx::av::softwareH264Encoder()}; };
        s.adapters = [] { return std::vector<jx::av::GpuAdapterInfo>{}; };
        s.analytics = [this](const std::string &name, const std::map<std::string, std::string> &) {
            events.push_back(name);
        };
        s.makeWork = [this](jx::ExportConfig config) {
            configs.push_back(config);
            return std::make_unique<jx::test::ScriptedWork>(script, config.outputPath, config.encoderChain);
        };
    }
    QString out(const std::string &name = "out/export.mp4") const {
        return QString::fromStdString((dir.path() / name).string());
    }
};

} // namespace

TEST(ExportController, ExportToFillsTheConfigurationAndRelaysStartedProgressFinished) {
    ExportFixture f;
    QSignalSpy started(&f.session, &EditorSession::exportStarted);
    QSignalSpy progress(&f.session, &EditorSession::exportProgress);
    QSignalSpy finished(&f.session, &EditorSession::exportFinished);
    jx::test::LogCapture log;

    // Zero size, rate and bit rate take the canvas and the defaults; an
    // unknown fit mode becomes fit. Audio-only skips the cover.
    // (The scripted work may finish before exportTo returns, so whether it
    // still counts as exporting here is a race; the running state is checked
    // where the work is held.)
    ASSERT_TRUE(f.exporter.exportTo(f.out(), 0, 0, 0, 0, 7, true));
    ASSERT_TRUE(finished.wait(10000));

    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(progress.size(), 3);
    EXPECT_TRUE(finished.front().at(0).toBool());
    EXPECT_EQ(finished.front().at(1).toInt(), 0);
    EXPECT_EQ(finished.front().at(2).toString(), f.out());
    EXPECT_TRUE(fs::exists(f.out().toStdString()));
    EXPECT_TRUE(log.contains("exportTo: unknown fitMode=7, defaulting to Fit"));

    ASSERT_EQ(f.configs.size(), 1u);
    const jx::ExportConfig &c = f.configs.front();
    EXPECT_EQ(c.width, 1080);
    EXPECT_EQ(c.height, 1080);
    EXPECT_EQ(c.fps, 30);
    EXPECT_EQ(c.videoBitRate, 4000000);
    EXPECT_EQ(c.fitMode, 0);
    EXPECT_EQ(c.audioBitRate, 320000);
    EXPECT_TRUE(c.audioOnly);
    EXPECT_EQ(c.canvasWidth, 1080);
    EXPECT_EQ(c.segments.size(), 1u);
    EXPECT_EQ(c.encoderChain.size(), 2u);
    EXPECT_FALSE(c.forceSoftwareDecode) << "no adapters: the hardware try-list";
    EXPECT_TRUE(c.coverJpeg.empty());
    EXPECT_EQ(f.events, (std::vector<std::string>{"editor_preferences", "export_start", "export_complete"}));

    jx::test::drainEvents();
    EXPECT_EQ(f.exporter.runner(), nullptr) << "the finished runner is let go";
    EXPECT_FALSE(f.exporter.isExporting());
}

TEST(ExportController, RefusalsGoOutAsExportFailedWithTheirReason) {
    struct Case {
        const char *name;
        int canvasW, canvasH, width, height;
        std::vector<SliceSpec> slices;
        bool open;
        const char *reason;
    } cases[] = {
        {"no project", 1080, 1080, 0, 0, {{0, 1'000'000}}, false, "no project is open"},
        {"odd canvas", 1080, 1921, 0, 0, {{0, 1'000'000}}, true, "invalid canvas size (must be even, > 0)"},
        {"odd width", 1080, 1080, 1281, 720, {{0, 1'000'000}}, true, "invalid canvas size (must be even, > 0)"},
        {"no clips", 1080, 1080, 0, 0, {}, true, "project has no clips to export"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f(c.canvasW, c.canvasH, c.slices);
        if (!c.open) f.session.closeProject();
        QSignalSpy failed(&f.session, &EditorSession::exportFailed);
        EXPECT_FALSE(f.exporter.exportTo(f.out(), c.width, c.height, 30, 0, 0, true));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.front().at(0).toString().toStdString(), c.reason);
        EXPECT_TRUE(f.configs.empty());
        EXPECT_FALSE(f.exporter.isExporting());
    }
}

TEST(ExportController, SecondExportIsRefusedWhileOneRunsAndCancelGivesMinus100) {
    ExportFixture f;
    f.script->runUntilCancelled = true;
    QSignalSpy failed(&f.session, &EditorSession::exportFailed);
    QSignalSpy progress(&f.session, &EditorSession::exportProgress);
    QSignalSpy finished(&f.session, &EditorSession::exportFinished);
    ASSERT_TRUE(f.exporter.exportTo(f.out(), 0, 0, 30, 0, 0, true));
    ASSERT_TRUE(progress.wait(10000));

    EXPECT_FALSE(f.exporter.exportTo(f.out("second.mp4"), 0, 0, 30, 0, 0, true));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.front().at(0).toString(), QStringLiteral("another export is already running"));

    f.exporter.cancelExport();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.front().at(0).toBool());
    EXPECT_EQ(finished.front().at(1).toInt(), -100);
    EXPECT_FALSE(fs::exists(f.out().toStdString()));
    EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "export_fail"), 0) << "a cancel is no failure";
    EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "export_cancel"), 1);
}

TEST(ExportController, ANewExportMayStartFromTheFinishedSignal) {
    ExportFixture f;
    QSignalSpy finished(&f.session, &EditorSession::exportFinished);
    bool restarted = false;
    QObject::connect(&f.session, &EditorSession::exportFinished, &f.session, [&] {
        if (!restarted) restarted = f.exporter.exportTo(f.out("again.mp4"), 0, 0, 30, 0, 0, true);
    });
    ASSERT_TRUE(f.exporter.exportTo(f.out(), 0, 0, 30, 0, 0, true));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(restarted);
    if (finished.size() < 2) ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_TRUE(fs::exists(f.out("again.mp4").toStdString()));
}

TEST(ExportController, ComposingTheCoverCountsAsExportingAndACancelAbortsTheLaunch) {
    ExportFixture f;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> composedOffGui{false};
    const auto gui = QThread::currentThread();
    f.exporter.services().composeCoverAt = [&](int64_t timeUs, int w, int h) {
        composedOffGui = QThread::currentThread() != gui && timeUs == 0 && w == 1080 && h == 1080;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
        return QImage(w, h, QImage::Format_RGBA8888);
    };
    QSignalSpy failed(&f.session, &EditorSession::exportFailed);
    QSignalSpy finished(&f.session, &EditorSession::exportFinished);

    ASSERT_TRUE(f.exporter.exportTo(f.out(), 0, 0, 30, 0, 0, false));
    EXPECT_TRUE(f.exporter.isExporting());
    EXPECT_FALSE(f.exporter.exportTo(f.out("second.mp4"), 0, 0, 30, 0, 0, false));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.front().at(0).toString(), QStringLiteral("another export is already running"));

    f.exporter.cancelExport();
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.front().at(1).toInt(), -100);
    EXPECT_TRUE(f.configs.empty()) << "no runner was started";
    EXPECT_TRUE(composedOffGui);
    EXPECT_FALSE(f.exporter.isExporting());
}

TEST(ExportController, TheComposedCoverBecomesCoverArtAndAPinnedCoverFileIsUsed) {
    ExportFixture f;
    f.exporter.services().composeCoverAt = [](int64_t, int w, int h) {
        QImage image(w, h, QImage::Format_RGBA8888);
        image.fill(Qt::red);
        return image;
    };
    QSignalSpy finished(&f.session, &EditorSession::exportFinished);
    ASSERT_TRUE(f.exporter.exportTo(f.out(), 640, 640, 30, 0, 0, false));
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(f.configs.size(), 1u);
    EXPECT_TRUE(f.configs[0].coverPath.empty());
    EXPECT_FALSE(f.configs[0].coverJpeg.empty());

    // A pinned cover with only the legacy "cover.jpg" in the project folder.
    const fs::path projectDir = f.session.project().projectDir();
    jx::test::writeFile(projectDir / "cover.jpg", "jpeg");
    f.exporter.services().userPinnedCover = [] { return true; };
    ASSERT_TRUE(f.exporter.exportTo(f.out("pinned.mp4"), 640, 640, 30, 0, 0, false));
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(f.configs.size(), 2u);
    EXPECT_EQ(fs::path(f.configs[1].coverPath), projectDir / "cover.jpg");
    EXPECT_TRUE(f.configs[1].coverJpeg.empty());
}

TEST(ExportController, OutputFolderIsCreatedOrReplacedByTheTemporaryFolder) {
    ExportFixture f;
    QSignalSpy finished(&f.session, &EditorSession::exportFinished);
    ASSERT_TRUE(f.exporter.exportTo(f.out("a/b/c/export.mp4"), 0, 0, 30, 0, 0, true));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(fs::is_directory(f.dir.path() / "a" / "b" / "c"));

    // A folder that cannot be made (a file stands in its way).
    jx::test::writeFile(f.dir.path() / "blocker", "x");
    jx::test::LogCapture log;
    ASSERT_TRUE(f.exporter.exportTo(f.out("blocker/sub/x.mp4"), 0, 0, 30, 0, 0, true));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(log.contains("falling back to temp dir"));
    ASSERT_EQ(f.configs.size(), 2u);
    EXPECT_EQ(fs::path(f.configs[1].outputPath).parent_path(), fs::temp_directory_path());
    fs::remove(f.configs[1].outputPath);
}

TEST(ExportControllerDefaults, BitrateFormulaAndManualTable) {
    struct Case {
        int resIdx, w, h;
        double fps, expected;
    } cases[] = {
        {2, 1920, 1080, 60.0, 12.0}, {2, 1920, 1080, 120.0, 41.5}, {3, 2704, 1520, 30.0, 20.6},
        {9, 1, 1, 24.0, 8.0},        {-1, 1, 1, 24.0, 8.0},        {0, 1, 1, 30.0, 2.5},
        {4, 1, 1, 50.0, 68.0},       {1, 1, 1, 31.0, 7.5},
    };
    ExportFixture f;
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(f.exporter.manualDefaultBitrateMbps(c.resIdx, c.w, c.h, c.fps), c.expected)
            << c.resIdx << " " << c.w << "x" << c.h << "@" << c.fps;
    EXPECT_DOUBLE_EQ(ExportController::bitrateFormulaMbps(64, 64, 24.0), 1.0);
    EXPECT_DOUBLE_EQ(ExportController::bitrateFormulaMbps(7680, 4320, 120.0), 300.0);
}

TEST(ExportControllerDefaults, AutoParamsFollowTheLargestSourceAndFastestVideo) {
    struct Case {
        const char *name;
        int canvasW, canvasH;
        std::vector<SliceSpec> slices;
        int resIdx, fpsIdx;
        double bitrate;
        int rawW, rawH;
        double rawFps;
    } cases[] = {
        {"4K clip on a 1080p canvas", 1920, 1080, {{0, 1'000'000, jx::kMediaTypeVideo, 3840, 2160, 30.0}}, 4, 2, 41.5,
         3840, 2160, 30.0},
        {"portrait 29.97", 1080, 1920, {{0, 1'000'000, jx::kMediaTypeVideo, 1080, 1920, 29.97}}, 2, 2, 10.4, 1080,
         1920, 30.0},
        {"23.976 rounds to 24", 1920, 1080, {{0, 1'000'000, jx::kMediaTypeVideo, 1920, 1080, 23.976}}, 2, 0, 8.3,
         1920, 1080, 24.0},
        {"12 fps floors at 24", 1920, 1080, {{0, 1'000'000, jx::kMediaTypeVideo, 1920, 1080, 12.0}}, 2, 0, 8.3, 1920,
         1080, 24.0},
        {"photos only", 1920, 1080, {{0, 1'000'000, jx::kMediaTypePhoto, 640, 360, 0.0}}, 0, 2, 2.0, 853, 480, 30.0},
        {"no clips", 1920, 1080, {}, 2, 2, 8.0, 1920, 1080, 30.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f(c.canvasW, c.canvasH, c.slices);
        const QVariantMap p = f.exporter.autoExportParams();
        EXPECT_EQ(p.value("resolutionIdx").toInt(), c.resIdx);
        EXPECT_EQ(p.value("fpsIdx").toInt(), c.fpsIdx);
        EXPECT_DOUBLE_EQ(p.value("bitrateMbps").toDouble(), c.bitrate);
        EXPECT_EQ(p.value("rawWidth").toInt(), c.rawW);
        EXPECT_EQ(p.value("rawHeight").toInt(), c.rawH);
        EXPECT_DOUBLE_EQ(p.value("rawFps").toDouble(), c.rawFps);
    }
    EditorSession closed(nullptr);
    EXPECT_EQ(closed.exporter()->autoExportParams().value("resolutionIdx").toInt(), 2);

    // A canvas without width counts as 1920 x 1080 instead of dividing by zero.
    ExportFixture broken(1920, 1080, {{0, 1'000'000, jx::kMediaTypeVideo, 3840, 2160, 30.0}});
    broken.session.project().page().renderRatioWidth = 0;
    const QVariantMap p = broken.exporter.autoExportParams();
    EXPECT_EQ(p.value("resolutionIdx").toInt(), 4);
    EXPECT_DOUBLE_EQ(p.value("bitrateMbps").toDouble(), 41.5);
}

// The recommended output size: the tier's size, unless that would grow a side
// past both the canvas and the sources; then that size, rounded down to even.
TEST(ExportControllerDefaults, AutoSizeNeverGrowsPastCanvasAndSources) {
    struct Case {
        const char *name;
        int canvasW, canvasH;
        SliceSpec slice;
        int resIdx, width, height;
        double bitrate;
    } cases[] = {
        {"1918x1078 clip on its canvas", 1918, 1078, {0, 1'000'000, jx::kMediaTypeVideo, 1918, 1078, 30.0}, 2, 1918,
         1078, 10.3},
        {"odd canvas rounds down", 1919, 1079, {0, 1'000'000, jx::kMediaTypeVideo, 1919, 1079, 30.0}, 2, 1918, 1078,
         10.3},
        {"4000x3000 photo alone", 4000, 3000, {0, 1'000'000, jx::kMediaTypePhoto, 4000, 3000, 0.0}, 4, 2880, 2160,
         31.1},
        {"4K clip on a 1080p canvas keeps 4K", 1920, 1080, {0, 1'000'000, jx::kMediaTypeVideo, 3840, 2160, 30.0}, 4,
         3840, 2160, 41.5},
        {"small photo on a big canvas", 1920, 1080, {0, 1'000'000, jx::kMediaTypePhoto, 640, 360, 0.0}, 0, 854, 480,
         2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f(c.canvasW, c.canvasH, {c.slice});
        const QVariantMap p = f.exporter.autoExportParams();
        EXPECT_EQ(p.value("resolutionIdx").toInt(), c.resIdx);
        EXPECT_EQ(p.value("width").toInt(), c.width);
        EXPECT_EQ(p.value("height").toInt(), c.height);
        EXPECT_DOUBLE_EQ(p.value("bitrateMbps").toDouble(), c.bitrate);
    }
}

TEST(ExportControllerDefaults, FileNameFoldersAndWriteTest) {
    ExportFixture f;
    const QString name = f.exporter.defaultExportFileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{16}\\.mp4$")).match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(f.exporter.defaultExportFileName(true).endsWith(QStringLiteral(".mp3")));

    const QByteArray savedProfile = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", QFile::encodeName(QString::fromStdString((f.dir.path() / "profile").string())));
    const QString folder = f.exporter.defaultExportFolder();
    EXPECT_EQ(fs::path(folder.toStdString()), f.dir.path() / "profile" / "Videos" / "JX");
    EXPECT_TRUE(fs::is_directory(folder.toStdString()));

    // The remembered folder while it exists, else the default.
    f.exporter.rememberExportDir(QString::fromStdString(f.dir.path().string()));
    EXPECT_EQ(fs::path(f.exporter.lastExportDir().toStdString()), f.dir.path());
    f.exporter.rememberExportDir(QString());
    EXPECT_EQ(fs::path(f.exporter.lastExportDir().toStdString()), f.dir.path());
    f.exporter.rememberExportDir(QString::fromStdString((f.dir.path() / "gone").string()));
    EXPECT_EQ(f.exporter.lastExportDir(), folder);
    QSettings().remove(QStringLiteral("editor/lastExportDir"));
    if (savedProfile.isNull())
        qunsetenv("USERPROFILE");
    else
        qputenv("USERPROFILE", savedProfile);

    EXPECT_TRUE(f.exporter.isFolderWritable(QString::fromStdString(f.dir.path().string())));
    EXPECT_FALSE(fs::exists(f.dir.path() / ".jx_write_probe"));
    EXPECT_FALSE(f.exporter.isFolderWritable(QString()));
    EXPECT_FALSE(f.exporter.isFolderWritable(QString::fromStdString((f.dir.path() / "missing").string())));
    jx::test::writeFile(f.dir.path() / "plain", "x");
    EXPECT_FALSE(f.exporter.isFolderWritable(QString::fromStdString((f.dir.path() / "plain").string())));
}
