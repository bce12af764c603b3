#include "platform/DataRoot.h"

#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace jx {

std::filesystem::path dataRootDir() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!location.isEmpty()) return std::filesystem::path(location.toStdString());
    return std::filesystem::temp_directory_path() / "JX";
}

std::filesystem::path fallbackLogsDir() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "JX" / "Logs";
    std::filesystem::create_directories(dir, ec);
    return dir;
}

QString builtinAssetRoot(const QString &name) {
    return builtinAssetRootIn(QCoreApplication::applicationDirPath(), name);
}

QString builtinAssetRootIn(const QString &appDir, const QString &name) {
    QDir dir(appDir);
    const QString beside = dir.absoluteFilePath(QStringLiteral("builtinassets/") + name);
    if (QFileInfo::exists(beside)) return beside;
    // A development tree keeps the assets under resources/ a few folders up.
    for (int level = 0; level < 4; ++level) {
        const QString candidate = dir.absoluteFilePath(QStringLiteral("resources/builtinassets/") + name);
        if (QFileInfo::exists(candidate)) return candidate;
        if (level < 3 && !dir.cdUp()) break;
    }
    return {};
}

} // namespace jx
