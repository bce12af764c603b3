#include "session/detail/SessionPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "editor/UnfinishedSessionScan.h"

namespace jx::detail {

QString sessionsFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    return cache + QStringLiteral("/jx/sessions");
}

bool isWellFormedSnapshotKey(const QString &uuid) {
    if (uuid.isEmpty() || uuid.size() > 128)
        return false;
    bool onlyDots = true;
    for (const QChar c : uuid) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '-' || u == '_' || u == '.';
        if (!allowed)
            return false;
        onlyDots = onlyDots && u == '.';
    }
    return !onlyDots;
}

QString snapshotPathIn(const QString &folder, const QString &uuid) {
    if (folder.isEmpty() || !isWellFormedSnapshotKey(uuid))
        return {};
    return folder + QLatin1Char('/') + uuid + QString::fromLatin1(kAutosaveSnapshotSuffix);
}

namespace {
QString canonicalFolder(const QString &folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}
} // namespace

bool isDirectlyInsideFolder(const QString &path, const QString &folder) {
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString parent = canonicalFolder(info.absolutePath());
    return parent == canonicalFolder(folder) && !info.fileName().isEmpty() && info.fileName() != QLatin1String("..") &&
           info.fileName() != QLatin1String(".");
}

} // namespace jx::detail
