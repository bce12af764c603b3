// The main road in the real program: the same start-up as the executable
// (AppLaunch: fonts, data root, logging, the composition root and the main
// window), driven through the window like a user would. The steps share one
// running program and build on each other; a step whose piece of the program
// is not there yet skips and says what it looked for, so it starts running
// as soon as that piece joins the window.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include <QAbstractItemModel>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <nlohmann/json.hpp>

#include "app/CompositionRoot.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "editor/CommandStack.h"
#include "main/AppLaunch.h"
#include "main/Startup.h"
#include "main/gl/road/RoadDriver.h"
#include "main/gl/road/RoadLaunch.h"
#include "platform/DataRoot.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "project/TransitionCatalog.h"
#include "project/ProjectFileManager.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/ThumbnailServices.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ToneAnalysis.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/home/model/HomeProjectListModel.h"
#include "ui/home/viewmodel/HomeViewModel.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace fs = std::filesystem;
using namespace jx::road;

namespace {

constexpr int kImportDeadlineMs = 120000;

// What the steps hand on to the ones after them.
struct Road {
    jx::AppLaunch *launch = nullptr;
    bool homeShown = false;
    bool editorOpen = false;
    bool imported = false;
    fs::path video1080;
    fs::path projectDir;
    // Unexpected log lines the log step found, once it ran.
    std::optional<std::size_t> logLinesReported;
};

Road &road() {
    static Road r;
    return r;
}

QQuickWindow *window() { return road().launch ? road().launch->window() : nullptr; }
jx::CompositionRoot *compositionRoot() { return road().launch ? road().launch->compositionRoot() : nullptr; }
jx::EditorSession *session() { return compositionRoot() ? compositionRoot()->session() : nullptr; }

fs::path screenshotDir() {
    const fs::path dir = JX_ROAD_SCREENSHOT_DIR;
    fs::create_directories(dir);
    return dir;
}

void saveShotOf(QQuickWindow *win, const char *name) {
    const QImage shot = grabFresh(win);
    if (!shot.isNull()) shot.save(QString::fromStdString((screenshotDir() / name).string()));
}

void saveShot(const char *name) {
    const QImage shot = grabFresh(window());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString((screenshotDir() / name).string())));
}

nlohmann::json pageJson() { return nlohmann::json(session()->project().page()); }

// What changed between two pages, as a JSON patch (short enough to read in a log).
std::string pageDiff(const nlohmann::json &from, const nlohmann::json &to) {
    return nlohmann::json::diff(from, to).dump();
}

// Roles of every row of a list model, by role number.
std::vector<QVariantMap> rowsOf(QAbstractItemModel *model, std::initializer_list<int> roles) {
    std::vector<QVariantMap> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantMap row;
        for (int role : roles) row.insert(QString::number(role), model->index(r, 0).data(role));
        rows.push_back(row);
    }
    return rows;
}

QAbstractItemModel *clipList() {
    return qobject_cast<QAbstractItemModel *>(window()->property("clipListModel").value<QObject *>());
}

QAbstractItemModel *photoList() {
    return qobject_cast<QAbstractItemModel *>(window()->property("photoListModel").value<QObject *>());
}

// Main-track clips: the videos' list model and the photos' one.
int mainTrackRows() { return clipList()->rowCount() + photoList()->rowCount(); }

QObject *editorVM() { return window()->property("editorVM").value<QObject *>(); }

// The composed canvas as the preview shows it: the preview's picture item
// crops the window grab to where the view model places the canvas in it
// (letterbox and chrome insets left out). Null when the preview is not there.
QImage canvasPixels() {
    QQuickItem *preview = findVisibleItem(window(), QStringLiteral("editorPreview"));
    auto *fbo = preview ? qobject_cast<QQuickItem *>(findNamed(preview, QStringLiteral("previewFbo"))) : nullptr;
    QObject *vm = window()->property("previewVM").value<QObject *>();
    if (!fbo || !vm) return {};
    QPointF topLeft, bottomRight;
    QMetaObject::invokeMethod(vm, "canvasNormToPreviewPx", Q_RETURN_ARG(QPointF, topLeft), Q_ARG(QPointF, QPointF(0, 0)));
    QMetaObject::invokeMethod(vm, "canvasNormToPreviewPx", Q_RETURN_ARG(QPointF, bottomRight),
                              Q_ARG(QPointF, QPointF(1, 1)));
    const QRectF inScene = fbo->mapRectToScene(QRectF(topLeft, bottomRight));
    const qreal dpr = window()->effectiveDevicePixelRatio();
    return grabFresh(window()).copy(QRectF(inScene.topLeft() * dpr, inScene.size() * dpr).toRect());
}

// Seeks through the transport's view model; false when the playhead did not
// get there (no playback controller behind the view model yet).
bool seekTo(qlonglong ms) {
    QMetaObject::invokeMethod(window()->property("controlBarVM").value<QObject *>(), "seekToDisplayedMs",
                              Q_ARG(qlonglong, ms));
    return waitUntil([ms] { return session()->playheadMs() == ms; }, 5000);
}

class MainRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (road().launch) return;
        road().launch = startProgram();
    }

    void SetUp() override { ASSERT_NE(window(), nullptr) << "the program did not start (boot failed)"; }
};

TEST_F(MainRoad, Step1HomePageShows) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), kDeadlineMs));
    ASSERT_TRUE(waitUntil([] { return findVisibleItem(window(), QStringLiteral("newProjectButton")) != nullptr; }))
        << "the home page's new-project button never showed";
    EXPECT_FALSE(session()->hasProject());
    saveShot("road-home.png");
    road().homeShown = true;
}

TEST_F(MainRoad, Step2NewProjectOpensTheEditor) {
    ASSERT_TRUE(road().homeShown) << "the home page did not show";
    ASSERT_TRUE(clickItem(window(), findVisibleItem(window(), QStringLiteral("newProjectButton"))));
    ASSERT_TRUE(waitUntil([] { return session()->hasProject(); })) << "no project opened after 'new project'";
    // The editor page stands once its timeline (or the whole root layout) shows.
    ASSERT_TRUE(waitUntil([] {
        return findVisibleItem(window(), QStringLiteral("editorRoot")) ||
               findVisibleItem(window(), QStringLiteral("timelineView"));
    })) << "the editor page never showed";
    road().projectDir = session()->projectDirPath().toStdString();
    EXPECT_TRUE(fs::is_directory(road().projectDir));
    road().editorOpen = true;
}

TEST_F(MainRoad, Step3ImportThreeFilesThroughTheDropPath) {
    ASSERT_TRUE(road().editorOpen) << "the editor did not open";
    RoadMedia media;
    ASSERT_TRUE(makeRoadMedia(media)) << "ffmpeg could not make the road's media";
    road().video1080 = media.video1080;

    QAbstractItemModel *clips = clipList();
    ASSERT_NE(clips, nullptr);
    ASSERT_NE(photoList(), nullptr);
    ASSERT_EQ(mainTrackRows(), 0);
    jx::ThumbnailAtlasRegistry *atlases = session()->thumbnailServices()->atlasRegistry();
    std::set<QString> readyAtlases, brokenAtlases;
    // Durations as rows first appear: placeholders are in before any probe answers.
    std::vector<qlonglong> firstDurations;
    // The watchers below read this step's locals. They are bound to this
    // context, which goes before those locals: its connections end and the
    // calls still queued to it (the registry signals from its workers) are
    // dropped with it, never run on locals that are gone.
    QObject watchScope;
    QObject::connect(atlases, &jx::ThumbnailAtlasRegistry::atlasReady, &watchScope,
                     [&](const QString &hash) { readyAtlases.insert(hash); });
    QObject::connect(atlases, &jx::ThumbnailAtlasRegistry::atlasBroken, &watchScope,
                     [&](const QString &hash) { brokenAtlases.insert(hash); });
    QObject::connect(clips, &QAbstractItemModel::rowsInserted, &watchScope,
                     [&](const QModelIndex &, int first, int last) {
                         for (int r = first; r <= last; ++r)
                             firstDurations.push_back(
                                 clips->index(r, 0).data(jx::ClipListModel::DurationMsRole).toLongLong());
                     });
    const std::size_t undoBefore = session()->commandStack().undoCount();

    QString dropError;
    ASSERT_TRUE(dropOnMainTrack(road().launch->engine(), editorVM(), media.paths(), &dropError))
        << dropError.toStdString();
    ASSERT_TRUE(waitUntil([&] { return mainTrackRows() == 3; })) << "placeholders did not appear";
    // The videos' placeholders stand in with their fixed length until probed.
    ASSERT_GE(firstDurations.size(), 2u);
    EXPECT_EQ(firstDurations[0], jx::ImportController::kPlaceholderDurationUs / 1000);

    // Real clips: the batch closes and the videos take their own lengths.
    const auto realDurations = [&] {
        std::multiset<qlonglong> d;
        for (int r = 0; r < clips->rowCount(); ++r)
            d.insert(clips->index(r, 0).data(jx::ClipListModel::DurationMsRole).toLongLong());
        return d;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto d = realDurations();
            return !session()->importer()->hasOpenBatches() && mainTrackRows() == 3 &&
                   std::any_of(d.begin(), d.end(), [](qlonglong ms) { return std::llabs(ms - 3000) <= 34; }) &&
                   std::any_of(d.begin(), d.end(), [](qlonglong ms) { return std::llabs(ms - 2500) <= 34; });
        },
        kImportDeadlineMs))
        << "the placeholders were not replaced by the real clips";
    EXPECT_EQ(session()->commandStack().undoCount(), undoBefore + 1) << "the import is one undo entry";

    // The rotated clip keeps its quarter turn.
    int rotatedSlices = 0;
    for (const auto &track : session()->project().page().videoTracks)
        for (const auto &slice : track.items)
            if (slice.rotation % 4 != 0) ++rotatedSlices;
    EXPECT_EQ(rotatedSlices, 1) << "the display-matrix rotation was not carried into the clip";

    // Filmstrips of both videos.
    EXPECT_TRUE(waitUntil([&] { return readyAtlases.size() >= 2 || !brokenAtlases.empty(); }, kImportDeadlineMs))
        << "filmstrips not ready: " << readyAtlases.size() << " of 2";
    EXPECT_TRUE(brokenAtlases.empty()) << "a filmstrip failed to build";
    // Once the clip delegates draw filmstrips, every video clip shows one.
    const auto strips = findItemsOfClass(window(), "TimelineThumbStrip");
    if (!strips.isEmpty()) {
        int filled = 0;
        for (QQuickItem *strip : strips)
            if (!strip->property("atlasId").toString().isEmpty()) ++filled;
        EXPECT_GE(filled, 2) << "clip delegates show no filmstrip";
    }
    saveShot("road-editor-imported.png");
    road().imported = true;
}

// ---- A failed import (its own block: the files it makes and the state it
// checks are its own, and it leaves the project as it found it).
//
// Two files that are not media, named as videos, chosen in the main track's
// file dialog by typing their names: the toast names both with the reason,
// and nothing else changes: the page, the undo history, the selection and
// trim focus, the playhead and the timeline's scroll are as before.
TEST_F(MainRoad, Step3bAFailedImportNamesTheFilesAndChangesNothingElse) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QQuickItem *videoCell = findVisibleItem(window(), QStringLiteral("videoCell"));
    ASSERT_NE(videoCell, nullptr) << "track header not mounted (no visible item named 'videoCell')";
    const fs::path folder = road().video1080.parent_path();
    std::ofstream(folder / "road-notes.mp4") << "Shopping list, not a video\n";
    std::ofstream(folder / "road-empty.mov");

    // The header's buttons wait while a clip holds the edit focus (the import
    // leaves it on its last clip); a user ends it with a click on an empty
    // part of the transport bar.
    if (!session()->trimClipId().isEmpty()) {
        QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"));
        ASSERT_NE(transport, nullptr);
        const QPointF spot = transport->mapToScene(QPointF(transport->width() * 0.25, transport->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, spot.toPoint());
        ASSERT_TRUE(waitUntil([] { return session()->trimClipId().isEmpty(); }, 5000)) << "the edit focus stayed";
    }
    ASSERT_TRUE(seekTo(1200));
    const nlohmann::json pageBefore = pageJson();
    const std::size_t undoBefore = session()->commandStack().undoCount();
    const QString selectedBefore = session()->selectedClipId(), trimBefore = session()->trimClipId();
    auto *flick = qobject_cast<QQuickItem *>(findNamed(window()->contentItem(), QStringLiteral("timelineFlick")));
    ASSERT_NE(flick, nullptr);
    const qreal scrollBefore = flick->property("contentX").toReal();
    QStringList failed;
    // The watcher reads this step's list; it ends with the scope, before the list.
    QObject watchScope;
    QObject::connect(session()->importer(), &jx::ImportController::importFailed, &watchScope,
                     [&](const QString &file, const QString &) { failed << file; });

    // The toast shows for a few seconds only; on a loaded machine the wait
    // for the workers below can outlast it, so its showing is watched.
    QObject *toast = findNamed(window()->contentItem(), QStringLiteral("centerToast"));
    ASSERT_NE(toast, nullptr);
    bool toastShown = false;
    QTimer toastWatch;
    QObject::connect(&toastWatch, &QTimer::timeout, [&] { toastShown = toastShown || toast->property("visible").toBool(); });
    toastWatch.start(5);

    ASSERT_TRUE(clickItem(window(), videoCell));
    QObject *dialog = findNamed(window()->contentItem(), QStringLiteral("importVideoDialog"));
    ASSERT_NE(dialog, nullptr) << "the main track's file dialog is not there";
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }, 10000))
        << "the file dialog did not open; a press on the cell goes to " << pressTarget(window(), videoCell).toStdString()
;
    auto *title = qobject_cast<QQuickItem *>(findNamed(dialog, QStringLiteral("filePickerTitle")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Add videos and photos"));
    auto *field = qobject_cast<QQuickItem *>(findNamed(dialog, QStringLiteral("filePickerPath")));
    ASSERT_NE(field, nullptr);
    saveShot("road-file-dialog.png");
    field->forceActiveFocus();
    const QString typed = QStringLiteral("\"%1\" \"%2\"")
                              .arg(QString::fromStdString((folder / "road-notes.mp4").string()),
                                   QString::fromStdString((folder / "road-empty.mov").string()));
    for (const QChar ch : typed) QTest::keyClick(window(), ch.toLatin1());
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }, 10000)) << "the dialog stayed open";

    ASSERT_TRUE(waitUntil([&] { return failed.size() == 2 && session()->importer()->runningWorkers() == 0; },
                          kImportDeadlineMs))
        << "the failures were not announced: " << failed.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return toastShown; }, 5000)) << "no toast was shown";
    const QString message = toast->property("message").toString();
    EXPECT_TRUE(message.contains(QStringLiteral("Couldn't import road-notes.mp4"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Couldn't import road-empty.mov"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("not a video or picture"))) << message.toStdString();

    EXPECT_EQ(pageJson(), pageBefore) << pageDiff(pageBefore, pageJson());
    EXPECT_EQ(session()->commandStack().undoCount(), undoBefore);
    EXPECT_EQ(session()->selectedClipId(), selectedBefore);
    EXPECT_EQ(session()->trimClipId(), trimBefore) << "the edit focus changed";
    EXPECT_TRUE(waitUntil([] { return session()->playheadMs() == 1200; }, 5000))
        << "the playhead stayed at " << session()->playheadMs();
    EXPECT_TRUE(waitUntil([&] { return std::abs(flick->property("contentX").toReal() - scrollBefore) < 1.0; }, 5000))
        << "the timeline scrolled from " << scrollBefore << " to " << flick->property("contentX").toReal();
    saveShot("road-failed-import.png");
}

TEST_F(MainRoad, Step4PreviewShowsTheComposedFrameAndFollowsAScrub) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QQuickItem *preview = findVisibleItem(window(), QStringLiteral("editorPreview"));
    ASSERT_NE(preview, nullptr) << "preview item not mounted (no visible item named 'editorPreview')";

    // The first clip's frame at 1 s as ffmpeg decodes it, against the canvas
    // as the preview shows it.
    const fs::path ref = road().video1080.parent_path() / "road-ref-1000.png";
    ASSERT_TRUE(jx::test::runFfmpeg({"-ss", "1.0", "-i", road().video1080.string(), "-frames:v", "1", ref.string()}));
    ASSERT_TRUE(seekTo(1000)) << "seeking does not move the playhead (no playback controller composed)";
    QImage shown;
    const QImage source(QString::fromStdString(ref.string()));
    ASSERT_FALSE(source.isNull());
    // Wait until the preview settles on a picture that matches the source.
    double diff = 255.0;
    waitUntil(
        [&] {
            shown = canvasPixels();
            if (shown.isNull()) return false;
            // The left half: the photo imported beside the clip sits over
            // the right half of the composed frame.
            const QImage expected = source.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            diff = meanAbsDiff(shown.copy(0, 0, shown.width() / 2, shown.height()),
                               expected.copy(0, 0, shown.width() / 2, shown.height()));
            return diff < 24.0;
        },
        kDeadlineMs);
    shown.save(QString::fromStdString((screenshotDir() / "road-preview-1000.png").string()));
    EXPECT_LT(diff, 24.0) << "the preview does not show the decoded source frame";

    // A scrub into the second clip (another picture altogether) changes it.
    ASSERT_TRUE(seekTo(4000));
    EXPECT_TRUE(waitUntil([&] {
        const QImage now = canvasPixels();
        return now.size() == shown.size() && meanAbsDiff(now, shown) > 4.0;
    }))
        << "the preview did not follow the scrub";
}

// A click on the bar where no control is, between the history buttons and
// the transport: the page takes it and ends any edit focus.
void leaveEditFocus(QQuickItem *transport) {
    const QPointF spot = transport->mapToScene(QPointF(transport->width() * 0.25, transport->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, spot.toPoint());
    EXPECT_TRUE(waitUntil([] { return session()->trimClipId().isEmpty(); }, 5000)) << "the edit focus stayed";
}

// One edit: one more undo entry; undo gives back the page before it, redo the page after it.
void checkEditUndoRedo(const char *what, const std::function<bool()> &edit) {
    SCOPED_TRACE(what);
    const nlohmann::json before = pageJson();
    const std::size_t undoBefore = session()->commandStack().undoCount();
    ASSERT_TRUE(edit()) << what << " was refused";
    ASSERT_TRUE(waitUntil([&] { return session()->commandStack().undoCount() == undoBefore + 1; }))
        << what << " left no single undo entry";
    const nlohmann::json after = pageJson();
    ASSERT_FALSE(before == after) << what << " changed nothing";
    session()->undo();
    EXPECT_TRUE(pageJson() == before) << "undo of " << what << " left: " << pageDiff(before, pageJson());
    session()->redo();
    EXPECT_TRUE(pageJson() == after) << "redo of " << what << " left: " << pageDiff(after, pageJson());
}

// The transition family the road picks: the first dissolve tile.
constexpr int kRoadTransitionFamily = 3;

// The junction button a user sees between the first two clips of the main
// track. Both clips put one on the junction (the left one's right edge, the
// right one's left edge) and either opens the same junction; the one on top
// takes the click: the selected clip's delegate is raised above its
// neighbours, else the later delegate lies above the earlier one.
QQuickItem *junctionButton(const QString &leftId, const QString &rightId) {
    QQuickItem *ofLeft = nullptr, *ofRight = nullptr;
    for (QQuickItem *handle : findItemsOfClass(window(), "SliceSideHandle")) {
        const QString clip = handle->property("clipId").toString();
        const bool isLeft = handle->property("isLeft").toBool();
        if (handle->property("sliceState").toString() == QLatin1String("trim")) continue;
        if (clip == rightId && isLeft) ofRight = handle;
        if (clip == leftId && !isLeft) ofLeft = handle;
    }
    if (ofLeft && ofRight && ofLeft->parentItem() && ofRight->parentItem())
        return ofLeft->parentItem()->z() > ofRight->parentItem()->z() ? ofLeft : ofRight;
    return ofRight ? ofRight : ofLeft;
}

// The transition sheet as a user works it: a click on the junction button
// of the split opens it, a click on a tile picks the family, Confirm closes it.
bool applyTransitionByClicks(QObject *panel) {
    const QString left = clipList()->index(0, 0).data(jx::ClipListModel::IdRole).toString();
    const QString right = clipList()->index(1, 0).data(jx::ClipListModel::IdRole).toString();
    QQuickItem *junction = nullptr;
    if (!waitUntil([&] { return (junction = junctionButton(left, right)) != nullptr; }, 5000)) {
        ADD_FAILURE() << "no junction button shows between the first two clips";
        return false;
    }
    clickItem(window(), junction);
    if (!waitUntil([&] { return panel->property("isOpen").toBool(); }, 5000)) {
        QStringList handles;
        for (QQuickItem *h : findItemsOfClass(window(), "SliceSideHandle")) {
            const QRectF r = h->mapRectToScene(QRectF(0, 0, h->width(), h->height()));
            handles << QStringLiteral("%1/%2/%3 at %4,%5 %6x%7")
                           .arg(h->property("clipId").toString().left(8), h->property("isLeft").toString(),
                                h->property("sliceState").toString())
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height());
        }
        ADD_FAILURE() << "the junction button opened no transition sheet; a press on it goes to "
                      << pressTarget(window(), junction).toStdString() << "; handles: "
                      << handles.join(QStringLiteral("; ")).toStdString();
        return false;
    }
    EXPECT_EQ(panel->property("rightSliceUuid").toString(), right);
    // The sheet slides up; its tiles take clicks once it stands.
    QQuickItem *tile = nullptr;
    if (!waitUntil(
            [&] {
                QQuickItem *sheet = findVisibleItem(window(), QStringLiteral("transitionSheet"));
                tile = findVisibleItem(window(), QStringLiteral("transitionTile%1").arg(kRoadTransitionFamily));
                return sheet && sheet->isEnabled() && tile && std::abs(sheet->property("_openOffset").toDouble()) < 1e-3;
            },
            5000)) {
        ADD_FAILURE() << "the transition sheet did not slide up with its tiles";
        return false;
    }
    saveShot("road-transition-sheet.png");
    clickItem(window(), tile);
    if (!waitUntil([&] { return panel->property("selectedFamily").toInt() == kRoadTransitionFamily; }, 5000)) {
        ADD_FAILURE() << "a click on the tile did not pick its family; it goes to " << pressTarget(window(), tile).toStdString();
        return false;
    }
    QQuickItem *confirm = findVisibleItem(window(), QStringLiteral("transitionConfirm"));
    if (!confirm || !clickItem(window(), confirm)) {
        ADD_FAILURE() << "the transition sheet shows no Confirm button";
        return false;
    }
    if (!waitUntil([&] { return !panel->property("isOpen").toBool(); }, 5000)) {
        ADD_FAILURE() << "Confirm left the transition sheet open; a click on it goes to "
                      << pressTarget(window(), confirm).toStdString();
        return false;
    }
    return true;
}

TEST_F(MainRoad, Step5TrimTextSplitAndTransitionWithUndoAndRedo) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    checkEditUndoRedo("trim of the first clip's head through the trim sheet", [&] {
        const QString first = clipList()->index(0, 0).data(jx::ClipListModel::IdRole).toString();
        session()->setSelectedClipIdFromUserClick(first);
        const qlonglong savedBeginUs = session()->sliceTrimInfo(first).value(QStringLiteral("beginUs")).toLongLong();
        // Ctrl+T opens the sheet for the selected clip; it is in place once
        // its slide has ended.
        QTest::keyClick(window(), Qt::Key_T, Qt::ControlModifier);
        QQuickItem *sheet = nullptr;
        QObject *vm = nullptr;
        const bool opened = waitUntil([&] {
            sheet = findVisibleItem(window(), QStringLiteral("trimPanel"));
            vm = sheet ? sheet->property("vm").value<QObject *>() : nullptr;
            return vm && vm->property("isOpen").toBool() && sheet->y() == 0;
        }, 5000);
        if (!opened) {
            ADD_FAILURE() << "Ctrl+T did not bring up the trim sheet";
            return false;
        }
        QQuickItem *strip = qobject_cast<QQuickItem *>(findNamed(sheet, QStringLiteral("trimStripArea")));
        QQuickItem *handle = qobject_cast<QQuickItem *>(findNamed(sheet, QStringLiteral("trimLeftDrag")));
        if (!strip || !handle) {
            ADD_FAILURE() << "the trim sheet has no filmstrip or left handle";
            return false;
        }
        // The left handle dragged 40 px to the right, in small steps as a
        // hand moves: the head is cut by 40 px at the strip's scale.
        const double pxPerSec = strip->property("pxPerSec").toDouble();
        const QPoint press = handle->mapToScene(QPointF(handle->width() / 2.0, handle->height() / 2.0)).toPoint();
        QTest::mouseMove(window(), press);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, press);
        for (int dx = 5; dx <= 40; dx += 5) QTest::mouseMove(window(), press + QPoint(dx, 0));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, press + QPoint(40, 0));
        const double expectedBeginSec = savedBeginUs / 1e6 + 40.0 / pxPerSec;
        EXPECT_NEAR(vm->property("workingBeginSeconds").toDouble(), expectedBeginSec, 1.0 / pxPerSec)
            << "the head moved by other than 40 px at " << pxPerSec << " px/s";
        saveShot("road-trim-sheet.png");
        if (!clickItem(window(), qobject_cast<QQuickItem *>(findNamed(sheet, QStringLiteral("trimConfirm"))))) {
            ADD_FAILURE() << "the trim sheet's confirm button is not shown";
            return false;
        }
        if (!waitUntil([&] { return !vm->property("isOpen").toBool(); }, 5000)) {
            ADD_FAILURE() << "Confirm did not close the trim sheet";
            return false;
        }
        const qlonglong beginUs = session()->sliceTrimInfo(first).value(QStringLiteral("beginUs")).toLongLong();
        EXPECT_NEAR(beginUs / 1e6, expectedBeginSec, 1.0 / pxPerSec) << "the confirmed head is not the dragged one";
        return beginUs > savedBeginUs;
    });
    // The main track stays gapless: it still starts at 0 and every clip
    // starts where the one before it ends.
    {
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (const auto &slice : session()->project().page().videoTracks.front().items)
            spans.emplace_back(slice.startTimeUs, slice.startTimeUs + slice.displayDurationUs);
        std::sort(spans.begin(), spans.end());
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans.front().first, 0) << "the head trim left a gap before the main track's first clip";
        for (size_t k = 1; k < spans.size(); ++k)
            EXPECT_EQ(spans[k].first, spans[k - 1].second) << "a gap or overlap at junction " << k;
    }
    // A text over the clip, by a click on the text lane's icon in the header
    // band (live once no clip holds the edit focus).
    if (!session()->trimClipId().isEmpty())
        if (QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"))) leaveEditFocus(transport);
    checkEditUndoRedo("a text over the clip", [&] {
        QQuickItem *cell = findVisibleItem(window(), QStringLiteral("textCell0"));
        QQuickItem *button = cell ? cell->findChild<QQuickItem *>(QStringLiteral("button")) : nullptr;
        if (!button || !waitUntil([&] { return button->isEnabled(); }, 5000)) {
            ADD_FAILURE() << "the text lane's header icon is missing or disabled";
            return false;
        }
        const auto texts = [] {
            std::size_t n = 0;
            for (const auto &track : session()->project().page().subtitleTracks) n += track.items.size();
            return n;
        };
        const std::size_t textsBefore = texts();
        clickItem(window(), button);
        return waitUntil([&] { return texts() == textsBefore + 1; }, 5000);
    });

    ASSERT_TRUE(seekTo(1500)) << "split needs a seek, which does not move the playhead (no playback controller composed)";
    QObject *clipEdit = session()->property("clipEdit").value<QObject *>();
    ASSERT_NE(clipEdit, nullptr);
    // The split cuts the selected clip, as after a click on it.
    session()->setSelectedClipId(clipList()->index(0, 0).data(jx::ClipListModel::IdRole).toString());
    checkEditUndoRedo("split at the playhead", [&] {
        bool ok = false;
        QMetaObject::invokeMethod(clipEdit, "splitAtPlayhead", Q_RETURN_ARG(bool, ok));
        return ok;
    });
    QObject *transitionPanel = window()->property("transitionPanelVM").value<QObject *>();
    ASSERT_NE(transitionPanel, nullptr) << "the transition panel is not composed (transitionPanelVM is null)";
    // The text and the split may leave a clip in edit focus, which dims the
    // junction buttons: a click on the bar ends it first, as a user's would.
    QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"));
    ASSERT_NE(transport, nullptr);
    leaveEditFocus(transport);
    checkEditUndoRedo("a transition at the junction", [&] { return applyTransitionByClicks(transitionPanel); });
    // The junction of the split holds the chosen family after the redo.
    const QString right = clipList()->index(1, 0).data(jx::ClipListModel::IdRole).toString();
    bool found = false;
    for (const auto &slice : session()->project().page().videoTracks.front().items)
        if (QString::fromStdString(slice.uuid) == right) {
            found = true;
            EXPECT_EQ(jx::transitionFamilyOf(static_cast<jx::TransitionType>(slice.transition.type)), kRoadTransitionFamily)
                << "the junction holds no transition of the chosen family after the redo";
            EXPECT_GT(slice.transition.intervalUs, 0);
        }
    EXPECT_TRUE(found);
}

// The effect sheet as a user works it: the clip toolbar's FX cell opens it on
// the selected clip, a click on a tile picks the effect, the tick keeps it.
constexpr const char *kRoadEffectKey = "E727A8C88E83D6DDFA1C3C70AB4B0C22"; // first basic tile

bool applyEffectByClicks(QObject *panel) {
    QQuickItem *cell = nullptr;
    if (!waitUntil([&] { return (cell = findVisibleItem(window(), QStringLiteral("cell_fx"))) != nullptr; }, 5000)) {
        ADD_FAILURE() << "the clip toolbar shows no FX cell";
        return false;
    }
    clickItem(window(), cell);
    if (!waitUntil([&] { return panel->property("isOpen").toBool(); }, 5000)) {
        ADD_FAILURE() << "the FX cell opened no sheet; a press on it goes to " << pressTarget(window(), cell).toStdString();
        return false;
    }
    QQuickItem *tile = nullptr;
    if (!waitUntil(
            [&] {
                tile = findVisibleItem(window(), QStringLiteral("fxTile_%1").arg(QLatin1String(kRoadEffectKey)));
                QQuickItem *sheet = findVisibleItem(window(), QStringLiteral("fxPanel"));
                return tile && sheet && sheet->isEnabled() && std::abs(sheet->property("_openOffset").toDouble()) < 1e-3;
            },
            5000)) {
        ADD_FAILURE() << "the FX sheet did not show its first basic tile";
        return false;
    }
    saveShot("road-fx-sheet.png");
    clickItem(window(), tile);
    if (!waitUntil([&] { return panel->property("selectedKey").toString() == QLatin1String(kRoadEffectKey); }, 5000)) {
        ADD_FAILURE() << "a click on the tile did not pick its effect; it goes to " << pressTarget(window(), tile).toStdString();
        return false;
    }
    QQuickItem *confirm = findVisibleItem(window(), QStringLiteral("fxConfirm"));
    if (!confirm || !clickItem(window(), confirm)) {
        ADD_FAILURE() << "the FX sheet shows no tick";
        return false;
    }
    if (!waitUntil([&] { return !panel->property("isOpen").toBool(); }, 5000)) {
        ADD_FAILURE() << "the tick left the FX sheet open; a click on it goes to " << pressTarget(window(), confirm).toStdString();
        return false;
    }
    return true;
}

TEST_F(MainRoad, Step5bAnEffectOnTheFirstClipByClicksWithUndoAndRedo) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QObject *fxPanel = window()->property("fxPanelVM").value<QObject *>();
    ASSERT_NE(fxPanel, nullptr) << "the FX panel is not composed";
    const QString first = clipList()->index(0, 0).data(jx::ClipListModel::IdRole).toString();
    session()->setSelectedClipId(first);
    const auto effectKeyOfFirst = [&] {
        for (const auto &slice : session()->project().page().videoTracks.front().items)
            if (QString::fromStdString(slice.uuid) == first)
                return slice.fxParametersArray.empty() ? std::string() : slice.fxParametersArray.front().uniqueKey;
        return std::string("(clip gone)");
    };
    ASSERT_EQ(effectKeyOfFirst(), "");
    checkEditUndoRedo("an effect on the first clip", [&] { return applyEffectByClicks(fxPanel); });
    EXPECT_EQ(effectKeyOfFirst(), kRoadEffectKey);
    // The later steps compare the export with the preview of the plain clips.
    session()->undo();
    EXPECT_EQ(effectKeyOfFirst(), "");
}

// ---- Fade sheet (self-contained) ------------------------------------------------------

// The first clip's fade-in, in microseconds; -1 when the clip is gone.
int64_t fadeInUsOf(const QString &uuid) {
    for (const auto &slice : session()->project().page().videoTracks.front().items)
        if (QString::fromStdString(slice.uuid) == uuid) return slice.fadeInIntervalUs;
    return -1;
}

// Drags a slider's handle to the given value, in small steps as a hand moves.
void dragSliderTo(QQuickItem *slider, double value) {
    QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    ASSERT_NE(handle, nullptr);
    const double to = slider->property("to").toDouble();
    const double left = slider->property("leftPadding").toDouble() + handle->width() / 2;
    const double span = slider->property("availableWidth").toDouble() - handle->width();
    const QPointF centre = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    const QPointF target = slider->mapToScene(QPointF(left + value / to * span, slider->height() / 2));
    const QPoint from = centre.toPoint();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 8;
    QPoint at = from;
    for (int step = 1; step <= steps; ++step) {
        at = QPoint(int(std::lround(from.x() + (target.x() - from.x()) * step / steps)), from.y());
        QTest::mouseMove(window(), at);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at);
}

// A user opens the fade sheet from the clip toolbar's Fade cell on a video
// clip, drags the fade-in to 1.0 s and confirms: one undo entry that undo and
// redo take back and put again. The step leaves the project as it found it.
TEST_F(MainRoad, Step5eFadeInOnAVideoClipThroughTheFadeSheet) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QObject *fadePanel = window()->property("fadePanelVM").value<QObject *>();
    ASSERT_NE(fadePanel, nullptr) << "the fade panel is not composed";
    // A fade of 1.0 s needs a clip of more than 2 s: the first such video clip.
    QString first;
    int64_t firstStartUs = INT64_MAX;
    for (const auto &slice : session()->project().page().videoTracks.front().items)
        if (slice.mediaInfo.type == jx::kMediaTypeVideo && slice.displayDurationUs >= 2'200'000 &&
            slice.startTimeUs < firstStartUs) {
            first = QString::fromStdString(slice.uuid);
            firstStartUs = slice.startTimeUs;
        }
    ASSERT_FALSE(first.isEmpty()) << "no video clip of the main track is long enough for a 1 s fade";
    ASSERT_EQ(fadeInUsOf(first), 0);
    // Whatever happens below, neither the sheet nor the fade stays for the
    // next steps, which play and export the plain clips.
    struct Restorer {
        QObject *vm;
        std::size_t undoBefore;
        ~Restorer() {
            if (vm->property("isOpen").toBool()) QMetaObject::invokeMethod(vm, "cancel");
            if (session()->commandStack().undoCount() > undoBefore) session()->undo();
        }
    } restorer{fadePanel, session()->commandStack().undoCount()};
    // The playhead inside the clip, as after a user's click on it.
    ASSERT_TRUE(seekTo(firstStartUs / 1000 + 500));
    session()->setSelectedClipId(first);
    checkEditUndoRedo("a fade-in on a video clip", [&] {
        QQuickItem *cell = nullptr;
        if (!waitUntil([&] { return (cell = findVisibleItem(window(), QStringLiteral("cell_fade"))) != nullptr; }, 5000)) {
            ADD_FAILURE() << "the clip toolbar shows no Fade cell";
            return false;
        }
        EXPECT_EQ(session()->selectedClipId().toStdString(), first.toStdString());
        clickItem(window(), cell);
        if (!waitUntil([&] { return fadePanel->property("isOpen").toBool(); }, 5000)) {
            ADD_FAILURE() << "the Fade cell opened no sheet; a press on it goes to " << pressTarget(window(), cell).toStdString();
            return false;
        }
        EXPECT_EQ(fadePanel->property("clipUuid").toString().toStdString(), first.toStdString());
        QQuickItem *slider = nullptr;
        if (!waitUntil(
                [&] {
                    QQuickItem *sheet = findVisibleItem(window(), QStringLiteral("fadePanel"));
                    slider = findVisibleItem(window(), QStringLiteral("fadeInRowSlider"));
                    return sheet && sheet->isEnabled() && slider &&
                           std::abs(sheet->property("_openOffset").toDouble()) < 1e-3;
                },
                5000)) {
            ADD_FAILURE() << "the fade sheet did not slide up with its sliders";
            return false;
        }
        // A little past 1.0: the stored length is cut down to a tenth.
        dragSliderTo(slider, 1.02);
        if (!waitUntil([&] { return std::abs(fadePanel->property("fadeInSeconds").toDouble() - 1.0) < 1e-9; }, 5000)) {
            ADD_FAILURE() << "the fade-in reads " << fadePanel->property("fadeInSeconds").toDouble()
                          << " s after the drag; a press on the slider goes to " << pressTarget(window(), slider).toStdString();
            return false;
        }
        saveShot("road-fade-sheet.png");
        QQuickItem *confirm = findVisibleItem(window(), QStringLiteral("fadeConfirm"));
        if (!confirm || !clickItem(window(), confirm)) {
            ADD_FAILURE() << "the fade sheet shows no tick";
            return false;
        }
        if (!waitUntil([&] { return !fadePanel->property("isOpen").toBool(); }, 5000)) {
            ADD_FAILURE() << "the tick left the fade sheet open";
            return false;
        }
        return true;
    });
    EXPECT_EQ(fadeInUsOf(first), 1'000'000);
}

// ---- Reorder by dragging (self-contained) ---------------------------------------------

// The main track's slice uuids in time order.
std::vector<std::string> mainTrackOrder() {
    std::vector<std::pair<int64_t, std::string>> slices;
    for (const auto &slice : session()->project().page().videoTracks.front().items)
        slices.emplace_back(slice.startTimeUs, slice.uuid);
    std::sort(slices.begin(), slices.end());
    std::vector<std::string> order;
    for (const auto &s : slices) order.push_back(s.second);
    return order;
}

// The main-track delegate (video or photo) that draws the slice.
QQuickItem *mainTrackDelegateOf(const std::string &uuid) {
    QQuickItem *row = findVisibleItem(window(), QStringLiteral("mainVideoRow"));
    if (!row) return nullptr;
    for (QQuickItem *child : row->childItems())
        // Video delegates name their slice `clipId`, photo delegates `id`.
        if (const QString id = child->property("clipId").toString() + child->property("id").toString();
            id.toStdString() == uuid && child->isVisible())
            return child;
    return nullptr;
}

// The page as it stands once what came before has finished moving: the
// preview's place on three frames in a row.
QRectF settledRectOf(QQuickItem *item) {
    const auto rect = [item] { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    QRectF last = rect();
    int stillFrames = 0;
    waitUntil([&] {
        grabFresh(window());
        const QRectF now = rect();
        stillFrames = now == last ? stillFrames + 1 : 0;
        last = now;
        return stillFrames >= 3;
    });
    return last;
}

// Presses a main-track clip off the viewport's centre, holds it until the
// lane turns into cards, drags it `cards` card pitches and lets go, checking
// on the way what the user sees: the held card under the pointer, a caret
// within a card of the pointer, and a page that does not move.
void dragMainClipByCards(const std::string &uuid, int cards, const char *shot) {
    SCOPED_TRACE(shot);
    QObject *timeline = window()->property("timelineVM").value<QObject *>();
    ASSERT_NE(timeline, nullptr);
    // The clip starts a quarter of its length before the viewport's centre
    // (where the playhead is held), so a press on its visible part's right
    // half lies well away from that centre.
    for (const auto &slice : session()->project().page().videoTracks.front().items)
        if (slice.uuid == uuid) ASSERT_TRUE(seekTo(slice.startTimeUs / 1000 + slice.displayDurationUs / 4000));
    QQuickItem *clip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (clip = mainTrackDelegateOf(uuid)) != nullptr; }, 5000))
        << "no delegate draws the clip";
    QQuickItem *flick = findVisibleItem(window(), QStringLiteral("timelineFlick"));
    QQuickItem *preview = findVisibleItem(window(), QStringLiteral("editorPreview"));
    QQuickItem *timelineView = findVisibleItem(window(), QStringLiteral("timelineView"));
    ASSERT_TRUE(flick && preview && timelineView);
    const QRectF previewBefore = settledRectOf(preview);
    const qreal timelineHeightBefore = timelineView->height();
    const QRectF shown = clip->mapRectToScene(QRectF(0, 0, clip->width(), clip->height()))
                             .intersected(flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height())));
    ASSERT_GT(shown.width(), 8) << "the clip is outside the viewport";
    const QPoint press(int(shown.left() + shown.width() * 0.75), int(shown.center().y()));

    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, press);
    const bool cardMode = waitUntil(
        [&] { return timeline->property("draggingKind").toString() == QLatin1String("video"); }, 5000);
    if (!cardMode) QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_TRUE(cardMode) << "holding the clip did not start a reorder; the press went to "
                          << pressTarget(window(), clip).toStdString();
    EXPECT_TRUE(waitUntil([&] { return std::abs(clip->mapToScene(QPointF(clip->width() / 2, 0)).x() - press.x()) <= 1.5; },
                          5000))
        << "the held card is not under the pointer: its centre is at "
        << clip->mapToScene(QPointF(clip->width() / 2, 0)).x() << ", the pointer at " << press.x();
    // Card pitches (41 px), in small steps as a hand moves.
    constexpr int kPitch = 41;
    QPoint at = press;
    const int steps = 6;
    for (int step = 1; step <= steps; ++step) {
        at.setX(press.x() + cards * kPitch * step / steps);
        QTest::mouseMove(window(), at);
    }
    QQuickItem *caret = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (caret = findVisibleItem(window(), QStringLiteral("insertCaret"))) != nullptr; },
                          5000))
        << "no caret shows where the card will land";
    if (caret) {
        const qreal caretX = caret->mapToScene(QPointF(caret->width() / 2, 0)).x();
        EXPECT_LE(std::abs(caretX - at.x()), kPitch) << "the caret is not under the pointer";
    }
    saveShot(shot);
    EXPECT_EQ(preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height())), previewBefore)
        << "the preview moved or resized when the lane turned into cards";
    EXPECT_EQ(timelineView->height(), timelineHeightBefore) << "the timeline changed height in card mode";
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(waitUntil([&] { return timeline->property("draggingSliceId").toString().isEmpty(); }, 5000));
}

// A user drags the third clip of the main track one card to the left: it
// lands between the first two as one undo entry. The last clip (the photo)
// is held and dragged the same way. Undo puts the order back each time.
TEST_F(MainRoad, Step5cDraggingTheThirdClipBetweenTheFirstTwoReordersIt) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    const std::vector<std::string> before = mainTrackOrder();
    ASSERT_GE(before.size(), 3u);
    if (!session()->trimClipId().isEmpty())
        if (QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"))) leaveEditFocus(transport);
    const std::size_t undoBefore = session()->commandStack().undoCount();
    const nlohmann::json pageBefore = pageJson();

    dragMainClipByCards(before[2], -1, "road-reorder-drag.png");
    std::vector<std::string> expected = before;
    std::swap(expected[1], expected[2]);
    EXPECT_EQ(mainTrackOrder(), expected) << "the third clip did not land between the first two";
    EXPECT_EQ(session()->commandStack().undoCount(), undoBefore + 1) << "the reorder is one undo entry";
    // The later steps work on the order the import made.
    session()->undo();
    EXPECT_EQ(mainTrackOrder(), before);
    EXPECT_TRUE(pageJson() == pageBefore) << "undo of the reorder left: " << pageDiff(pageBefore, pageJson());

    const std::size_t n = before.size();
    dragMainClipByCards(before[n - 1], -1, "road-reorder-drag-last.png");
    expected = before;
    std::swap(expected[n - 2], expected[n - 1]);
    EXPECT_EQ(mainTrackOrder(), expected) << "the last clip did not land before the one before it";
    EXPECT_EQ(session()->commandStack().undoCount(), undoBefore + 1);
    session()->undo();
    EXPECT_EQ(mainTrackOrder(), before);
}

// ---- Typing into a new text (self-contained) -------------------------------------------

// A user adds a text from the text lane's header icon, clicks it in the
// preview and types: the text style panel opens with the default words
// selected, the typing replaces them, and the text's chip on the timeline
// shows the new words. Undo takes the typing and the text back.
TEST_F(MainRoad, Step5dTypingIntoANewTextReplacesItsWords) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    if (!session()->trimClipId().isEmpty())
        if (QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"))) leaveEditFocus(transport);
    const std::size_t undoBefore = session()->commandStack().undoCount();
    const auto textUuids = [] {
        std::set<std::string> ids;
        for (const auto &track : session()->project().page().subtitleTracks)
            for (const auto &item : track.items) ids.insert(item.uuid);
        return ids;
    };
    const std::set<std::string> before = textUuids();
    QQuickItem *cell = findVisibleItem(window(), QStringLiteral("textCell0"));
    QQuickItem *button = cell ? cell->findChild<QQuickItem *>(QStringLiteral("button")) : nullptr;
    ASSERT_TRUE(button && waitUntil([&] { return button->isEnabled(); }, 5000)) << "no live text lane icon";
    ASSERT_TRUE(clickItem(window(), button));
    std::string added;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const std::string &id : textUuids())
                if (!before.count(id)) added = id;
            return !added.empty();
        },
        5000))
        << "the text lane's icon added no text";
    const auto content = [&] {
        for (const auto &track : session()->project().page().subtitleTracks)
            for (const auto &item : track.items)
                if (item.uuid == added) return item.content;
        return std::string("(gone)");
    };
    const std::string defaultWords = content();
    ASSERT_FALSE(defaultWords.empty());

    // A click on the text in the preview.
    QQuickItem *frame = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (frame = findVisibleItem(window(), QStringLiteral("previewMoveArea"))) != nullptr; },
                          5000))
        << "the new text shows no selection frame in the preview";
    ASSERT_TRUE(clickItem(window(), frame));
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            field = findVisibleItem(window(), QStringLiteral("textContentEdit"));
            return field && field->hasActiveFocus();
        },
        5000))
        << "a click on the text opened no text panel with the caret in it; the click went to "
        << pressTarget(window(), frame).toStdString();
    EXPECT_EQ(field->property("selectedText").toString().toStdString(), defaultWords)
        << "the default words are not selected";
    saveShot("road-text-panel.png");
    for (const char key : std::string("Hello")) QTest::keyClick(window(), key);
    EXPECT_TRUE(waitUntil([&] { return content() == "Hello"; }, 5000)) << "the text holds '" << content() << "'";
    // The chip on the timeline shows the typed words.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (QQuickItem *label : findItemsOfClass(window(), "QQuickText"))
                if (label->objectName() == QLatin1String("textLabel") &&
                    label->property("text").toString() == QLatin1String("Hello"))
                    return true;
            return false;
        },
        5000))
        << "the timeline chip does not show the typed words";
    // The text and its typing are two undo entries; both go back.
    EXPECT_EQ(session()->commandStack().undoCount(), undoBefore + 2);
    session()->undo();
    EXPECT_EQ(content(), defaultWords);
    session()->undo();
    EXPECT_EQ(textUuids(), before);
    if (QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"))) leaveEditFocus(transport);
}

// The clip's own sound as the file holds it: the left channel of its first
// `seconds`, decoded by ffmpeg at the output's rate.
std::vector<double> sourceLeftChannel(const fs::path &media, double seconds) {
    const fs::path raw = media.parent_path() / (media.stem().string() + "-left.raw");
    if (!jx::test::runFfmpeg({"-i", media.string(), "-t", std::to_string(seconds), "-vn", "-ac", "2", "-ar", "48000",
                              "-f", "s16le", "-c:a", "pcm_s16le", raw.string()}))
        return {};
    const std::string bytes = jx::test::readFile(raw);
    std::vector<int16_t> pcm(bytes.size() / sizeof(int16_t));
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(int16_t));
    return jx::test::channelOf(pcm, 2, 0);
}

TEST_F(MainRoad, Step6PlayThreeSecondsWithTheSineOnTheAudioOutput) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"));
    ASSERT_NE(transport, nullptr) << "transport bar not mounted (no visible item named 'transportBar')";
    auto *play = qobject_cast<QQuickItem *>(findNamed(transport, QStringLiteral("playButton")));
    ASSERT_NE(play, nullptr) << "the transport bar has no 'playButton'";
    ASSERT_TRUE(seekTo(0));

    // The text added in the edit step is still in edit (trim) focus: the
    // bar is dimmed and inert, and a click on it falls through to the page,
    // which ends the edit mode without playing.
    if (!session()->trimClipId().isEmpty()) {
        EXPECT_FALSE(transport->isEnabled()) << "a clip in edit focus leaves the transport bar live";
        ASSERT_TRUE(clickItem(window(), play));
        ASSERT_TRUE(waitUntil([] { return session()->trimClipId().isEmpty(); }, 5000))
            << "a click on the inert bar did not end the edit mode";
        EXPECT_FALSE(session()->playing()) << "a click on the inert bar started playback";
    }
    ASSERT_TRUE(waitUntil([&] { return transport->isEnabled() && play->isEnabled(); }, 5000))
        << "the play button stays disabled";

    const fs::path audioOut = std::getenv("SDL_DISKAUDIOFILE");
    const auto audioBytesBefore = fs::exists(audioOut) ? fs::file_size(audioOut) : 0;
    ASSERT_TRUE(clickItem(window(), play));
    ASSERT_TRUE(waitUntil([] { return session()->playing(); }, 5000))
        << "a click on the transport bar's play button did not start playback";
    // The playhead only moves forward while playing.
    qlonglong last = 0;
    bool monotonic = true;
    const bool reached = waitUntil(
        [&] {
            const qlonglong now = session()->playheadMs();
            monotonic = monotonic && now >= last;
            last = now;
            return now >= 2900 || !session()->playing();
        },
        20000);
    ASSERT_TRUE(clickItem(window(), play));
    EXPECT_TRUE(waitUntil([] { return !session()->playing(); }, 5000)) << "a second click did not pause";
    EXPECT_TRUE(reached && last >= 2900) << "the playhead stopped at " << last << " ms";
    EXPECT_TRUE(monotonic) << "the playhead went backwards while playing";

    // What the disk driver wrote meanwhile (48 kHz stereo S16) holds the
    // clip's 440 Hz sine at the level the file holds it: a clip at volume 1
    // plays at unity gain. (The file is stereo with the generated mono sine
    // on both channels at -3.01 dB each, the constant-power placement of the
    // encoder's upmix, so the reference is measured from the file itself,
    // not from the generator's amplitude.)
    ASSERT_TRUE(fs::exists(audioOut));
    std::ifstream in(audioOut, std::ios::binary);
    in.seekg(std::streamoff(audioBytesBefore));
    std::vector<int16_t> pcm;
    int16_t sample = 0;
    while (in.read(reinterpret_cast<char *>(&sample), sizeof sample)) pcm.push_back(sample);
    const std::vector<double> left = jx::test::channelOf(pcm, 2, 0);
    ASSERT_GT(left.size(), 48000u) << "the audio output wrote less than a second while playing";
    // The loudest second is the clip's sine.
    double bestRms = 0.0;
    size_t bestAt = 0;
    for (size_t at = 0; at + 48000 <= left.size(); at += 24000) {
        const double rms = jx::test::rmsOf(left, at, at + 48000);
        if (rms > bestRms) bestRms = rms, bestAt = at;
    }
    const std::vector<double> second(left.begin() + long(bestAt), left.begin() + long(bestAt + 48000));
    EXPECT_NEAR(jx::test::dominantFrequency(second, 48000), 440.0, 5.0);
    const std::vector<double> source = sourceLeftChannel(road().video1080, 2.0);
    ASSERT_GE(source.size(), 96000u) << "ffmpeg could not decode the clip's sound";
    // Skip the encoder's priming and fade-in at the very start.
    const double sourceRms = jx::test::rmsOf(source, 24000, 72000);
    // 0.5 dB: the AAC round trip and a block edge inside the measured second.
    EXPECT_NEAR(20.0 * std::log10(std::max(bestRms, 1e-9) / sourceRms), 0.0, 0.5)
        << "the output level differs from the clip's own: rms " << bestRms << " against " << sourceRms;
}

// Every control of the transport bar, pressed where a user presses it, makes
// its one call; the record button shows the voice-over sheet; a click on a
// clip of the timeline selects it.
TEST_F(MainRoad, Step6bTransportButtonsAndTimelineClicksAnswerRealClicks) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"));
    ASSERT_NE(transport, nullptr);
    ASSERT_TRUE(waitUntil([&] { return transport->isEnabled(); }, 5000)) << "the transport bar stays inert";
    QObject *controlBar = window()->property("controlBarVM").value<QObject *>();
    QObject *timeline = window()->property("timelineVM").value<QObject *>();
    ASSERT_TRUE(controlBar && timeline);
    const auto button = [&](const char *name) {
        return qobject_cast<QQuickItem *>(findNamed(transport, QString::fromLatin1(name)));
    };
    const auto press = [&](const char *name) {
        QQuickItem *b = button(name);
        return b && b->isEnabled() && clickItem(window(), b);
    };

    // Switches: a click flips the flag, a second puts it back.
    struct Switch {
        const char *button;
        QObject *owner;
        const char *property;
    };
    for (const Switch &sw : {Switch{"snapButton", controlBar, "snapGuidesEnabled"},
                             Switch{"linkButton", controlBar, "linkEnabled"},
                             Switch{"foldButton", timeline, "tracksExpanded"}}) {
        SCOPED_TRACE(sw.button);
        const bool before = sw.owner->property(sw.property).toBool();
        ASSERT_TRUE(press(sw.button));
        ASSERT_TRUE(waitUntil([&] { return sw.owner->property(sw.property).toBool() != before; }, 5000))
            << "a click on it went to " << pressTarget(window(), button(sw.button)).toStdString();
        ASSERT_TRUE(press(sw.button));
        EXPECT_TRUE(waitUntil([&] { return sw.owner->property(sw.property).toBool() == before; }, 5000));
    }

    // Zoom in, then out. Each zoom animates, and the page takes the user's
    // zoom only once it has stood still for a moment: the step waits for both,
    // or the page read for the undo check below would miss a zoom written
    // into it a little later (on a loaded machine, during the undo).
    const auto zoomSettled = [&] {
        const double shown = timeline->property("pxPerMs").toDouble();
        return !timeline->property("zooming").toBool() && session()->timelineZoomPxPerMs() == shown;
    };
    const double zoom = timeline->property("pxPerMs").toDouble();
    ASSERT_TRUE(press("zoomInButton"));
    ASSERT_TRUE(waitUntil([&] { return timeline->property("pxPerMs").toDouble() > zoom && zoomSettled(); }))
        << "zoom in did not settle into the page";
    const double zoomedIn = timeline->property("pxPerMs").toDouble();
    ASSERT_TRUE(press("zoomOutButton"));
    ASSERT_TRUE(waitUntil([&] { return timeline->property("pxPerMs").toDouble() < zoomedIn && zoomSettled(); }))
        << "zoom out did not settle into the page";

    // The tracks popup opens and closes.
    QObject *popup = findNamed(transport, QStringLiteral("visibilityPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(press("tracksButton"));
    EXPECT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }, 5000));
    ASSERT_TRUE(press("tracksButton"));
    EXPECT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }, 5000));

    // Next edit moves the playhead to the next junction; previous comes back.
    ASSERT_TRUE(seekTo(0));
    ASSERT_TRUE(press("nextEditButton"));
    EXPECT_TRUE(waitUntil([] { return session()->playheadMs() > 0; }, 5000)) << "next edit did not move the playhead";
    ASSERT_TRUE(press("prevEditButton"));
    EXPECT_TRUE(waitUntil([] { return session()->playheadMs() == 0; }, 5000)) << "previous edit did not come back";

    // Undo and redo: one entry back, then forward again, the page as it was.
    const nlohmann::json page = pageJson();
    const std::size_t undoCount = session()->commandStack().undoCount();
    ASSERT_TRUE(press("undoButton"));
    ASSERT_TRUE(waitUntil([&] { return session()->commandStack().undoCount() == undoCount - 1; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return transport->isEnabled(); }, 5000));
    ASSERT_TRUE(press("redoButton"));
    ASSERT_TRUE(waitUntil([&] { return session()->commandStack().undoCount() == undoCount; }, 5000));
    EXPECT_TRUE(pageJson() == page) << pageDiff(page, pageJson());
    // A redone edit may take the edit focus back: a click on an empty part of
    // the bar leaves it, as a user's would.
    leaveEditFocus(transport);

    // The microphone button (the disk driver's capture is the microphone)
    // slides the voice-over sheet up; its Cancel closes it.
    ASSERT_TRUE(seekTo(500));
    ASSERT_TRUE(waitUntil([&] { return transport->isEnabled(); }, 5000));
    ASSERT_TRUE(press("recordButton"));
    ASSERT_TRUE(waitUntil([] { return session()->recordPanelOpen(); }, 5000)) << "the record button opened no sheet";
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            sheet = findVisibleItem(window(), QStringLiteral("recordPanel"));
            return sheet && sheet->isEnabled() && std::abs(sheet->y()) < 0.5;
        },
        5000))
        << "the voice-over sheet did not slide up";
    QQuickItem *record = findVisibleItem(window(), QStringLiteral("idleRecordButton"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(session()->canStartRecord());
    saveShot("road-record-sheet.png");
    // A take of about a second: a press counts in, the next one stops.
    const std::size_t undoBeforeTake = session()->commandStack().undoCount();
    const auto voiceItems = [] {
        std::vector<jx::MusicItem> out;
        for (const auto &track : session()->project().page().audioTracks)
            for (const auto &item : track.items)
                if (item.mType == static_cast<int>(jx::AudioType::Voice)) out.push_back(item);
        return out;
    };
    ASSERT_TRUE(clickItem(window(), record));
    ASSERT_TRUE(waitUntil([] { return session()->recordState() == jx::EditorSession::Recording; }, 10000))
        << "the record button did not start a take; a press on it goes to "
        << pressTarget(window(), record).toStdString();
    ASSERT_TRUE(waitUntil([] { return session()->playheadMs() >= 1500; }, 10000)) << "the playhead did not run along";
    ASSERT_TRUE(clickItem(window(), record));
    // The stop lands where the playhead was when the click was handled, which
    // a loaded machine may make later than 1.5 s.
    const int64_t stoppedNearMs = session()->playheadMs();
    ASSERT_TRUE(waitUntil([] { return session()->recordState() == jx::EditorSession::Idle; }, 10000));
    const std::vector<jx::MusicItem> takes = voiceItems();
    ASSERT_EQ(takes.size(), 1u) << "the take did not land as one voice clip";
    EXPECT_EQ(takes[0].startTimeUs, 500000);
    EXPECT_GE(takes[0].sliceDurationUs, 700000) << "the take is about a second at least";
    EXPECT_LE(takes[0].sliceDurationUs, (stoppedNearMs - 500) * 1000 + 300000) << "the take ends where it was stopped";
    EXPECT_EQ(session()->commandStack().undoCount(), undoBeforeTake + 1) << "the take is one undo entry";
    EXPECT_TRUE(waitUntil([] { return findVisibleItem(window(), QStringLiteral("recordEditRow")) != nullptr; }, 5000))
        << "the sheet did not come back in edit mode on the new take";
    const fs::path takeFile =
        jx::ProjectFileManager::customMusicDir(session()->project().projectDir()) / fs::path(takes[0].path).filename();
    EXPECT_TRUE(fs::exists(takeFile)) << takeFile;
    // Cancel discards the take of this visit and its file.
    ASSERT_TRUE(clickItem(window(), findVisibleItem(window(), QStringLiteral("recordCancelButton"))));
    EXPECT_TRUE(waitUntil([] { return !session()->recordPanelOpen(); }, 5000)) << "Cancel left the sheet open";
    EXPECT_TRUE(voiceItems().empty()) << "Cancel kept the take";
    EXPECT_FALSE(fs::exists(takeFile)) << "Cancel left the take's file";

    // A click on the second main-track clip selects it.
    const QString second = clipList()->index(1, 0).data(jx::ClipListModel::IdRole).toString();
    QQuickItem *delegate = nullptr;
    for (QQuickItem *item : findItemsOfClass(window(), "ClipDelegate"))
        if (item->property("clipId").toString() == second) delegate = item;
    ASSERT_NE(delegate, nullptr) << "no clip delegate shows the second clip";
    ASSERT_TRUE(clickItem(window(), delegate));
    EXPECT_TRUE(waitUntil([&] { return session()->selectedClipId() == second; }, 5000))
        << "a click on a clip did not select it";
    leaveEditFocus(transport);
}

// Mean difference per channel (0..255) allowed between a frame of the export
// and the preview's canvas at the same time: the encoder's loss and the
// preview's scaling come to about 1.5; a shifted or missing layer, or a
// picture from elsewhere on the timeline, make several times this.
constexpr double kExportPreviewTolerance = 6.0;

TEST_F(MainRoad, Step7ExportThroughTheDialog) {
    ASSERT_TRUE(road().imported) << "the import step did not finish";
    QQuickItem *editorRoot = findVisibleItem(window(), QStringLiteral("editorRoot"));
    ASSERT_NE(editorRoot, nullptr) << "editor root layout not mounted (no visible item named 'editorRoot')";
    QObject *area = findNamed(window(), QStringLiteral("exportDialog"));
    QObject *dialog = area ? area->property("item").value<QObject *>() : nullptr;
    ASSERT_NE(dialog, nullptr) << "export dialog not mounted (the editor's 'exportDialog' area holds no dialog)";
    // Ctrl+E, the window's export command.
    window()->requestActivate();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::focusWindow() == window(); }, 5000))
        << "the main window never took the keyboard focus";
    QTest::keyClick(window(), Qt::Key_E, Qt::ControlModifier);
    // Whatever happens below, the dialog does not stay open over the next step.
    struct Closer {
        QObject *d;
        ~Closer() { QMetaObject::invokeMethod(d, "close"); }
    } closer{dialog};
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }, 5000)) << "Ctrl+E opened no export dialog";
    QQuickItem *start = findVisibleItem(window(), QStringLiteral("exportBtn"));
    ASSERT_NE(start, nullptr) << "the export dialog shows no 'exportBtn'";
    ASSERT_TRUE(clickItem(window(), start));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString phase = dialog->property("phase").toString();
            return phase == QLatin1String("done") || phase == QLatin1String("failed");
        },
        300000))
        << "the export did not finish";
    ASSERT_EQ(dialog->property("phase").toString().toStdString(), "done")
        << dialog->property("lastError").toString().toStdString();
    EXPECT_GE(dialog->property("progressFraction").toDouble(), 1.0);
    saveShot("road-export-100.png");
    const QString output = dialog->property("lastOutputPath").toString();
    ASSERT_FALSE(output.isEmpty()) << "the export dialog names no output file";

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("json"), output});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const auto probed = nlohmann::json::parse(probe.readAllStandardOutput().toStdString(), nullptr, false);
    ASSERT_FALSE(probed.is_discarded());
    std::set<std::string> codecs;
    for (const auto &s : probed.value("streams", nlohmann::json::array())) codecs.insert(s.value("codec_name", ""));
    EXPECT_TRUE(codecs.count("h264")) << "no H.264 stream";
    EXPECT_TRUE(codecs.count("aac")) << "no AAC stream";
    const double seconds = std::stod(probed["format"].value("duration", "0"));
    EXPECT_NEAR(seconds * 1000.0, double(session()->durationMs()), 1000.0 / 30.0 + 1.0);

    // The Done button closes the dialog over the preview.
    QQuickItem *dismiss = findVisibleItem(window(), QStringLiteral("dismissBtn"));
    ASSERT_NE(dismiss, nullptr) << "the finished export shows no Done button";
    ASSERT_TRUE(clickItem(window(), dismiss));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }, 5000)) << "Done left the dialog open";

    // A frame of the file matches the preview at the same time. At 0.5 s the
    // first clip shows alone, clear of the junction's transition; with no
    // selection the preview draws no frame of its own over it.
    constexpr qlonglong kSampleMs = 500;
    const fs::path sampled = fs::path(output.toStdString()).parent_path() / "road-export-500.png";
    ASSERT_TRUE(jx::test::runFfmpeg(
        {"-ss", "0.5", "-i", output.toStdString(), "-frames:v", "1", "-update", "1", sampled.string()}));
    const QImage exported(QString::fromStdString(sampled.string()));
    ASSERT_FALSE(exported.isNull()) << "ffmpeg decoded no frame of the export";
    session()->setSelectedClipId(QString());
    ASSERT_TRUE(seekTo(kSampleMs));
    QImage shown, expected;
    double diff = 255.0;
    waitUntil(
        [&] {
            shown = canvasPixels();
            if (shown.isNull()) return false;
            expected = exported.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            diff = meanAbsDiff(shown, expected);
            return diff < kExportPreviewTolerance;
        },
        kDeadlineMs);
    ASSERT_FALSE(shown.isNull()) << "the preview shows no canvas";
    shown.save(QString::fromStdString((screenshotDir() / "road-export-preview-500.png").string()));
    expected.save(QString::fromStdString((screenshotDir() / "road-export-file-500.png").string()));
    EXPECT_LT(diff, kExportPreviewTolerance) << "the exported frame at 0.5 s differs from the preview";
}

// The card shows the cover: one of its images holds that picture, loaded.
bool coverShownOn(QQuickItem *card, const QString &cover) {
    const QUrl wanted = QUrl(cover).isLocalFile() || cover.contains(QLatin1String("://")) ? QUrl(cover)
                                                                                         : QUrl::fromLocalFile(cover);
    QList<QQuickItem *> stack{card};
    while (!stack.isEmpty()) {
        QQuickItem *item = stack.takeFirst();
        stack.append(item->childItems());
        if (!QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("QQuickImage"))) continue;
        // QQuickImageBase::Ready is 1.
        if (item->property("source").toUrl() == wanted && item->property("status").toInt() == 1 &&
            item->isVisible() && item->width() > 0 && item->height() > 0)
            return true;
    }
    return false;
}

// True when every pixel of the picture has one colour.
bool isUniform(const QImage &image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != first) return false;
    return true;
}

// The second start, in its own process over the same private data root: the
// home page lists the project, a click on its card opens it, and the page it
// opens is written out for the first process to compare.
int secondStartMain() {
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) < 0) return 10;
    jx::prepareQtBeforeApplication();
    int argc = 1;
    char name[] = "road-second-start";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    int rc = 0;
    {
        jx::AppLaunch launch(&app, jx::AppLaunch::Clock::now());
        if (launch.start() != 0) return 11;
        QQuickWindow *win = launch.window();
        if (!QTest::qWaitForWindowExposed(win, kDeadlineMs)) return 12;
        auto *home = launch.compositionRoot()->homeViewModel();
        auto *projects = qobject_cast<QAbstractItemModel *>(home->property("projects").value<QObject *>());
        if (!projects || !waitUntil([&] { return projects->rowCount() >= 1; })) return 13;
        nlohmann::json listing;
        listing["count"] = projects->rowCount();
        const QString cover = projects->index(0, 0).data(jx::HomeProjectListModel::CoverPathRole).toString();
        listing["cover"] = cover.toStdString();
        QQuickItem *card = nullptr;
        if (!waitUntil([&] { return (card = findVisibleItem(win, QStringLiteral("projectCard"))) != nullptr; }))
            return 14;
        // The card's cover picture has loaded and shows.
        listing["coverShown"] = waitUntil([&] { return coverShownOn(card, cover); });
        saveShotOf(win, "road-home-second-start.png");
        clickItem(win, card);
        jx::EditorSession *s = launch.compositionRoot()->session();
        if (!waitUntil([&] { return s->hasProject(); })) return 15;
        listing["projectDir"] = s->projectDirPath().toStdString();
        listing["page"] = nlohmann::json(s->project().page());
        std::ofstream(std::getenv("JX_ROAD_SECOND_START_OUT")) << listing.dump();
        if (closeWindowInsideEventLoop(win) != 0 || s->hasProject()) rc = 16;
        jx::cancelShutdownWatchdogs();
    }
    SDL_Quit();
    return rc;
}
const bool kSecondStartRegistered = jx::test::registerChildMain("road-second-start", secondStartMain);

TEST_F(MainRoad, Step8ClosingSavesAndASecondStartOpensTheSamePage) {
    ASSERT_TRUE(road().editorOpen) << "the editor did not open";
    const nlohmann::json pageAtClose = pageJson();
    // The window's own close button: the program saves before it quits.
    ASSERT_EQ(closeWindowInsideEventLoop(window()), 0) << "closing the window did not quit the program";
    ASSERT_FALSE(session()->hasProject()) << "closing the window did not close the project";
    EXPECT_TRUE(fs::is_directory(road().projectDir));

    const fs::path out = jx::test::privateHome() / "second-start.json";
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JX_TEST_CHILD"), QStringLiteral("road-second-start"));
    env.insert(QStringLiteral("JX_ROAD_SECOND_START_OUT"), QString::fromStdString(out.string()));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(second.waitForFinished(180000)) << "the second start did not finish";
    ASSERT_EQ(second.exitCode(), 0) << "the second start failed at stage " << second.exitCode();
    const auto listing = nlohmann::json::parse(jx::test::readFile(out), nullptr, false);
    ASSERT_FALSE(listing.is_discarded());
    EXPECT_EQ(listing["count"], 1);
    EXPECT_EQ(fs::path(listing["projectDir"].get<std::string>()), road().projectDir);
    // The project is listed with its cover: a picture of the page, on disk
    // and shown on the card.
    const QString cover = QString::fromStdString(listing["cover"].get<std::string>());
    ASSERT_FALSE(cover.isEmpty()) << "the home page lists the project without a cover";
    const QString coverFile = QUrl(cover).isLocalFile() ? QUrl(cover).toLocalFile() : cover;
    EXPECT_TRUE(fs::exists(coverFile.toStdString())) << "the listed cover does not exist: " << cover.toStdString();
    const QImage coverImage(coverFile);
    ASSERT_FALSE(coverImage.isNull()) << "the cover is not a picture: " << coverFile.toStdString();
    EXPECT_FALSE(isUniform(coverImage)) << "the cover is a blank picture";
    EXPECT_TRUE(listing.value("coverShown", false)) << "the project card does not show its cover";
    EXPECT_TRUE(listing["page"] == pageAtClose)
        << "the reopened page differs from the one saved on close: " << pageDiff(pageAtClose, listing["page"]);
}

// Warning and error lines a clean road run may write, as parts of the line,
// each for a reason that is not a fault of the program. Keep it short: an
// entry here hides the next real warning of its kind.
const std::vector<const char *> kExpectedLogLines = {
    // Step 3b imports two files that are not media on purpose: the reader,
    // FFmpeg's probe and the import report each of them once.
    "road-notes.mp4",
    "road-empty.mov",
    "[ffmpeg:mov,mp4,m4a,3gp,3g2,mj2] moov atom not found",
    "[ffmpeg:mov,mp4,m4a,3gp,3g2,mj2] Format mov,mp4,m4a,3gp,3g2,mj2 detected only with low score",
};

// The warning, error and critical lines of every log file of the program
// (this process and the second start share the data root) that the list
// above does not expect, in the order written.
std::vector<std::string> unexpectedLogLines(std::size_t *startsLogged = nullptr) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(jx::dataRootDir() / "Logs", ec)) {
        const std::string name = entry.path().filename().string();
        // jx.log and its rotated jx.N.log; the operation log holds user actions.
        if (name.rfind("jx.", 0) == 0 && entry.path().extension() == ".log") files.push_back(entry.path());
    }
    // Rotated files hold the older lines: jx.2.log, jx.1.log, then jx.log.
    std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
        return a.filename().string().size() != b.filename().string().size()
                   ? a.filename().string().size() > b.filename().string().size()
                   : a.filename().string() > b.filename().string();
    });
    std::vector<std::string> lines;
    for (const fs::path &file : files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (startsLogged && line.find("---------- Starting DE Zoruza ----------") != std::string::npos)
                ++*startsLogged;
            if (line.find(" [warning] [") == std::string::npos && line.find(" [error] [") == std::string::npos &&
                line.find(" [critical] [") == std::string::npos)
                continue;
            const bool expected = std::any_of(std::begin(kExpectedLogLines), std::end(kExpectedLogLines),
                                              [&](const char *part) { return line.find(part) != std::string::npos; });
            if (!expected) lines.push_back(line);
        }
    }
    return lines;
}

std::string joinLines(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &line : lines) out += "\n  " + line;
    return out;
}

// The program's own log of the whole road, both starts included: a warning
// or an error on the normal path hides the one that matters in a user's log.
TEST_F(MainRoad, Step9TheLogHoldsNoWarningOrErrorOfItsOwn) {
    std::size_t starts = 0;
    const std::vector<std::string> lines = unexpectedLogLines(&starts);
    // Both starts wrote to the log that was read (else it was the wrong file).
    ASSERT_GE(starts, road().editorOpen ? 2u : 1u) << "the program's log was not found in " << jx::dataRootDir() / "Logs";
    road().logLinesReported = lines.size();
    EXPECT_TRUE(lines.empty()) << lines.size() << " unexpected warning/error lines in the log:" << joinLines(lines);
}

} // namespace

int main(int argc, char **argv) {
    if (const int rc = jx::test::runRequestedChildMain(); rc >= 0) return rc;
    jx::test::preparePrivateEnvironment();
    // The audio output goes to a file the play step reads back.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (jx::test::privateHome() / "audio-out.raw").c_str(), 1);
    // What the "microphone" hears: a quiet tone, 10 s of 48 kHz stereo S16.
    const fs::path micIn = jx::test::privateHome() / "mic-in.raw";
    {
        const std::vector<int16_t> tone = jx::test::makeTone(440.0, 0.1, 480000, 48000, 2);
        std::ofstream(micIn, std::ios::binary)
            .write(reinterpret_cast<const char *>(tone.data()), std::streamsize(tone.size() * sizeof(int16_t)));
    }
    setenv("SDL_DISKAUDIOFILEIN", micIn.c_str(), 1);
    return jx::road::runRoadTests(argc, argv, road().launch, [](int rc) {
        // What the shut-down of the composition root wrote after the log step read the log.
        if (!road().logLinesReported) return rc;
        const std::vector<std::string> all = unexpectedLogLines();
        const std::vector<std::string> late(all.begin() + long(std::min(*road().logLinesReported, all.size())),
                                            all.end());
        if (late.empty()) return rc;
        std::fprintf(stderr, "%zu unexpected warning/error lines in the log after shut-down:%s\n", late.size(),
                     joinLines(late).c_str());
        return 1;
    });
}
