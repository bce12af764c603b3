// The uuid index, the coalesced snapshot rebuild and the small state surface.

#include <gtest/gtest.h>

#include <utility>

#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"

#include "session/SessionPreferences.h"
#include "session/SessionTestUtil.h"

namespace jx::test {
namespace {

struct IndexedSession {
    TempDir dir;
    EditorSession session{nullptr};
    IndexedSession() {
        session.newProject(QString::fromStdString((dir / "P").string()));
        Project &project = session.project();
        project.addVideoSlice(makeSlice("a", 0, 1'000'000));
        project.addVideoSlice(makeSlice("b", 1'000'000, 1'000'000));
        project.addMusicItem(makeMusic("m", 0, 1'000'000));
        session.rebuildUuidIndex();
    }
};

TEST(EditorSessionIndex, LookupsFindItemsOfTheirKindOnly) {
    IndexedSession s;
    ASSERT_NE(s.session.findVideoSlice("b"), nullptr);
    EXPECT_EQ(s.session.findVideoSlice("b")->uuid, "b");
    EXPECT_EQ(s.session.findMusicItem("b"), nullptr);
    ASSERT_NE(s.session.findMusicItem("m"), nullptr);
    EXPECT_EQ(s.session.findVideoSlice("m"), nullptr);
    EXPECT_EQ(s.session.findVideoSlice(""), nullptr);
    EXPECT_EQ(s.session.findVideoSlice("nope"), nullptr);
}

TEST(EditorSessionIndex, StaleEntryNeverReturnsAnotherClip) {
    IndexedSession s;
    // "a" goes away without the index hearing of it: "b" now sits at row 0.
    auto &items = s.session.project().page().videoTracks.front().items;
    items.erase(items.begin());
    EXPECT_EQ(s.session.findVideoSlice("a"), nullptr);
    VideoSlice *b = s.session.findVideoSlice("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->uuid, "b");
    EXPECT_EQ(s.session.uuidLocation("b")->itemIndex, 0u); // corrected
}

TEST(EditorSessionIndex, LaterDuplicateUuidWinsTheIndex) {
    IndexedSession s;
    SubtitleItem text = makeText("a", 0, 1'000'000);
    s.session.project().page().subtitleTracks.front().items.push_back(text);
    s.session.rebuildUuidIndex();
    EXPECT_EQ(s.session.findVideoSlice("a"), nullptr);
    EXPECT_NE(s.session.findSubtitleItem("a"), nullptr);
}

TEST(EditorSessionIndex, ManyChangesInOneTurnCostOneRebuild) {
    IndexedSession s;
    drainEvents();
    SignalLog log(s.session);
    for (int i = 0; i < 10; ++i)
        s.session.scheduleCompositionRebuild();
    EXPECT_EQ(log.count("compositionSnapshotRebuilt"), 0);
    drainEvents();
    EXPECT_EQ(log.count("compositionSnapshotRebuilt"), 1);
    // A model edit schedules one through the project's change signal.
    s.session.project().addVideoSlice(makeSlice("c", 2'000'000, 1'000'000));
    s.session.project().addVideoSlice(makeSlice("d", 3'000'000, 1'000'000));
    drainEvents();
    EXPECT_EQ(log.count("compositionSnapshotRebuilt"), 2);
    EXPECT_NE(s.session.findVideoSlice("d"), nullptr);
}

TEST(EditorSessionIndex, ClosedSessionHasEmptySnapshotAndIndex) {
    EditorSession session(nullptr);
    const EditorSession::CompositionSnapshot snapshot = session.compositionSnapshot();
    EXPECT_TRUE(!snapshot.layers || snapshot.layers->empty());
    EXPECT_EQ(snapshot.canvasWidth, 1920);
    EXPECT_EQ(snapshot.canvasHeight, 1080);
    EXPECT_FALSE(session.uuidLocation("a").has_value());
}

TEST(EditorSessionIndex, TopologySignalsBumpTheRevisionOnce) {
    EditorSession session(nullptr);
    SignalLog log(session);
    Q_EMIT session.clipInserted(QString(), 0, QString());
    EXPECT_EQ(session.sliceTopologyRevision(), 1u);
    EXPECT_EQ(log.count("sliceTopologyChanged"), 1);
    EXPECT_EQ(log.count("editNavStateChanged"), 1);
}

TEST(EditorSessionState, MouseButtonsHeldAnywhere) {
    EditorSession session(nullptr);
    int changes = 0;
    QObject::connect(&session, &EditorSession::anyMouseButtonHeldChanged, [&] { ++changes; });
    QObject target;
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(), QPointF(), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton);
    EXPECT_TRUE(session.anyMouseButtonHeld());
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(session.anyMouseButtonHeld());
    EXPECT_EQ(changes, 2);
}

TEST(EditorSessionState, HoverPreviewModalFlagAndMaskPanel) {
    EditorSession session(nullptr);
    int hover = 0;
    QObject::connect(&session, &EditorSession::mediaHoverPreviewChanged, [&] { ++hover; });
    session.startMediaHoverPreview(QString(), 1, 5);
    session.startMediaHoverPreview(QStringLiteral("/a.mp4"), 1, 5);
    session.startMediaHoverPreview(QStringLiteral("/a.mp4"), 1, 5);
    session.startMediaHoverPreview(QStringLiteral("/a.mp4"), 1, 6);
    EXPECT_EQ(hover, 2);
    session.clearMediaHoverPreview();
    EXPECT_FALSE(session.mediaHoverPreviewActive());
    EXPECT_TRUE(session.mediaHoverPreviewPath().isEmpty());
    EXPECT_EQ(session.mediaHoverPreviewUs(), 6);

    int modal = 0;
    QObject::connect(&session, &EditorSession::hasModalDialogOpenChanged, [&] { ++modal; });
    session.setHasModalDialogOpen(false);
    session.setHasModalDialogOpen(true);
    EXPECT_EQ(modal, 1);

    session.setMaskPanelActive(false, QStringLiteral("clip"));
    EXPECT_TRUE(session.maskPanelTargetUuid().isEmpty());
    session.setMaskPanelActive(true, QStringLiteral("clip"));
    EXPECT_EQ(session.maskPanelTargetUuid(), QStringLiteral("clip"));
}

// Preferences held in memory that signal their changes as the application's do.
class MemoryPreferences final : public SessionPreferences {
public:
    bool linkLayersEnabled() const override { return linkLayers_; }
    void setLinkLayersEnabled(bool enabled) override {
        if (std::exchange(linkLayers_, enabled) != enabled)
            Q_EMIT linkLayersEnabledChanged();
    }
    bool proxiesEnabled() const override { return proxies_; }
    void setProxiesEnabled(bool enabled) override {
        if (std::exchange(proxies_, enabled) != enabled)
            Q_EMIT proxiesEnabledChanged();
    }
    QString audioPitchMode() const override { return QStringLiteral("follow"); }

private:
    bool linkLayers_ = true;
    bool proxies_ = false;
};

TEST(EditorSessionState, PreferenceBackedSwitches) {
    EditorSession bare(nullptr);
    EXPECT_TRUE(bare.linkLayersEnabled()); // on without preferences, and fixed
    bare.setLinkLayersEnabled(false);
    EXPECT_TRUE(bare.linkLayersEnabled());

    MemoryPreferences preferences;
    EditorSession session(&preferences);
    QList<bool> huds;
    QObject::connect(&session, &EditorSession::linkHudMessage, [&](bool linked) { huds << linked; });
    session.setLinkLayersEnabled(preferences.linkLayersEnabled()); // unchanged: nothing emitted
    EXPECT_TRUE(huds.isEmpty());
    const bool before = session.linkLayersEnabled();
    session.toggleLinkLayersEnabled();
    EXPECT_EQ(huds, QList<bool>{!before});
    EXPECT_EQ(session.linkLayersEnabled(), !before);
    session.toggleLinkLayersEnabled();

    int proxySignals = 0;
    QObject::connect(&session, &EditorSession::useProxiesEnabledChanged, [&] { ++proxySignals; });
    const bool proxies = session.useProxiesEnabled();
    session.setUseProxiesEnabled(proxies);
    EXPECT_EQ(proxySignals, 0);
    session.setUseProxiesEnabled(!proxies);
    EXPECT_EQ(proxySignals, 1);
    EXPECT_EQ(preferences.proxiesEnabled(), !proxies);
    session.setUseProxiesEnabled(proxies);

    // A change made elsewhere (the settings page) reaches the session too.
    preferences.setLinkLayersEnabled(!session.linkLayersEnabled());
    EXPECT_EQ(huds.size(), 3);
}

TEST(EditorSessionState, EmbeddedAudioMuteWritesTheOpenProject) {
    TempDir dir;
    EditorSession session(nullptr);
    session.newProject(QString::fromStdString((dir / "P").string()));
    session.toggleMainVideoEmbeddedAudioMuted();
    EXPECT_TRUE(session.project().page().mainVideoEmbeddedAudioMuted);
    EXPECT_TRUE(session.project().isModified());
    session.closeProject(); // closing clears the mirror
    EXPECT_FALSE(session.mainVideoEmbeddedAudioMuted());
}

TEST(EditorSessionState, TimelineZoomIsStoredOnlyWhenItChanges) {
    TempDir dir;
    EditorSession session(nullptr);
    session.setTimelineZoomPxPerMs(0.5); // no project: nothing to store
    session.newProject(QString::fromStdString((dir / "P").string()));
    ASSERT_FALSE(session.project().isModified());
    session.setTimelineZoomPxPerMs(session.timelineZoomPxPerMs());
    EXPECT_FALSE(session.project().isModified());
    session.setTimelineZoomPxPerMs(0.25);
    EXPECT_DOUBLE_EQ(session.timelineZoomPxPerMs(), 0.25);
    EXPECT_TRUE(session.project().isModified());
}

TEST(EditorSessionState, QmlBindingsFollowTheSession) {
    TempDir dir;
    EditorSession session(nullptr);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("session"), &session);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property bool undoable: session.canUndo;"
                      " property bool open: session.hasProject; property int proxies: session.proxyTotalCount;"
                      " property int movingRow: session.movingSliceSourceRow }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_FALSE(object->property("undoable").toBool());
    EXPECT_EQ(object->property("movingRow").toInt(), -1);

    session.newProject(QString::fromStdString((dir / "P").string()));
    EXPECT_TRUE(object->property("open").toBool());
    session.commandStack().push(std::make_unique<LambdaCommand>("edit", [] { return true; }, [] {}));
    session.notifyUndoStateChanged();
    EXPECT_TRUE(object->property("undoable").toBool());
}

} // namespace
} // namespace jx::test
