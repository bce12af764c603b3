#include "utils/AtomicFileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace jx {

bool writeFileAtomically(const QString &path, const QByteArray &content, QString *errorText) {
    auto fail = [errorText](const QString &why) {
        if (errorText) *errorText = why;
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("empty path"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create folder ") + folder);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(content) != content.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // commit() flushes, syncs and renames the temporary file over the target.
    if (!file.commit()) return fail(file.errorString());
    return true;
}

} // namespace jx
