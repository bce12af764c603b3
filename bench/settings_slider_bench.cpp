// The settings page's photo duration slider under a scripted drag: ten
// stops from near one end of the track towards the other. In the first run
// every stop the slider proposes is written to the preferences, as the page
// writes it (each write saves preferences.json at once); in the second the
// owner adopts the value only once the handle is released.
//
// Counters: preference writes per drag, and the wall time of one drag.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include "app/AppPreferences.h"
#include "utils/I18nManager.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

constexpr int kStops = 10;

// The slider as the preference page places it; `releaseOnly` picks the owner.
constexpr const char *kSliderQml = R"(
import QtQuick
import JX
LabeledSlider {
    property bool releaseOnly: false
    property real pending: -1
    fromValue: 0.1
    toValue: 10
    stepSize: 0.01
    decimals: 2
    chipEditable: true
    value: prefs.defaultPhotoDurationSec
    onValueEdited: v => {
        if (releaseOnly)
            pending = v
        else
            prefs.defaultPhotoDurationSec = v
    }
    function released() {
        if (pending >= 0)
            prefs.defaultPhotoDurationSec = pending
        pending = -1
    }
}
)";

struct Rig {
    // The preferences outlive the engine whose bindings read them.
    jx::AppPreferences prefs;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *control = nullptr;
    QQuickItem *slider = nullptr;
    int writes = 0;

    explicit Rig(bool releaseOnly) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("i18n"), I18nManager::instance());
        engine.rootContext()->setContextProperty(QStringLiteral("prefs"), &prefs);
        prefs.setDefaultPhotoDurationSec(0.1);
        QQmlComponent component(&engine);
        component.setData(kSliderQml, QUrl());
        control = qobject_cast<QQuickItem *>(component.create());
        if (!control) qFatal("%s", qPrintable(component.errorString()));
        control->setProperty("releaseOnly", releaseOnly);
        window.resize(400, 60);
        control->setParentItem(window.contentItem());
        control->setPosition(QPointF(10, 10));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qFatal("the window was not exposed");
        slider = control->findChild<QQuickItem *>(QStringLiteral("slider"));
        if (!slider) qFatal("no slider");
        QObject::connect(&prefs, &jx::AppPreferences::defaultPhotoDurationSecChanged, [this] { ++writes; });
    }

    ~Rig() { delete control; }

    // One drag: press near the left end, ten stops to the right, release.
    void drag() {
        const QPointF origin = slider->mapToScene(QPointF(12, slider->height() / 2));
        const double step = slider->width() * 0.8 / kStops;
        QTest::mousePress(&window, Qt::LeftButton, {}, origin.toPoint());
        for (int i = 1; i <= kStops; ++i) QTest::mouseMove(&window, (origin + QPointF(i * step, 0)).toPoint());
        QTest::mouseRelease(&window, Qt::LeftButton, {}, (origin + QPointF(kStops * step, 0)).toPoint());
        QMetaObject::invokeMethod(control, "released");
    }
};

void runDrag(benchmark::State &state, bool releaseOnly) {
    Rig rig(releaseOnly);
    for (auto _ : state) {
        state.PauseTiming();
        rig.prefs.setDefaultPhotoDurationSec(0.1);
        rig.writes = 0;
        state.ResumeTiming();
        rig.drag();
        state.counters["writes_per_drag"] = rig.writes;
    }
}

void BM_DragWritesEveryStop(benchmark::State &state) { runDrag(state, false); }
void BM_DragWritesOnRelease(benchmark::State &state) { runDrag(state, true); }
BENCHMARK(BM_DragWritesEveryStop)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DragWritesOnRelease)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    qmlRegisterUncreatableType<jx::AppPreferences>("JX", 1, 0, "AppPreferences", QStringLiteral("bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
