#include "app/CompositionRoot.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>

#include "utils/Log.h"

namespace jx {

CompositionRoot::CompositionRoot(QObject *parent) : QObject(parent) {}

CompositionRoot::~CompositionRoot() { SPDLOG_INFO("[{}] enter", "~CompositionRoot"); }

int CompositionRoot::boot(QQmlApplicationEngine &engine) {
    engine.rootContext()->setContextProperty(QStringLiteral("appDirUrl"),
                                             QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));

    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, this,
        [](const QUrl &url) {
            SPDLOG_ERROR("QML object creation failed: {}", url.toString());
            QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);

    // Qt 6.4 cannot load a module type by name; the module's files live under this prefix.
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/JX/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        SPDLOG_ERROR("QQmlApplicationEngine produced no root objects");
        return -1;
    }

    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first())) {
        if (QCoreApplication::arguments().contains(QStringLiteral("--foreground"))) {
            window->raise();
            window->requestActivate();
        }
    }
    return 0;
}

void CompositionRoot::shutdownPlayback() {
    SPDLOG_INFO("[{}] enter", "shutdownPlayback");
    SPDLOG_INFO("[{}] done", "shutdownPlayback");
}

void CompositionRoot::setBackgroundPaused(bool paused) { backgroundPaused_ = paused; }

} // namespace jx
