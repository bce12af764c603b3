// GUI-thread cost of panning the trim sheet's filmstrip. Every step of a pan
// moves the Flickable's content, which the sheet turns into a new trim start
// (scrollToStart) and the view model re-applies on the timeline as the live
// preview. The reference is the same pan, event for event, over a bare
// Flickable with content of the same width, in the same run: the ratio is
// what the sheet adds per step.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "project/Project.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/TrimPanelViewModel.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

constexpr int kSteps = 120; // a 2 s pan at 60 moves a second
constexpr int kStepPx = 3;

// The sheet over a real session: one 60 s main-track clip kept from 20 to
// 24 s, open, with its live preview applied.
struct Stage {
    QTemporaryDir dir;
    jx::EditorSession session{nullptr};
    jx::TrimPanelViewModel *vm = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *flick = nullptr;
    QQuickItem *bare = nullptr;

    bool build() {
        jx::Project project;
        if (!project.create(dir.path().toStdString(), "Bench", 1920, 1080))
            return false;
        const std::string folder = project.projectDir().string();
        project.save(false);
        project.close();
        session.openProject(QString::fromStdString(folder));
        if (!session.hasProject())
            return false;
        jx::PageState &page = session.project().page();
        if (page.videoTracks.empty())
            page.videoTracks.emplace_back();
        jx::VideoSlice s;
        s.uuid = "clip";
        s.mediaInfo.type = jx::kMediaTypeVideo;
        s.mediaInfo.durationUs = 60'000'000;
        s.beginUs = 20'000'000;
        s.endUs = 24'000'000;
        s.displayDurationUs = s.durationUsWithSpeed = 4'000'000;
        page.videoTracks.front().items.push_back(s);
        session.project().recalculateDuration();
        session.rebuildUuidIndex();
        qmlRegisterSingletonInstance("JX", 1, 0, "EditorSession", &session);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        vm = new jx::TrimPanelViewModel(&session, nullptr, nullptr, &session);
        engine.rootContext()->setContextProperty(QStringLiteral("trimVM"), vm);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import JX
            Item {
                width: 750; height: 600
                Item {
                    width: 750; height: 300; clip: true
                    TrimPanel { vm: trimVM }
                }
                Flickable {
                    objectName: "bareFlick"
                    y: 300; width: 750; height: 40
                    contentWidth: 2 * 175 + 60 * 100; contentHeight: 40
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.HorizontalFlick
                    Item { x: 175; width: 6000; height: 40 }
                }
            })",
                          QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            qWarning() << component.errors();
            return false;
        }
        root->setParentItem(window.contentItem());
        window.resize(750, 600);
        window.show();
        vm->openForUuid(QStringLiteral("clip"));
        QTest::qWait(50); // the deferred audition applies the live preview
        flick = root->findChild<QQuickItem *>(QStringLiteral("trimFlick"));
        bare = root->findChild<QQuickItem *>(QStringLiteral("bareFlick"));
        return flick && bare && vm->previewApplied();
    }
};

// Drags the content of `item` left by kSteps moves of kStepPx; returns the
// GUI time spent in the moves and counts the content steps they made.
qint64 pan(QQuickWindow &window, QQuickItem *item, int *steps) {
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, start);
    int changes = 0;
    qreal last = item->property("contentX").toReal();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= kSteps; ++i) {
        QTest::mouseMove(&window, start - QPoint(i * kStepPx, 0));
        const qreal now = item->property("contentX").toReal();
        if (now != last)
            ++changes;
        last = now;
    }
    const qint64 ns = timer.nsecsElapsed();
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, start - QPoint(kSteps * kStepPx, 0), 200);
    QMetaObject::invokeMethod(item, "cancelFlick");
    *steps = changes;
    return ns;
}

void BM_TrimSheetPanPerStep(benchmark::State &state) {
    Stage stage;
    if (!stage.build()) {
        state.SkipWithError("the trim sheet could not be built");
        return;
    }
    qint64 trimNs = 0, bareNs = 0;
    int trimSteps = 0, bareSteps = 0;
    for (auto _ : state) {
        // Back to the same start for every pass.
        stage.vm->scrollToStart(20.0);
        QMetaObject::invokeMethod(stage.flick->parentItem(), "refit");
        stage.bare->setProperty("contentX", 2000.0);
        int n = 0;
        trimNs += pan(stage.window, stage.flick, &n);
        trimSteps += n;
        bareNs += pan(stage.window, stage.bare, &n);
        bareSteps += n;
        QTest::qWait(20);
    }
    const double trimUs = trimSteps ? trimNs / 1000.0 / trimSteps : 0;
    const double bareUs = bareSteps ? bareNs / 1000.0 / bareSteps : 0;
    state.counters["trimUsPerStep"] = trimUs;
    state.counters["bareUsPerStep"] = bareUs;
    state.counters["ratio"] = bareUs > 0 ? trimUs / bareUs : 0;
    state.counters["trimSteps"] = trimSteps;
}
BENCHMARK(BM_TrimSheetPanPerStep)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
