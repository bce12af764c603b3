// Exceptions stop at the session's QML-facing entries: the caller gets the
// entry's failure value, the reason is logged once, and the session goes on.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "session/PlaybackController.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"

namespace jx::test {
namespace {

void failingReceiver() { throw std::runtime_error("receiver failed"); }

TEST(SessionEntryBoundary, ExceptionFromInsideAnEntryReachesNoCaller) {
    struct Case {
        const char *entry;
        // Arms a receiver that throws inside the entry, then calls the entry from QML.
        std::function<QMetaObject::Connection(EditorSession &)> arm;
        const char *qmlCall;
        QVariant failureValue;
    };
    const Case cases[] = {
        {"addAudioTrack",
         [](EditorSession &s) { return QObject::connect(&s, &EditorSession::audioTracksChanged, failingReceiver); },
         "session.addAudioTrack()", QVariant(QString())},
        {"setMaskPanelActive",
         [](EditorSession &s) { return QObject::connect(&s, &EditorSession::maskPanelActiveChanged, failingReceiver); },
         "session.setMaskPanelActive(true, 'clip')", QVariant()},
        {"setSelectedClipId",
         [](EditorSession &s) { return QObject::connect(&s, &EditorSession::selectedClipIdChanged, failingReceiver); },
         "(session.selectedClipId = 'clip', 'written')", QVariant(QStringLiteral("written"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        TempDir dir;
        EditorSession session(nullptr);
        session.newProject(QString::fromStdString((dir / "P").string()));
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("session"), &session);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQml\nQtObject { function run() { return %1 } }")
                              .arg(QLatin1String(c.qmlCall))
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();

        QSignalSpy failed(&session, &EditorSession::entryFailed);
        LogCapture log;
        const QMetaObject::Connection receiver = c.arm(session);
        QVariant result;
        ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, result)));
        QObject::disconnect(receiver);

        EXPECT_EQ(result, c.failureValue);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), QLatin1String(c.entry));
        EXPECT_EQ(failed[0][1].toString(), QStringLiteral("receiver failed"));
        EXPECT_EQ(log.count(fmt::format("EditorSession::{}: failed with an exception: receiver failed", c.entry)), 1);
        // The session still answers.
        EXPECT_FALSE(session.addAudioTrack().isEmpty());
    }
}

// A controller's entry behind the same guard: a receiver that throws inside
// the call (the injected fault) is caught at the entry, logged once with the
// entry's name, the script that called it goes on, and so does the program.
TEST(SessionEntryBoundary, ControllerEntryStopsTheExceptionAtTheGuard) {
    TempDir dir;
    EditorSession session(nullptr);
    session.newProject(QString::fromStdString((dir / "P").string()));
    ASSERT_NE(session.playback(), nullptr);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("playback"), static_cast<QObject *>(session.playback()));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { function run(id) { playback.setPreviewSoloUuid(id, 500); return 'alive' } }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    LogCapture log;
    const QMetaObject::Connection receiver =
        QObject::connect(&session, &EditorSession::previewFrameSourceChanged, failingReceiver);
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QStringLiteral("clip"))));
    QObject::disconnect(receiver);
    EXPECT_EQ(result.toString(), QStringLiteral("alive"));
    EXPECT_EQ(log.count("PlaybackController::setPreviewSoloUuid: failed with an exception: receiver failed"), 1);
    EXPECT_EQ(log.count("failed with an exception"), 1) << "the failure is logged once, where it was stopped";

    // The controller still answers: another solo is taken and announced.
    QSignalSpy announced(&session, &EditorSession::previewFrameSourceChanged);
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QStringLiteral("other"))));
    EXPECT_EQ(announced.size(), 1);
}

TEST(SessionEntryBoundary, ThrowingEditIsRefusedByTheStackAndUndoGoesOn) {
    TempDir dir;
    EditorSession session(nullptr);
    session.newProject(QString::fromStdString((dir / "P").string()));
    int applied = 0;
    ASSERT_TRUE(session.commandStack().push(std::make_unique<LambdaCommand>(
        "good", [&] { return ++applied > 0; }, [&] { --applied; })));
    LogCapture log;
    EXPECT_FALSE(session.commandStack().push(std::make_unique<LambdaCommand>(
        "bad", []() -> bool { throw std::runtime_error("bad edit"); }, [] {})));
    EXPECT_EQ(log.count("'bad' threw while executing: bad edit"), 1);
    session.undo();
    EXPECT_EQ(applied, 0);
}

} // namespace
} // namespace jx::test
