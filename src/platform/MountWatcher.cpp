#include "platform/MountWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "platform/QtFmt.h"

namespace jx::platform {
namespace {

// Mount points escape space, tab, newline and backslash as \ooo.
QString decodeOctalEscapes(const QByteArray &field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

} // namespace

MountWatcher::MountWatcher(RemovableCheck isRemovable, QString mountInfoPath, QObject *parent)
    : QObject(parent), isRemovable_(std::move(isRemovable)), path_(std::move(mountInfoPath)) {
    known_ = readMountPoints();
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        SPDLOG_WARN("MountWatcher: cannot watch {}; new volumes will not be noticed", path_);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // The flag stays raised until the file is read again from the start.
        char buf[4096];
        ::lseek(fd_, 0, SEEK_SET);
        while (::read(fd_, buf, sizeof(buf)) > 0) {
        }
        rescan();
    });
}

MountWatcher::~MountWatcher() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

QSet<QString> MountWatcher::parseMountPoints(const QByteArray &mountInfo) {
    QSet<QString> points;
    for (const QByteArray &line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) continue; // id parent maj:min root mount-point ...
        points.insert(decodeOctalEscapes(fields[4]));
    }
    return points;
}

QSet<QString> MountWatcher::readMountPoints() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseMountPoints(file.readAll());
}

void MountWatcher::rescan() {
    const QSet<QString> now = readMountPoints();
    for (const QString &point : now) {
        if (known_.contains(point)) continue;
        if (isRemovable_ && isRemovable_(point)) Q_EMIT removableVolumeArrived(point);
    }
    known_ = now;
}

} // namespace jx::platform
