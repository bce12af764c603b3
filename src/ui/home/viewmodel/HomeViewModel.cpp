#include "ui/home/viewmodel/HomeViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QUrl>

#include "project/ProjectDisplayTitle.h"
#include "ui/home/viewmodel/HomeBriefFile.h"
#include "ui/home/viewmodel/HomeSessionPort.h"
#include "utils/Log.h"
#include "platform/QtFmt.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

QString pathText(const fs::path &p) { return QString::fromStdString(p.string()); }
fs::path toPath(const QString &s) { return fs::path(s.toStdString()); }

bool isDirectory(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool existsAny(const fs::path &p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isRegularFile(const fs::path &p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

HomeViewModel::HomeViewModel(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services)) {
    if (!services_.nowMs) services_.nowMs = [] { return std::int64_t(QDateTime::currentMSecsSinceEpoch()); };
    live_ = new HomeProjectListModel(this);
    trash_ = new HomeProjectListModel(this);
    saveRoot_ = saveRootPath();

    if (!index_.load()) {
        index_.rebuildFromDisk({services_.defaultProjectsRoot, saveRoot_});
        index_.save();
    }
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(300);
    connect(&refreshTimer_, &QTimer::timeout, this, &HomeViewModel::refreshProjects);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refreshTimer_.start(); });
    rewatchSaveRoot();
    refreshProjects();
}

HomeViewModel::~HomeViewModel() { waitForRemovals(); }

fs::path HomeViewModel::saveRootPath() const {
    return services_.saveRoot ? toPath(services_.saveRoot()) : services_.defaultProjectsRoot;
}

std::vector<fs::path> HomeViewModel::projectsRoots() const { return {saveRoot_, services_.defaultProjectsRoot}; }

QString HomeViewModel::currentSaveRootPath() const try { return pathText(saveRoot_); } catch (...) {
    reportEntryFailure("HomeViewModel::currentSaveRootPath");
    return {};
}

void HomeViewModel::navigateTo(const QString &page) try { Q_EMIT navigationRequested(page); } catch (...) {
    reportEntryFailure("HomeViewModel::navigateTo");
}

void HomeViewModel::onSaveRootChanged() {
    saveRoot_ = saveRootPath();
    rewatchSaveRoot();
    refreshProjects();
}

void HomeViewModel::rewatchSaveRoot() {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    if (isDirectory(saveRoot_)) watcher_.addPath(pathText(saveRoot_));
}

int HomeViewModel::totalProjectCount() const { return live_->rowCount() + trash_->rowCount(); }

HomeProjectEntry HomeViewModel::entryFor(const fs::path &dir, const ProjectBrief &brief) const {
    HomeProjectEntry e;
    e.projectId = pathText(dir);
    e.title = projectDisplayTitle(brief, e.projectId);
    e.clipCount = brief.clipCount;
    e.durationMs = brief.durationMs;
    e.lastModifiedMs = brief.lastModifiedTimeMs;
    fs::path cover;
    if (existsAny(dir / "Cover" / "cover.png")) cover = dir / "Cover" / "cover.png";
    else if (existsAny(dir / "cover.jpg")) cover = dir / "cover.jpg";
    if (!cover.empty()) {
        // A new modification time gives a new URL, so views drop their cached picture.
        QUrl url = QUrl::fromLocalFile(pathText(cover));
        url.setQuery(QStringLiteral("v=%1").arg(brief.lastModifiedTimeMs));
        e.coverPath = url.toString();
    }
    e.isImported = isDirectory(dir / "iosArchive");
    if (e.isImported && isRegularFile(dir / ".author_avatar.png"))
        e.avatarPath = QDir::toNativeSeparators(pathText(dir / ".author_avatar.png"));
    return e;
}

void HomeViewModel::refreshProjectsSparing(const std::set<std::string> &spared) {
    const std::int64_t now = services_.nowMs();
    if (isDirectory(saveRoot_)) purgeDeletionResidue(saveRoot_, services_.folderOps);

    std::vector<HomeProjectEntry> live;
    std::vector<HomeProjectEntry> trashed;
    bool indexChanged = false;
    const std::vector<ProjectMetaIndex::Entry> entries = index_.entries();
    for (const auto &entry : entries) {
        const fs::path &dir = entry.dir;
        if (!isDirectory(dir)) continue;
        const std::string key = projectKeyOf(dir);
        if (hiddenProjectDirs_.count(key) || removingProjectDirs_.count(key)) continue;
        ProjectBrief brief;
        if (!loadBriefAt(dir, brief)) continue;
        if (brief.deletedAtMs > 0 && now - brief.deletedAtMs > kTrashKeepMs && !spared.count(key)) {
            std::string whyNot;
            if (!isRemovableProjectFolder(dir, projectsRoots(), &whyNot)) {
                // Never remove a folder we do not own; it stays in the trash.
                SPDLOG_ERROR("HomeViewModel::refreshProjects: auto-purge of '{}' refused: {}", dir.string(),
                             whyNot);
            } else if (removeProjectDirWithRetry(dir, services_.folderOps)) {
                SPDLOG_INFO("HomeViewModel::refreshProjects: auto-purged trashed project '{}' (age > {} days)",
                            dir.string(), 3);
                index_.remove(entry.id);
                indexChanged = true;
                continue;
            } else {
                SPDLOG_WARN("HomeViewModel::refreshProjects: auto-purge remove_all '{}' failed; hiding from trash list",
                            dir.string());
                hiddenProjectDirs_.insert(key);
                continue;
            }
        }
        (brief.deletedAtMs > 0 ? trashed : live).push_back(entryFor(dir, brief));
    }
    const auto newestFirst = [](const HomeProjectEntry &a, const HomeProjectEntry &b) {
        return a.lastModifiedMs > b.lastModifiedMs;
    };
    std::sort(live.begin(), live.end(), newestFirst);
    std::sort(trashed.begin(), trashed.end(), newestFirst);
    SPDLOG_DEBUG("HomeViewModel::refreshProjects: writeRoot='{}' {} indexed {} live, {} trashed", saveRoot_.string(),
                 index_.entries().size(), live.size(), trashed.size());
    if (indexChanged) index_.save();
    live_->setEntries(std::move(live));
    trash_->setEntries(std::move(trashed));
    Q_EMIT totalProjectCountChanged();
}

void HomeViewModel::refreshProjects() try {
    refreshProjectsSparing({});
} catch (...) {
    reportEntryFailure("HomeViewModel::refreshProjects");
}

QStringList HomeViewModel::trashedProjectIds() const try {
    QStringList ids;
    for (const auto &e : trash_->entries()) ids << e.projectId;
    return ids;
} catch (...) {
    reportEntryFailure("HomeViewModel::trashedProjectIds");
    return {};
}

QStringList HomeViewModel::consumePendingMediaPaths() try { return std::exchange(pendingMediaPaths_, {}); } catch (...) {
    reportEntryFailure("HomeViewModel::consumePendingMediaPaths");
    return {};
}

bool HomeViewModel::createNewProject() {
    HomeSessionPort *session = services_.session;
    if (!session) {
        SPDLOG_ERROR("HomeViewModel: no session");
        return false;
    }
    if (totalProjectCount() >= kProjectsMax) {
        SPDLOG_WARN("HomeViewModel: quota exhausted ({}/{})", totalProjectCount(), kProjectsMax);
        Q_EMIT quotaExceeded();
        return false;
    }
    if (session->hasProject()) session->closeProject();
    std::error_code ec;
    fs::create_directories(saveRoot_, ec);
    if (ec || !isDirectory(saveRoot_)) {
        SPDLOG_ERROR("HomeViewModel::createNewProject: cannot create save root '{}': {}", saveRoot_.string(),
                     ec ? ec.message() : std::string("not a folder"));
        Q_EMIT saveRootMissing(pathText(saveRoot_));
        return false;
    }
    const QString path = pathText(saveRoot_ / "Untitled");
    SPDLOG_INFO("HomeViewModel: new project -> '{}'", path);
    session->newProject(path);
    const QString created = session->projectDirPath();
    if (!session->hasProject() || created.isEmpty()) {
        // The session logged its reason; stay on the home page and say so.
        SPDLOG_ERROR("HomeViewModel::createNewProject: the session did not create a project");
        Q_EMIT projectOpenFailed();
        return false;
    }
    const fs::path dir = toPath(created);
    index_.upsert({dir.filename().string(), dir});
    index_.save();
    return true;
}

void HomeViewModel::requestNewProject() try {
    if (createNewProject()) Q_EMIT openEditorRequested();
} catch (...) {
    reportEntryFailure("HomeViewModel::requestNewProject");
}

void HomeViewModel::requestNewProjectWithMedia(const QStringList &mediaPaths) try {
    if (!createNewProject()) return;
    pendingMediaPaths_ = mediaPaths;
    Q_EMIT openEditorRequested();
} catch (...) {
    reportEntryFailure("HomeViewModel::requestNewProjectWithMedia");
}

void HomeViewModel::requestOpenProject(const QString &projectDir) try {
    HomeSessionPort *session = services_.session;
    if (!session) {
        SPDLOG_ERROR("HomeViewModel::requestOpenProject: no session");
        return;
    }
    if (projectDir.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::requestOpenProject: empty projectDir");
        return;
    }
    if (isDirectory(toPath(projectDir))) {
        if (session->hasProject()) session->closeProject();
        SPDLOG_INFO("HomeViewModel: open project requested -> '{}'", projectDir);
        session->openProject(projectDir);
        if (!session->hasProject()) {
            SPDLOG_ERROR("HomeViewModel::requestOpenProject: the session could not open '{}'", projectDir);
            Q_EMIT projectOpenFailed();
            return;
        }
        Q_EMIT openEditorRequested();
        return;
    }
    if (isDirectory(saveRoot_)) {
        SPDLOG_WARN("HomeViewModel::requestOpenProject: '{}' no longer exists", projectDir);
        Q_EMIT projectDirGone();
    } else {
        SPDLOG_WARN("HomeViewModel::requestOpenProject: save root '{}' no longer exists", saveRoot_.string());
        Q_EMIT saveRootMissing(pathText(saveRoot_));
    }
    refreshProjects();
} catch (...) {
    reportEntryFailure("HomeViewModel::requestOpenProject");
}

} // namespace jx
