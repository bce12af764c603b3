#pragma once
// Where the program's file dialogs open and what a typed path means: the
// folder last used for a kind of file (kept in the settings), else the
// user's standard folder for that kind; a typed entry resolved against the
// folder the dialog shows. A QML singleton; GUI thread only.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace jx {

class FileDialogFolders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileDialogFolders(QObject *parent = nullptr);

    // The folder a dialog for `kind` ("video", "picture", "audio",
    // "subtitle", anything else: the home folder) opens in: the last one
    // used for that kind while it still exists, else the user's Videos,
    // Pictures, Music or Documents folder, else the home folder.
    Q_INVOKABLE QString startFolder(const QString &kind) const;
    // Keeps `folder` as the last one used for `kind`; an empty or missing
    // folder is not kept.
    Q_INVOKABLE void rememberFolder(const QString &kind, const QString &folder);
    // The user's standard folder of a kind when it exists, else home.
    Q_INVOKABLE QString standardFolder(const QString &kind) const;

    // Splits what the user typed into entries: one path, or several names
    // each in double quotes. Each becomes {"path": absolute clean path,
    // "isDir": bool, "exists": bool}; a relative entry is taken inside
    // `folder`, and "~" at the start stands for the home folder.
    Q_INVOKABLE QVariantList resolveTyped(const QString &text, const QString &folder) const;
    // The folder above `folder`; `folder` itself at the root.
    Q_INVOKABLE QString parentFolder(const QString &folder) const;
};

} // namespace jx
