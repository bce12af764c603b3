#pragma once
// File URLs to local paths, and whether a path lies on removable storage
// (a QML singleton).

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace jx {

class PathUtils : public QObject {
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")

public:
    explicit PathUtils(QObject *parent = nullptr);
    ~PathUtils() override;

    // QUrl::toLocalFile: empty for a URL that is not a local file.
    Q_INVOKABLE QString urlToLocalPath(const QUrl &url);
    Q_INVOKABLE QStringList urlsToLocalPaths(const QList<QUrl> &urls);
    // QUrl::fromLocalFile: "#", "?" and "%" in a name stay part of the path.
    Q_INVOKABLE QUrl localPathToUrl(const QString &localPath);
    // True for an absolute path on a removable or USB-attached device. Meant
    // for one-off checks after the user picks a folder.
    Q_INVOKABLE bool isRemovablePath(const QString &localPath);

    // Where sysfs is mounted ("/sys"); tests point it at a fixture tree.
    void setSysfsRoot(const QString &root) { sysfsRoot_ = root; }

private:
    QString sysfsRoot_ = QStringLiteral("/sys");
};

} // namespace jx
