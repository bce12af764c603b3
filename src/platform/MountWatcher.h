#pragma once
// Notices storage volumes mounted while the program runs (a USB stick, a
// card), so the home page can show projects that live on them.
//
// The kernel flags /proc/self/mountinfo with POLLPRI whenever the mount table
// changes; each change is compared with the previous table and every new
// mount point that the removable check accepts is announced once.

#include <functional>

#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

namespace jx::platform {

class MountWatcher : public QObject {
    Q_OBJECT
public:
    using RemovableCheck = std::function<bool(const QString &mountPoint)>;

    // mountInfoPath is replaceable for tests; the check decides which mount
    // points count as removable volumes.
    explicit MountWatcher(RemovableCheck isRemovable,
                          QString mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                          QObject *parent = nullptr);
    ~MountWatcher() override;

    // Re-reads the mount table and announces new removable mount points.
    void rescan();

    // Mount points listed in a mountinfo text (octal escapes decoded).
    static QSet<QString> parseMountPoints(const QByteArray &mountInfo);

Q_SIGNALS:
    void removableVolumeArrived(const QString &mountPoint);

private:
    QSet<QString> readMountPoints() const;

    RemovableCheck isRemovable_;
    QString path_;
    QSet<QString> known_;
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace jx::platform
