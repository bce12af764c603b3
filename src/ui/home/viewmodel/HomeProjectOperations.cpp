// The card operations of the home view model: duplicate, rename, move to the
// trash, restore, and delete for good.

#include <QPointer>

#include "session/EntryGuard.h"

#include "project/ProjectDisplayTitle.h"
#include "ui/home/viewmodel/HomeBriefFile.h"
#include "ui/home/viewmodel/HomeSessionPort.h"
#include "ui/home/viewmodel/HomeViewModel.h"
#include "utils/Log.h"
#include "platform/QtFmt.h"
#include "utils/WorkerThread.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr const char *kDeleteFailedReason =
    "The project could not be deleted because some of its files are still in use. It stays in your list; close "
    "the programs using it and try again.";
constexpr const char *kDeleteRefusedReason =
    "This folder is not inside your projects folder, so it was not deleted.";

QString pathText(const fs::path &p) { return QString::fromStdString(p.string()); }
fs::path toPath(const QString &s) { return fs::path(s.toStdString()); }

// Longest name in bytes most file systems take for one path component; a
// project name becomes a file name when the project is shared.
constexpr int kMaxNameBytes = 255;

} // namespace

QString HomeViewModel::projectNameProblem(const QString &trimmedName) {
    if (trimmedName.isEmpty()) return QStringLiteral("empty new name");
    for (const QChar c : trimmedName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QStringLiteral("control character in name");
    }
    for (qsizetype i = 0; i < trimmedName.size(); ++i) {
        const QChar c = trimmedName.at(i);
        if (c.isHighSurrogate() && i + 1 < trimmedName.size() && trimmedName.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return QStringLiteral("name is not valid Unicode");
    }
    if (trimmedName.toUtf8().size() > kMaxNameBytes) return QStringLiteral("name longer than 255 bytes");
    return {};
}

void HomeViewModel::duplicateProject(const QString &projectDir) try {
    if (projectDir.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::duplicateProject: empty projectDir");
        return;
    }
    if (totalProjectCount() >= kProjectsMax) {
        SPDLOG_WARN("HomeViewModel::duplicateProject: quota exhausted ({}/{})", totalProjectCount(), kProjectsMax);
        Q_EMIT quotaExceeded();
        return;
    }
    const fs::path source = toPath(projectDir);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        SPDLOG_ERROR("HomeViewModel::duplicateProject: missing source '{}'", projectDir);
        return;
    }
    if (services_.waitForPendingWrites) services_.waitForPendingWrites();

    // The target is created exclusively: a folder of the same name (another
    // copy in the same millisecond) is never merged into.
    fs::create_directories(saveRoot_, ec);
    std::int64_t stamp = services_.nowMs();
    fs::path target;
    for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
        const fs::path candidate = saveRoot_ / std::to_string(stamp);
        ec.clear();
        if (fs::create_directory(candidate, ec) && !ec) {
            target = candidate;
            break;
        }
        if (ec && ec != std::errc::file_exists) break;
    }
    if (target.empty()) {
        SPDLOG_ERROR("HomeViewModel::duplicateProject: copy '{}' -> '{}' failed: {}", projectDir, saveRoot_.string(),
                     ec ? ec.message() : std::string("no free folder name"));
        return;
    }
    if (const std::error_code copyError = services_.copyFolder(source, target)) {
        SPDLOG_ERROR("HomeViewModel::duplicateProject: copy '{}' -> '{}' failed: {}", projectDir, target.string(),
                     copyError.message());
        std::error_code ignored;
        fs::remove_all(target, ignored);
        return;
    }
    ProjectBrief brief;
    nlohmann::json raw;
    if (loadBriefAt(target, brief, &raw)) {
        const std::int64_t now = services_.nowMs();
        raw["createTimeMs"] = now;
        raw["lastModifiedTimeMs"] = now;
        writeBriefAt(target, raw);
    } else {
        SPDLOG_WARN("HomeViewModel::duplicateProject: brief.json missing in copy '{}'", target.string());
    }
    index_.upsert({target.filename().string(), target});
    index_.save();
    SPDLOG_INFO("HomeViewModel::duplicateProject: '{}' -> '{}'", projectDir, target.string());
    refreshProjects();
} catch (...) {
    reportEntryFailure("HomeViewModel::duplicateProject");
}

void HomeViewModel::renameProject(const QString &projectDir, const QString &newName) try {
    if (projectDir.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::renameProject: empty projectDir");
        return;
    }
    const QString name = newName.trimmed();
    if (const QString problem = projectNameProblem(name); !problem.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::renameProject: {}", problem);
        return;
    }
    const fs::path dir = toPath(projectDir);
    ProjectBrief brief;
    nlohmann::json raw;
    if (!loadBriefAt(dir, brief, &raw)) {
        SPDLOG_ERROR("HomeViewModel::renameProject: cannot load '{}'", (dir / "brief.json").string());
        return;
    }
    raw["name"] = name.toStdString();
    raw["lastModifiedTimeMs"] = services_.nowMs();
    if (!writeBriefAt(dir, raw)) {
        SPDLOG_ERROR("HomeViewModel::renameProject: write failed '{}'", (dir / "brief.json").string());
        return;
    }
    SPDLOG_INFO("HomeViewModel::renameProject: '{}' -> '{}'", projectDir, name);
    refreshProjects();
} catch (...) {
    reportEntryFailure("HomeViewModel::renameProject");
}

void HomeViewModel::deleteProject(const QString &projectDir) try {
    if (projectDir.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::deleteProject: empty projectDir");
        return;
    }
    closeIfOpen(projectDir);
    const fs::path dir = toPath(projectDir);
    ProjectBrief brief;
    nlohmann::json raw;
    if (!loadBriefAt(dir, brief, &raw)) {
        SPDLOG_ERROR("HomeViewModel::deleteProject: cannot load '{}'", (dir / "brief.json").string());
        return;
    }
    if (brief.deletedAtMs > 0) {
        SPDLOG_DEBUG("HomeViewModel::deleteProject: '{}' already trashed", projectDir);
        return;
    }
    raw["deletedAtMs"] = services_.nowMs();
    if (!writeBriefAt(dir, raw)) {
        SPDLOG_ERROR("HomeViewModel::deleteProject: write failed '{}'", (dir / "brief.json").string());
        return;
    }
    SPDLOG_INFO("HomeViewModel::deleteProject: trashed '{}'", projectDir);
    const HomeProjectEntry *row = live_->find(projectDir);
    if (!row) {
        refreshProjects();
        return;
    }
    HomeProjectEntry moved = *row;
    moved.lastModifiedMs = brief.lastModifiedTimeMs;
    live_->removeByProjectId(projectDir);
    trash_->insertByLastModified(std::move(moved));
    Q_EMIT totalProjectCountChanged();
} catch (...) {
    reportEntryFailure("HomeViewModel::deleteProject");
}

bool HomeViewModel::restoreOne(const QString &projectDir) {
    if (projectDir.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::restoreProject: empty projectDir");
        return false;
    }
    const fs::path dir = toPath(projectDir);
    ProjectBrief brief;
    nlohmann::json raw;
    if (!loadBriefAt(dir, brief, &raw)) {
        SPDLOG_ERROR("HomeViewModel::restoreProject: cannot load '{}'", (dir / "brief.json").string());
        return false;
    }
    if (brief.deletedAtMs == 0) {
        SPDLOG_DEBUG("HomeViewModel::restoreProject: '{}' not trashed", projectDir);
        return false;
    }
    raw["deletedAtMs"] = 0;
    if (!writeBriefAt(dir, raw)) {
        SPDLOG_ERROR("HomeViewModel::restoreProject: write failed '{}'", (dir / "brief.json").string());
        return false;
    }
    SPDLOG_INFO("HomeViewModel::restoreProject: restored '{}'", projectDir);
    return true;
}

bool HomeViewModel::restoreProject(const QString &projectDir) try {
    const bool restored = restoreOne(projectDir);
    if (restored) refreshProjects();
    return restored;
} catch (...) {
    reportEntryFailure("HomeViewModel::restoreProject");
    return {};
}

QStringList HomeViewModel::restoreProjects(const QStringList &projectDirs) try {
    QStringList failed;
    std::set<std::string> spared;
    bool any = false;
    for (const QString &projectDir : projectDirs) {
        if (restoreOne(projectDir)) {
            any = true;
        } else {
            failed << projectDir;
            if (!projectDir.isEmpty()) spared.insert(projectKeyOf(toPath(projectDir)));
        }
    }
    // One refresh for the whole batch; a project the user asked to restore is
    // never purged by it, even when its restore failed.
    if (any) refreshProjectsSparing(spared);
    return failed;
} catch (...) {
    reportEntryFailure("HomeViewModel::restoreProjects");
    return projectDirs; // none is known to be restored: keep them all selected

}

void HomeViewModel::closeIfOpen(const QString &projectDir) {
    HomeSessionPort *session = services_.session;
    if (!session || !session->hasProject()) return;
    if (projectKeyOf(toPath(session->projectDirPath())) != projectKeyOf(toPath(projectDir))) return;
    session->closeProject();
}

QString HomeViewModel::projectTitle(const QString &projectDir) const try {
    if (projectDir.isEmpty()) return {};
    ProjectBrief brief;
    if (!loadBriefAt(toPath(projectDir), brief)) return {};
    return projectDisplayTitle(brief, projectDir);
} catch (...) {
    reportEntryFailure("HomeViewModel::projectTitle");
    return {};
}

bool HomeViewModel::permanentlyDeleteProject(const QString &projectDir) try {
    if (projectDir.isEmpty()) {
        SPDLOG_WARN("HomeViewModel::permanentlyDeleteProject: empty projectDir");
        return false;
    }
    const fs::path dir = toPath(projectDir);
    std::string whyNot;
    if (!isRemovableProjectFolder(dir, projectsRoots(), &whyNot)) {
        // Refused before anything changes: the project stays listed.
        SPDLOG_ERROR("HomeViewModel::permanentlyDeleteProject: refused to remove '{}': {}", projectDir, whyNot);
        Q_EMIT projectDeleteFailed(QString::fromLatin1(kDeleteRefusedReason));
        return false;
    }
    closeIfOpen(projectDir);

    const std::string key = projectKeyOf(dir);
    removingProjectDirs_.insert(key);
    live_->removeByProjectId(projectDir);
    trash_->removeByProjectId(projectDir);
    // Remembered so a failed removal can list the project again.
    ProjectMetaIndex::Entry indexed{dir.filename().string(), dir};
    for (const auto &e : index_.entries())
        if (e.id == indexed.id) indexed = e;
    index_.remove(indexed.id);
    index_.save();
    Q_EMIT totalProjectCountChanged();

    QPointer<HomeViewModel> self(this);
    const FileDeleteOps ops = services_.folderOps;
    removals_.emplace_back("ProjectRemoval", [self, ops, dir, projectDir, key, indexed](std::stop_token) {
        bool removed = false;
        (void)runGuarded("HomeViewModel project removal", [&] { removed = removeProjectDirWithRetry(dir, ops); });
        if (removed) SPDLOG_INFO("HomeViewModel::permanentlyDeleteProject: removed '{}'", dir.string());
        // The view model outlives this thread (its destructor joins it), so
        // the queued call reaches a live receiver or is dropped with it.
        QMetaObject::invokeMethod(
            self.data(), [self, projectDir, key, indexed, removed] {
                if (self) self->finishRemoval(projectDir, key, indexed, removed);
            },
            Qt::QueuedConnection);
    });
    return true;
} catch (...) {
    reportEntryFailure("HomeViewModel::permanentlyDeleteProject");
    return {};
}

void HomeViewModel::finishRemoval(QString projectDir, std::string key, ProjectMetaIndex::Entry entry, bool removed) {
    removingProjectDirs_.erase(key);
    if (removed) return;
    SPDLOG_WARN("HomeViewModel::permanentlyDeleteProject: '{}' could not be removed from disk; listed again",
                projectDir);
    // Whatever is left of the folder is still the user's project: list it again.
    index_.upsert(entry);
    index_.save();
    refreshProjects();
    Q_EMIT projectDeleteFailed(QString::fromLatin1(kDeleteFailedReason));
}

void HomeViewModel::waitForRemovals() {
    for (auto &t : removals_) t.join();
    removals_.clear();
}

} // namespace jx
