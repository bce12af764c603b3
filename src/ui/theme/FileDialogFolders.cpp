#include "FileDialogFolders.h"

#include "session/EntryGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariantMap>

namespace jx {
namespace {

QString settingsKey(const QString &kind) { return QStringLiteral("fileDialog/lastFolder/") + kind; }

bool isFolder(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

FileDialogFolders::FileDialogFolders(QObject *parent) : QObject(parent) {}

QString FileDialogFolders::standardFolder(const QString &kind) const try {
    QStandardPaths::StandardLocation location = QStandardPaths::HomeLocation;
    if (kind == QLatin1String("video"))
        location = QStandardPaths::MoviesLocation;
    else if (kind == QLatin1String("picture"))
        location = QStandardPaths::PicturesLocation;
    else if (kind == QLatin1String("audio"))
        location = QStandardPaths::MusicLocation;
    else if (kind == QLatin1String("subtitle"))
        location = QStandardPaths::DocumentsLocation;
    const QString folder = QStandardPaths::writableLocation(location);
    return isFolder(folder) ? QDir::cleanPath(folder) : QDir::homePath();
} catch (...) {
    reportEntryFailure("FileDialogFolders::standardFolder");
    return {};
}

QString FileDialogFolders::startFolder(const QString &kind) const try {
    const QString last = QSettings().value(settingsKey(kind)).toString();
    return isFolder(last) ? QDir::cleanPath(last) : standardFolder(kind);
} catch (...) {
    reportEntryFailure("FileDialogFolders::startFolder");
    return {};
}

void FileDialogFolders::rememberFolder(const QString &kind, const QString &folder) try {
    if (isFolder(folder))
        QSettings().setValue(settingsKey(kind), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
} catch (...) {
    reportEntryFailure("FileDialogFolders::rememberFolder");
}

QVariantList FileDialogFolders::resolveTyped(const QString &text, const QString &folder) const try {
    QStringList entries;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        // "a.mp4" "b.mp4": every quoted run is one name.
        const QStringList parts = trimmed.split(QLatin1Char('"'));
        for (qsizetype i = 1; i < parts.size(); i += 2)
            if (!parts[i].isEmpty())
                entries << parts[i];
    } else if (!trimmed.isEmpty()) {
        entries << trimmed;
    }
    QVariantList out;
    const QDir base(folder.isEmpty() ? QDir::homePath() : folder);
    for (QString entry : entries) {
        if (entry == QLatin1String("~") || entry.startsWith(QLatin1String("~/")))
            entry = QDir::homePath() + entry.mid(1);
        const QString path = QDir::cleanPath(base.absoluteFilePath(entry));
        const QFileInfo info(path);
        out << QVariantMap{{QStringLiteral("path"), path},
                           {QStringLiteral("isDir"), info.isDir()},
                           {QStringLiteral("exists"), info.exists()}};
    }
    return out;
} catch (...) {
    reportEntryFailure("FileDialogFolders::resolveTyped");
    return {};
}

QString FileDialogFolders::parentFolder(const QString &folder) const try {
    QDir dir(folder);
    return dir.cdUp() ? dir.absolutePath() : QDir::cleanPath(folder);
} catch (...) {
    reportEntryFailure("FileDialogFolders::parentFolder");
    return {};
}

} // namespace jx
