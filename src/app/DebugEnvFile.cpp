#include "app/DebugEnvFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "utils/AtomicFileWrite.h"
#include "utils/Log.h"

namespace jx::debugenv {
namespace {

bool isKnownKey(const QString &key) {
    for (const char *known : {kPostFilterBetaKey, kVideoCutoutEnabledKey, kCutoutDeviceIdKey, kLogLevelKey,
                              kShowBackupMaterialsKey, kImportProgressThumbnailsKey, kImportProgressProxyKey})
        if (key == QLatin1String(known)) return true;
    return false;
}

} // namespace

QMap<QString, QString> readEnvFile(const QString &path) {
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (!isKnownKey(key)) continue;
        values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

bool parseBool(const QString &raw, bool fallback) {
    const QString v = raw.toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes")) return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no")) return false;
    SPDLOG_WARN("DebugOptions: ignoring unparseable boolean '{}' in .env", raw);
    return fallback;
}

QByteArray formatEnvFile(const EnvFileValues &v) {
    auto flag = [](bool b) { return b ? "1" : "0"; };
    std::string text;
    text += "# JX Debug Options. Rewritten by the app whenever a value changes, so hand edits survive only until\n";
    text += "# the next change in Settings. This is NOT the build-time .env at the repo root.\n";
    text += fmt::format("{}={:g}\n", kPostFilterBetaKey, double(v.postFilterBeta));
    text += fmt::format("{}={}\n", kVideoCutoutEnabledKey, flag(v.videoCutoutEnabled));
    text += fmt::format("{}={}\n", kCutoutDeviceIdKey, v.cutoutDeviceId);
    text += fmt::format("{}={}\n", kLogLevelKey, v.logLevel);
    text += fmt::format("{}={}\n", kShowBackupMaterialsKey, flag(v.showBackupMaterialsOption));
    text += fmt::format("{}={}\n", kImportProgressThumbnailsKey, flag(v.importProgressIncludesThumbnails));
    text += fmt::format("{}={}\n", kImportProgressProxyKey, flag(v.importProgressIncludesProxy));
    return QByteArray::fromStdString(text);
}

bool writeEnvFile(const QString &path, const EnvFileValues &values) {
    QString error;
    if (!writeFileAtomically(path, formatEnvFile(values), &error)) {
        SPDLOG_ERROR("DebugOptions: cannot write {}: {}", path, error);
        return false;
    }
    return true;
}

} // namespace jx::debugenv
