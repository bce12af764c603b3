#include <QDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {
// Qt warns on every start without a private runtime folder.
struct RuntimeDir {
    RuntimeDir() {
        const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        }
    }
} runtimeDir;
} // namespace

QUICK_TEST_MAIN(jx)
