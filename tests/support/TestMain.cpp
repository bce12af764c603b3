// Shared main of the C++ test executables: a private home, then a
// QGuiApplication (offscreen unless QT_QPA_PLATFORM says otherwise), then gtest.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include "support/TestEnvironment.h"

int main(int argc, char **argv) {
    if (const int rc = jx::test::runRequestedChildMain(); rc >= 0) return rc;
    jx::test::preparePrivateEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("JX_TEST_OPENGL")) QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("JX"));
    QCoreApplication::setApplicationName(QStringLiteral("JX"));
    return RUN_ALL_TESTS();
}
