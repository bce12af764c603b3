#include "utils/FileHash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace jx {

std::string fileSha256Hex(const QString &path) {
    if (QFileInfo(path).isDir()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return hash.result().toHex().toStdString();
}

} // namespace jx
