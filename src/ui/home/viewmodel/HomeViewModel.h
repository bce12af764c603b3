#pragma once
// The home page's view model: the live and trashed project lists rebuilt
// from the home project index and each project's brief, and the operations
// the project cards offer (create, open, duplicate, rename, trash, restore,
// delete for good). Lives on the GUI thread; QML receives it as "homeVM".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "project/ProjectMetaIndex.h"
#include "ui/home/model/HomeProjectListModel.h"
#include "ui/home/viewmodel/HomeProjectFolders.h"
#include "utils/FileDeleteRetry.h"
#include "utils/WorkerThread.h"

namespace jx {

struct ProjectBrief;
class HomeSessionPort;

class HomeViewModel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "HomeViewModel")
    Q_CLASSINFO("QML.Creatable", "false")
    Q_CLASSINFO("QML.UncreatableReason", "HomeViewModel is provided by the application")
    Q_PROPERTY(QAbstractListModel *projects READ projects CONSTANT)
    Q_PROPERTY(QAbstractListModel *trashedProjects READ trashedProjects CONSTANT)
    Q_PROPERTY(int totalProjectCount READ totalProjectCount NOTIFY totalProjectCountChanged)
    Q_PROPERTY(int projectsMax READ projectsMax CONSTANT)

public:
    static constexpr int kProjectsMax = 100;
    // A trashed project older than this is removed for good at a refresh.
    static constexpr std::int64_t kTrashKeepMs = 259'200'000; // three days

    // Everything outside the view model it depends on; all replaceable by tests.
    struct Services {
        HomeSessionPort *session = nullptr;           // may be null
        std::function<QString()> saveRoot;            // the effective projects save root
        std::filesystem::path defaultProjectsRoot;    // "Projects" in the data root
        std::function<std::int64_t()> nowMs;          // wall clock, ms since the epoch
        FileDeleteOps folderOps = defaultFolderDeleteOps();
        FolderCopyFn copyFolder = copyFolderTree;
        std::function<void()> waitForPendingWrites;   // before a duplicate copies; may be empty
    };

    explicit HomeViewModel(Services services, QObject *parent = nullptr);
    ~HomeViewModel() override;

    QAbstractListModel *projects() const { return live_; }
    QAbstractListModel *trashedProjects() const { return trash_; }
    HomeProjectListModel *liveList() const { return live_; }
    HomeProjectListModel *trashList() const { return trash_; }
    int totalProjectCount() const;
    int projectsMax() const { return kProjectsMax; }

    Q_INVOKABLE void refreshProjects();
    Q_INVOKABLE QStringList trashedProjectIds() const;
    Q_INVOKABLE QStringList consumePendingMediaPaths();

    Q_INVOKABLE void requestNewProject();
    Q_INVOKABLE void requestNewProjectWithMedia(const QStringList &mediaPaths);
    Q_INVOKABLE void requestOpenProject(const QString &projectDir);
    // True when the session holds the new project.
    bool createNewProject();

    Q_INVOKABLE void duplicateProject(const QString &projectDir);
    Q_INVOKABLE void renameProject(const QString &projectDir, const QString &newName);
    Q_INVOKABLE void deleteProject(const QString &projectDir); // to the trash
    // True when the project left the trash (the lists are refreshed).
    Q_INVOKABLE bool restoreProject(const QString &projectDir);
    // Restores each project, then refreshes once; that refresh purges none of
    // them for its age. Returns the ones that stay in the trash.
    Q_INVOKABLE QStringList restoreProjects(const QStringList &projectDirs);
    Q_INVOKABLE QString projectTitle(const QString &projectDir) const;
    // False when refused before anything changed; a later failure to remove
    // the folder from disk is reported by projectDeleteFailed.
    Q_INVOKABLE bool permanentlyDeleteProject(const QString &projectDir);

    Q_INVOKABLE QString currentSaveRootPath() const;
    Q_INVOKABLE void navigateTo(const QString &page);

    // Follows a new save-root preference: watch it and refresh.
    void onSaveRootChanged();
    // Waits for the background removals started so far (shutdown, tests).
    void waitForRemovals();

    // Why a name cannot be stored as a project name; empty when it can.
    static QString projectNameProblem(const QString &trimmedName);

Q_SIGNALS:
    void totalProjectCountChanged();
    void quotaExceeded();
    void saveRootMissing(const QString &missingPath);
    void projectDirGone();
    void projectDeleteFailed(const QString &reason);
    // The session could not create or open the project; the page stays.
    void projectOpenFailed();
    // A project was created or opened: the shell shows the editor page.
    void openEditorRequested();
    // Another page was asked for ("settings", "account", ...).
    void navigationRequested(const QString &page);

private:
    std::filesystem::path saveRootPath() const;
    std::vector<std::filesystem::path> projectsRoots() const;
    void rewatchSaveRoot();
    // A refresh whose age purge leaves the given folders (project keys) alone.
    void refreshProjectsSparing(const std::set<std::string> &spared);
    bool restoreOne(const QString &projectDir);
    // Closes the session's project when it is the one in projectDir.
    void closeIfOpen(const QString &projectDir);
    HomeProjectEntry entryFor(const std::filesystem::path &dir, const ProjectBrief &brief) const;
    void finishRemoval(QString projectDir, std::string key, ProjectMetaIndex::Entry entry, bool removed);

    Services services_;
    QStringList pendingMediaPaths_;
    HomeProjectListModel *live_ = nullptr;
    HomeProjectListModel *trash_ = nullptr;
    std::filesystem::path saveRoot_;
    ProjectMetaIndex index_;
    QFileSystemWatcher watcher_;
    QTimer refreshTimer_;
    std::set<std::string> hiddenProjectDirs_;
    // Folders whose removal runs in the background; kept out of the lists
    // until it ends. GUI thread only.
    std::set<std::string> removingProjectDirs_;
    std::vector<WorkerThread> removals_; // GUI thread only; joined at destruction
};

} // namespace jx
