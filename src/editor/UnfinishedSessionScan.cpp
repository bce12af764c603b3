#include "editor/UnfinishedSessionScan.h"

#include <optional>
#include <string>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include "utils/Log.h"

namespace jx {
namespace {

std::optional<nlohmann::json> readSnapshotJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SPDLOG_ERROR("Failed to open file for reading: '{}'", path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    try {
        return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception &e) {
        SPDLOG_ERROR("JSON parse error in '{}': {}", path, e.what());
        return std::nullopt;
    }
}

// Reads a string member. False when the key holds something that is not a
// string; out stays empty when the key is absent.
bool readStringKey(const nlohmann::json &root, const char *key, QString &out) {
    if (!root.is_object()) return true;
    const auto it = root.find(key);
    if (it == root.end()) return true;
    if (!it->is_string()) return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

} // namespace

QVariantList scanUnfinishedSessionSnapshots(const QString &folderPath, const QString &openProjectUuid, qint64 nowMs) {
    QVariantList result;
    if (folderPath.isEmpty()) return result;
    const QDir dir(folderPath);
    if (!dir.exists()) return result;

    const QString suffix = QString::fromLatin1(kAutosaveSnapshotSuffix);
    const QFileInfoList files = dir.entryInfoList(QStringList{QStringLiteral("*") + suffix},
                                                  QDir::Files | QDir::Readable, QDir::Time);
    const qint64 now = nowMs < 1 ? QDateTime::currentMSecsSinceEpoch() : nowMs;

    for (const QFileInfo &info : files) {
        const QDateTime modified = info.lastModified();
        if (now - modified.toMSecsSinceEpoch() > kUnfinishedSessionMaxAgeMs) continue;

        const std::optional<nlohmann::json> root = readSnapshotJson(info.absoluteFilePath());
        if (!root) continue;

        QString uuid;
        QString originalPath;
        QString projectName;
        if (!readStringKey(*root, "projectUuid", uuid) || !readStringKey(*root, "originalPath", originalPath) ||
            !readStringKey(*root, "projectName", projectName)) {
            SPDLOG_WARN("scanUnfinishedSessionSnapshots: skipping '{}': a project key is not a string",
                        info.absoluteFilePath());
            continue;
        }

        if (uuid.isEmpty()) {
            // "<uuid>.autosave.jxproj": the complete base name still ends in ".autosave".
            uuid = info.completeBaseName();
            static const QString autosave = QStringLiteral(".autosave");
            if (uuid.endsWith(autosave, Qt::CaseSensitive)) uuid.chop(autosave.size());
        }

        const bool originalExists = !originalPath.isEmpty() && QFileInfo::exists(originalPath);
        if (!originalExists && !openProjectUuid.isEmpty() && openProjectUuid == uuid) continue;

        QVariantMap record;
        record.insert(QStringLiteral("uuid"), uuid);
        record.insert(QStringLiteral("snapshotPath"), info.absoluteFilePath());
        record.insert(QStringLiteral("originalPath"), originalPath);
        record.insert(QStringLiteral("projectName"), projectName);
        record.insert(QStringLiteral("savedAt"), modified.toUTC().toString(Qt::ISODate));
        result.append(record);
    }
    return result;
}

} // namespace jx
