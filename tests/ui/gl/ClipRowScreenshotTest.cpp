// Six main-track clips of generated media (picture and sound) under a real X
// server, through the real session, the JX module's clip delegates and
// embedded-audio row, and the real image providers: once the session has
// built the filmstrip atlas and the waveform, the clips show cells of the
// test pattern and the row under them shows bars. A screenshot is kept.

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "session/EditorSession.h"
#include "session/ThumbnailServices.h"
#include "ui/editor/timeline/TimelineImageProviders.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/model/PhotoListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace jx::test {
namespace {

constexpr const char *kRowQml = R"(
import QtQuick
import JX
Window {
    required property var vm
    required property var mainModel
    required property var photoModel
    width: 1000; height: 110; visible: true
    color: "#1b1d22"
    Item {
        y: 20; width: 960; height: Theme.trackRowMain
        property int itemCount: clips.count
        property int laneCount: 1
        property bool expandedDisplay: false
        property string trackUuid: ""
        Repeater {
            id: clips
            model: mainModel
            delegate: ClipDelegate { objectName: "clip"; timelineVM: vm; useMainTrackLayout: true }
        }
    }
    MainVideoAudioStripRow {
        y: 66; width: 960; height: Theme.trackRowThin
        clipListModel: mainModel; photoListModel: photoModel; timelineVM: vm
    }
}
)";

TEST(ClipRowScreenshot, FilmstripsAndWaveformsFromGeneratedMedia) {
    QTemporaryDir dir;
    const QString media = QDir(dir.path()).filePath("pattern6s.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=6:size=160x120:rate=10",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=6:sample_rate=48000", "-shortest",
                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-af", "volume='8*t/6':eval=frame", media});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    Project project;
    ASSERT_TRUE(project.create(dir.path().toStdString(), "Row", 1920, 1080));
    const std::filesystem::path folder = project.projectDir();
    project.save(false);
    project.close();
    EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder.string()));
    ASSERT_TRUE(session.hasProject());
    constexpr int64_t kSec = 1'000'000;
    PageState &page = session.project().page();
    page.videoTracks.resize(1);
    page.videoTracks[0].uuid = "video-0";
    for (int i = 0; i < 6; ++i) {
        VideoSlice s = makeSlice("clip-" + std::to_string(i + 1), i * kSec, kSec);
        s.mediaInfo.imagePath = media.toStdString();
        s.mediaInfo.durationUs = 6 * kSec;
        s.mediaInfo.hasAudio = true;
        s.beginUs = i * kSec;
        s.endUs = (i + 1) * kSec;
        page.videoTracks[0].items.push_back(s);
    }
    session.project().recalculateDuration();
    session.rebuildUuidIndex();
    const QString hash = QFileInfo(media).completeBaseName();
    session.ensureAtlasBuilt(hash, media, 0);

    TimelineViewModel vm(&session);
    vm.setPxPerMs(0.15);
    ClipListModel mainModel(&session, "video-0");
    PhotoListModel photoModel(&session, "video-0");

    qmlRegisterSingletonInstance("JX", 1, 0, "EditorSession", &session);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    ThumbnailServices *thumbs = session.thumbnailServices();
    engine.addImageProvider("jxwave", new PictogramImageProvider(thumbs->pictogramCache(), thumbs->pictogramWorker()));
    engine.addImageProvider("jxatlashero", new AtlasHeroImageProvider(thumbs->atlasRegistry()));
    QQmlComponent component(&engine);
    component.setData(kRowQml, QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"vm", QVariant::fromValue<QObject *>(&vm)},
         {"mainModel", QVariant::fromValue<QObject *>(&mainModel)},
         {"photoModel", QVariant::fromValue<QObject *>(&photoModel)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->atlasRegistry()->isReady(hash); }, 30000))
        << "the filmstrip atlas was built";
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->pictogramCache()->lookup(media.toStdString()).present; }, 30000))
        << "the waveform was built";
    QTest::qWait(300); // the queued ready signals reach the strips, which repaint

    // Every delegate mirrors the registry: Ready, with a hero URL seeded.
    QList<QQuickItem *> delegates;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == "clip")
                delegates << child;
            walk(child);
        }
    };
    walk(window->contentItem());
    ASSERT_EQ(delegates.size(), 6);
    for (QQuickItem *d : delegates) {
        EXPECT_EQ(d->property("atlasState").toInt(), ThumbnailAtlasRegistry::Ready);
        EXPECT_TRUE(d->property("atlasReady").toBool());
        EXPECT_GE(d->property("_heroVersion").toInt(), 1);
    }

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    shot.save(QDir(JX_TEST_SCREENSHOT_DIR).filePath("clip_row_real_media.png"));
    // Each clip is 150 px wide: its first cell shows the test pattern, not the bare body.
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(shot.pixelColor(i * 150 + 20, 40), QColor("#2b2b2b")) << "clip " << i;
    // The row under the clips carries bars in the waveform colours.
    int bars = 0;
    for (int x = 0; x < 900; ++x)
        for (int y = 66; y < 86; ++y) {
            const QColor c = shot.pixelColor(x, y);
            bars += c == QColor("#5D626F") || c == QColor("#997D0D");
        }
    EXPECT_GT(bars, 500) << "waveform bars under the clips";
}

} // namespace
} // namespace jx::test
