#include "core/captions/WhisperModelManager.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "utils/Log.h"

namespace jx {

namespace {
QString fileNameOf(int model) {
    switch (model) {
    case WhisperModelManager::Tiny: return QStringLiteral("ggml-tiny.bin");
    case WhisperModelManager::Medium: return QStringLiteral("ggml-medium.bin");
    case WhisperModelManager::Turbo: return QStringLiteral("ggml-large-v3-turbo.bin");
    default: return QStringLiteral("ggml-base.bin");
    }
}
} // namespace

WhisperModelManager::WhisperModelManager(QObject *parent) : QObject(parent) {}

QString WhisperModelManager::modelsDir() {
    QString root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/JX");
    return root + QStringLiteral("/models/whisper");
}

QString WhisperModelManager::modelName(int model) {
    switch (model) {
    case Tiny: return QStringLiteral("Tiny");
    case Medium: return QStringLiteral("Medium");
    case Turbo: return QStringLiteral("Turbo");
    default: return QStringLiteral("Base");
    }
}

bool WhisperModelManager::isModelAvailable(int model) const { return !availableModelPath(model).isEmpty(); }

QString WhisperModelManager::availableModelPath(int model) const {
    if (model < Tiny || model > Turbo)
        return {};
    const QString path = modelsDir() + QLatin1Char('/') + fileNameOf(model);
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 ? path : QString();
}

void WhisperModelManager::startDownload(int model) {
    SPDLOG_WARN("WhisperModelManager::startDownload: model {} cannot be downloaded: no model source in this build",
                modelName(model));
    Q_EMIT downloadFinished(model, false, QStringLiteral("model download unavailable"));
}

void WhisperModelManager::cancelDownload(int) {}

} // namespace jx
