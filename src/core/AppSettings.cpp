#include "core/AppSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "utils/AtomicFileWrite.h"
#include "utils/Log.h"

namespace jx {
namespace {

bool isSwatch(const QString &s) {
    if (s.size() != 7 || s[0] != QLatin1Char('#')) return false;
    for (int i = 1; i < 7; ++i)
        if (!QStringLiteral("0123456789ABCDEF").contains(s[i])) return false;
    return true;
}

bool containsIgnoringCase(const QStringList &list, const QString &value) {
    return list.contains(value, Qt::CaseInsensitive);
}

} // namespace

QString AppSettings::defaultFilePath() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return location.isEmpty() ? QString() : location + QStringLiteral("/app-settings.json");
}

AppSettings::AppSettings(QObject *parent) : AppSettings(defaultFilePath(), parent) {}

AppSettings::AppSettings(const QString &filePath, QObject *parent) : QObject(parent), path_(filePath) { load(); }

void AppSettings::load() {
    if (path_.isEmpty() || !QFileInfo::exists(path_)) return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        SPDLOG_WARN("AppSettings: open for read failed: {}", path_);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString()
                                                                     : QStringLiteral("top level is not an object");
        SPDLOG_WARN("AppSettings: parse failed: {}", why);
        return;
    }
    const QJsonObject root = doc.object();

    QStringList colors;
    for (const QJsonValue &v : root.value(QStringLiteral("customColors")).toArray()) {
        const QString s = v.toString().toUpper();
        if (isSwatch(s) && !colors.contains(s)) colors << s;
    }
    if (colors != customColors_) {
        customColors_ = colors;
        Q_EMIT customColorsChanged();
    }

    QStringList images;
    for (const QJsonValue &v : root.value(QStringLiteral("backgroundImages")).toArray()) {
        const QString s = v.toString();
        if (!s.isEmpty() && QFileInfo::exists(s) && !images.contains(s)) images << s;
    }
    if (images != backgroundImages_) {
        backgroundImages_ = images;
        Q_EMIT backgroundImagesChanged();
    }

    copyrightTipsDismissed_.clear();
    for (const QJsonValue &v : root.value(QStringLiteral("copyrightTipsDismissed")).toArray())
        if (!v.toString().isEmpty()) copyrightTipsDismissed_.insert(v.toString());

    const bool cutout = root.value(QStringLiteral("cutoutSaveToLibrary")).toBool(false);
    if (cutout != cutoutSaveToLibrary_) {
        cutoutSaveToLibrary_ = cutout;
        Q_EMIT cutoutSaveToLibraryChanged();
    }
    projectPathNotFoundDismissed_ = root.value(QStringLiteral("projectPathNotFoundDismissed")).toBool(false);
}

void AppSettings::save() {
    if (path_.isEmpty()) {
        SPDLOG_WARN("AppSettings: save skipped, no writable location");
        return;
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("customColors"), QJsonArray::fromStringList(customColors_));
    root.insert(QStringLiteral("backgroundImages"), QJsonArray::fromStringList(backgroundImages_));
    root.insert(QStringLiteral("copyrightTipsDismissed"), QJsonArray::fromStringList(copyrightTipsDismissed_.values()));
    root.insert(QStringLiteral("cutoutSaveToLibrary"), cutoutSaveToLibrary_);
    root.insert(QStringLiteral("projectPathNotFoundDismissed"), projectPathNotFoundDismissed_);
    // Written aside and renamed over the file, so a crash or a full disk
    // mid-write never loses the previous settings.
    if (!writeFileAtomically(path_, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        SPDLOG_ERROR("AppSettings: open for write failed: {}", path_);
}

void AppSettings::setCutoutSaveToLibrary(bool value) {
    if (value == cutoutSaveToLibrary_) return;
    cutoutSaveToLibrary_ = value;
    save();
    Q_EMIT cutoutSaveToLibraryChanged();
}

void AppSettings::addCustomColor(const QColor &color) {
    if (!color.isValid()) return;
    const QString name = color.name(QColor::HexRgb).toUpper();
    if (containsIgnoringCase(customColors_, name)) return;
    customColors_.prepend(name);
    save();
    Q_EMIT customColorsChanged();
}

void AppSettings::removeCustomColorAt(int index) {
    if (index < 0 || index >= customColors_.size()) return;
    customColors_.removeAt(index);
    save();
    Q_EMIT customColorsChanged();
}

void AppSettings::clearCustomColors() {
    if (customColors_.isEmpty()) return;
    customColors_.clear();
    save();
    Q_EMIT customColorsChanged();
}

void AppSettings::addBackgroundImage(const QString &path) {
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        SPDLOG_WARN("appsettings: skip background image, not found: {}", path);
        return;
    }
    if (backgroundImages_.contains(path)) return;
    backgroundImages_.prepend(path);
    save();
    Q_EMIT backgroundImagesChanged();
}

void AppSettings::removeBackgroundImageAt(int index) {
    if (index < 0 || index >= backgroundImages_.size()) return;
    backgroundImages_.removeAt(index);
    save();
    Q_EMIT backgroundImagesChanged();
}

bool AppSettings::shouldShowCopyrightTips(const QString &identifier, bool isDragImport) {
    if (isDragImport) {
        if (tipsShownThisRun_.contains(identifier)) return false;
        tipsShownThisRun_.insert(identifier);
    }
    return !copyrightTipsDismissed_.contains(identifier);
}

void AppSettings::dismissCopyrightTips(const QString &identifier) {
    if (identifier.isEmpty() || copyrightTipsDismissed_.contains(identifier)) return;
    copyrightTipsDismissed_.insert(identifier);
    save();
}

void AppSettings::dismissProjectPathNotFound() {
    if (projectPathNotFoundDismissed_) return;
    projectPathNotFoundDismissed_ = true;
    save();
}

} // namespace jx
