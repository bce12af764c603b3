#include "main/gl/road/RoadDriver.h"

#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "support/MediaFixtures.h"

namespace jx::road {

bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
    return QTest::qWaitFor(pred, timeoutMs);
}

namespace {

QObject *findNamedIn(QObject *node, const QString &name, int depth) {
    if (!node || depth > 200) return nullptr;
    if (node->objectName() == name) return node;
    for (QObject *child : node->children())
        if (QObject *hit = findNamedIn(child, name, depth + 1)) return hit;
    if (auto *item = qobject_cast<QQuickItem *>(node))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != node)
                if (QObject *hit = findNamedIn(child, name, depth + 1)) return hit;
    return nullptr;
}

bool shown(QQuickItem *item) { return item && item->isVisible() && item->width() > 0 && item->height() > 0; }

void collect(QQuickItem *item, const char *className, QList<QQuickItem *> &out) {
    if (!item || !item->isVisible()) return;
    if (QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String(className))) out.push_back(item);
    for (QQuickItem *child : item->childItems()) collect(child, className, out);
}

} // namespace

QObject *findNamed(QObject *root, const QString &name) { return findNamedIn(root, name, 0); }

QQuickItem *findVisibleItem(QQuickWindow *window, const QString &name) {
    // Several items may share a name (a page kept below the one shown): the
    // first visible one counts.
    QList<QQuickItem *> stack{window->contentItem()};
    while (!stack.isEmpty()) {
        QQuickItem *item = stack.takeFirst();
        if (!item->isVisible()) continue;
        if (item->objectName() == name && shown(item)) return item;
        stack.append(item->childItems());
    }
    return nullptr;
}

QList<QQuickItem *> findItemsOfClass(QQuickWindow *window, const char *className) {
    QList<QQuickItem *> out;
    collect(window->contentItem(), className, out);
    return out;
}

bool clickItem(QQuickWindow *window, QQuickItem *item) {
    if (!shown(item)) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0));
    QTest::mouseMove(window, centre.toPoint());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

QString pressTarget(QQuickWindow *window, QQuickItem *item) {
    if (!shown(item)) return QStringLiteral("nothing (the item is not shown)");
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
    // The grabber and its nearest named ancestors, which tell where it sits.
    QStringList chain;
    for (QQuickItem *it = window->mouseGrabberItem(); it && chain.size() < 6; it = it->parentItem())
        if (chain.isEmpty() || !it->objectName().isEmpty())
            chain << QStringLiteral("%1(%2)").arg(QString::fromLatin1(it->metaObject()->className()), it->objectName());
    const QString what = chain.isEmpty() ? QStringLiteral("nothing") : chain.join(QStringLiteral(" in "));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
    return what;
}

QImage grabFresh(QQuickWindow *window) {
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(2000);
    return window->grabWindow();
}

QImage itemPixels(QQuickWindow *window, QQuickItem *item) {
    const QImage shot = grabFresh(window);
    const qreal dpr = window->effectiveDevicePixelRatio();
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return shot.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect());
}

double meanAbsDiff(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.isNull()) return 255.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3.0);
}

QStringList RoadMedia::paths() const {
    return {QString::fromStdString(video1080.string()), QString::fromStdString(videoRotated.string()),
            QString::fromStdString(photoAlpha.string())};
}

bool makeRoadMedia(RoadMedia &media) {
    test::VideoFixtureOptions full;
    full.seconds = 3.0;
    full.width = 1920;
    full.height = 1080;
    media.video1080 = test::makeVideoFixture("road-1080p30.mp4", full);
    test::VideoFixtureOptions small;
    small.seconds = 2.5;
    small.width = 1280;
    small.height = 720;
    const std::filesystem::path plain720 = test::makeVideoFixture("road-720p.mp4", small);
    media.videoRotated = plain720.parent_path() / "road-720p-rot90.mp4";
    media.photoAlpha = plain720.parent_path() / "road-alpha.png";
    return !media.video1080.empty() && !plain720.empty() &&
           test::runFfmpeg({"-i", plain720.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                            media.videoRotated.string()}) &&
           test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x3080F0@0.5:s=640x480,format=rgba", "-frames:v", "1",
                            media.photoAlpha.string()});
}

bool dropOnMainTrack(QQmlEngine *engine, QObject *editorVM, const QStringList &paths, QString *error) {
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport JX\nQtObject {\n"
                      "  function drop(urls, vm) { DropRouter.routeUrls(urls, DropRouter.kindVideo, \"\", vm, -1) }\n"
                      "}\n",
                      // Placed beside the module's own files, it resolves their singletons as they do.
                      QUrl(QStringLiteral("qrc:/qt/qml/JX/RoadDropCall.qml")));
    std::unique_ptr<QObject> caller(component.create(engine->rootContext()));
    if (!caller) {
        if (error) *error = component.errorString();
        return false;
    }
    QVariantList urls;
    for (const QString &p : paths) urls.push_back(QUrl::fromLocalFile(p).toString());
    return QMetaObject::invokeMethod(caller.get(), "drop", Q_ARG(QVariant, QVariant(urls)),
                                     Q_ARG(QVariant, QVariant::fromValue(editorVM)));
}

int closeWindowInsideEventLoop(QQuickWindow *window) {
    QQuickItem *close = findVisibleItem(window, QStringLiteral("closeButton"));
    if (!close) return -2;
    QTimer::singleShot(0, window, [window, close] { clickItem(window, close); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(kDeadlineMs);
    return QGuiApplication::exec();
}

} // namespace jx::road
