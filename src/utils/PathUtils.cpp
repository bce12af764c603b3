#include "utils/PathUtils.h"

#include "platform/RemovableStorage.h"
#include "utils/Log.h"

namespace jx {

PathUtils::PathUtils(QObject *parent) : QObject(parent) {}
PathUtils::~PathUtils() = default;

QString PathUtils::urlToLocalPath(const QUrl &url) { return url.toLocalFile(); }

QUrl PathUtils::localPathToUrl(const QString &localPath) { return QUrl::fromLocalFile(localPath); }

QStringList PathUtils::urlsToLocalPaths(const QList<QUrl> &urls) {
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls) paths << url.toLocalFile();
    return paths;
}

bool PathUtils::isRemovablePath(const QString &localPath) {
    const std::filesystem::path path(localPath.toStdString());
    if (localPath.isEmpty() || !path.is_absolute()) {
        SPDLOG_TRACE("[{}] not an absolute path localPath='{}'", "isRemovablePath", localPath);
        return false;
    }
    const platform::RemovableCheck check =
        platform::checkRemovableStorage(path, std::filesystem::path(sysfsRoot_.toStdString()));
    SPDLOG_TRACE("[{}] checked localPath='{}' device='{}' sysPath='{}' removable={}", "isRemovablePath", localPath,
                 check.device, check.sysPath, check.removable);
    return check.removable;
}

} // namespace jx
