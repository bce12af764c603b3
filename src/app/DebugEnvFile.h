#pragma once
// The ".env" file of debug options in the data root: a KEY=VALUE text that
// the program reads at start and rewrites whole whenever an option changes.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace jx::debugenv {

inline constexpr const char *kPostFilterBetaKey = "JX_DEBUG_POST_FILTER_BETA";
inline constexpr const char *kVideoCutoutEnabledKey = "JX_DEBUG_VIDEO_CUTOUT_ENABLED";
inline constexpr const char *kCutoutDeviceIdKey = "JX_DEBUG_CUTOUT_DEVICE_ID";
inline constexpr const char *kLogLevelKey = "JX_DEBUG_LOG_LEVEL";
inline constexpr const char *kShowBackupMaterialsKey = "JX_DEBUG_SHOW_BACKUP_MATERIALS_OPTION";
inline constexpr const char *kImportProgressThumbnailsKey = "JX_DEBUG_IMPORT_PROGRESS_INCLUDES_THUMBNAILS";
inline constexpr const char *kImportProgressProxyKey = "JX_DEBUG_IMPORT_PROGRESS_INCLUDES_PROXY";

// The values that the file persists, in the file's order.
struct EnvFileValues {
    float postFilterBeta = -1.0f;
    bool videoCutoutEnabled = true;
    int cutoutDeviceId = -1;
    QString logLevel = QStringLiteral("info");
    bool showBackupMaterialsOption = false;
    bool importProgressIncludesThumbnails = false;
    bool importProgressIncludesProxy = false;
};

// Known keys and their raw values. Lines are trimmed; blank lines, lines
// starting with '#' and lines without a key before '=' are skipped; key and
// value are trimmed and taken literally (quotes stay, no escapes, no
// expansion); a later line wins. An unreadable file gives an empty map.
QMap<QString, QString> readEnvFile(const QString &path);

// "1"/"true"/"yes" and "0"/"false"/"no" in any letter case; anything else
// logs a warning and gives the fallback.
bool parseBool(const QString &raw, bool fallback);

// The whole file text: two header comment lines, then the seven keys.
QByteArray formatEnvFile(const EnvFileValues &values);

// Creates the folder if needed and replaces the file atomically; logs and
// returns false when that fails (the previous file stays).
bool writeEnvFile(const QString &path, const EnvFileValues &values);

} // namespace jx::debugenv
