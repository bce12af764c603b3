// A view model's QML-facing entries stop an exception at the entry guard: a
// receiver that throws inside the call (the injected fault) is logged once
// with the entry's name, the calling script goes on, and the view model
// keeps working.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include "support/LogCapture.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {
namespace {

void failingReceiver() { throw std::runtime_error("receiver failed"); }

TEST(ViewModelEntryGuard, ThrowingReceiverInsideAnEntryIsStoppedAndLoggedOnce) {
    TimelineViewModel vm;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("timeline"), &vm);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { function run(v) { timeline.setPxPerMs(v); return 'alive' } }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    LogCapture log;
    const QMetaObject::Connection receiver = QObject::connect(&vm, &TimelineViewModel::scaleChanged, failingReceiver);
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 0.5)));
    QObject::disconnect(receiver);
    EXPECT_EQ(result.toString(), QStringLiteral("alive"));
    EXPECT_EQ(log.count("TimelineViewModel::setPxPerMs: failed with an exception: receiver failed"), 1);
    EXPECT_EQ(log.count("failed with an exception"), 1);

    // The view model still answers.
    QSignalSpy changed(&vm, &TimelineViewModel::scaleChanged);
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 0.25)));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_DOUBLE_EQ(vm.pxPerMs(), 0.25);
}

} // namespace
} // namespace jx::test
