#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QCoreApplication>
#include <QUrl>

#include "platform/DataRoot.h"
#include "project/ProjectMetaIndex.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "ui/home/viewmodel/HomeSessionPort.h"
#include "ui/home/viewmodel/HomeViewModel.h"
#include "utils/JsonFile.h"

namespace fs = std::filesystem;
using jx::HomeViewModel;
using jx::ProjectMetaIndex;
using jx::test::TempDir;
using jx::test::writeFile;
using nlohmann::json;

namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;

QString q(const fs::path &p) { return QString::fromStdString(p.string()); }

// Creates and opens projects the way the session does: a new folder named by
// the time in the parent of the given path, holding an unnamed brief.
class FakeSession : public jx::HomeSessionPort {
public:
    bool open = false;
    QString dir;
    bool failCreate = false;
    int closes = 0;
    std::int64_t nextStamp = kNow;

    bool hasProject() const override { return open; }
    QString projectDirPath() const override { return open ? dir : QString(); }
    void closeProject() override {
        ++closes;
        open = false;
        dir.clear();
    }
    void newProject(const QString &path) override {
        if (failCreate) return;
        const fs::path folder = fs::path(path.toStdString()).parent_path() / std::to_string(nextStamp++);
        fs::create_directories(folder);
        writeFile(folder / "brief.json", json{{"createTimeMs", kNow}, {"lastModifiedTimeMs", kNow}}.dump());
        open = true;
        dir = q(folder);
    }
    void openProject(const QString &projectDir) override {
        open = true;
        dir = projectDir;
    }
};

class HomeViewModelTest : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path saveRoot = tmp / "Projects";
    std::int64_t now = kNow;
    FakeSession session;
    ProjectMetaIndex index;

    void SetUp() override {
        std::error_code ec;
        fs::remove(ProjectMetaIndex::indexFilePath(), ec);
        fs::create_directories(saveRoot);
    }

    // A project folder in the save root with the given brief, indexed.
    fs::path addProject(const std::string &name, json brief) {
        const fs::path dir = saveRoot / name;
        fs::create_directories(dir);
        writeFile(dir / "brief.json", brief.dump());
        index.upsert({name, dir});
        index.save();
        return dir;
    }

    HomeViewModel::Services services() {
        HomeViewModel::Services s;
        s.session = &session;
        s.saveRoot = [this] { return q(saveRoot); };
        s.defaultProjectsRoot = tmp / "DefaultProjects";
        s.nowMs = [this] { return now; };
        return s;
    }

    static QStringList ids(const jx::HomeProjectListModel *m) {
        QStringList out;
        for (const auto &e : m->entries()) out << e.projectId;
        return out;
    }
    static json brief(const fs::path &dir) { return *jx::readJsonFromFile(dir / "brief.json"); }
};

TEST_F(HomeViewModelTest, RefreshSplitsLiveAndTrashNewestFirstAndSkipsMissingBriefs) {
    const fs::path old = addProject("1", {{"lastModifiedTimeMs", 100}, {"name", "Old"}, {"clipCount", 3}});
    const fs::path recent = addProject("2", {{"lastModifiedTimeMs", 300}});
    const fs::path noTime = addProject("3", {{"name", "No time"}});
    const fs::path trashed = addProject("4", {{"lastModifiedTimeMs", 200}, {"deletedAtMs", kNow - 1000}});
    const fs::path future = addProject("5", {{"lastModifiedTimeMs", 250}, {"deletedAtMs", kNow + 86'400'000}});
    const fs::path wrongType = addProject("6", {{"lastModifiedTimeMs", "yesterday"}});
    const fs::path noBrief = addProject("7", {});
    fs::remove(noBrief / "brief.json");
    const fs::path garbage = addProject("8", {});
    writeFile(garbage / "brief.json", "{not json");
    index.upsert({"gone", saveRoot / "gone"});
    index.save();

    HomeViewModel vm(services());
    // A value of the wrong type reads as its default (the project stays
    // reachable); a missing brief or folder gives no row.
    EXPECT_EQ(ids(vm.liveList()).mid(0, 2), (QStringList{q(recent), q(old)}));
    EXPECT_EQ(ids(vm.liveList()).mid(2).size(), 2);
    EXPECT_TRUE(ids(vm.liveList()).mid(2).contains(q(noTime)));
    EXPECT_TRUE(ids(vm.liveList()).mid(2).contains(q(wrongType)));
    EXPECT_EQ(ids(vm.trashList()), (QStringList{q(future), q(trashed)}));
    EXPECT_EQ(vm.trashedProjectIds(), (QStringList{q(future), q(trashed)}));
    EXPECT_EQ(vm.totalProjectCount(), 6);
    EXPECT_EQ(vm.liveList()->entries()[1].title, "Old");
    EXPECT_EQ(vm.liveList()->entries()[1].clipCount, 3);
    // Entries whose folder or brief is unusable stay in the index.
    ProjectMetaIndex reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().size(), 9u);
}

TEST_F(HomeViewModelTest, CardMediaFieldsFollowTheFolder) {
    const fs::path png = addProject("a", {{"lastModifiedTimeMs", 42}});
    writeFile(png / "Cover" / "cover.png", "x");
    writeFile(png / "cover.jpg", "x");
    const fs::path jpg = addProject("b", {{"lastModifiedTimeMs", 41}});
    writeFile(jpg / "cover.jpg", "x");
    const fs::path imported = addProject("c", {{"lastModifiedTimeMs", 40}});
    fs::create_directories(imported / "iosArchive");
    writeFile(imported / ".author_avatar.png", "x");
    const fs::path plainWithAvatar = addProject("d", {{"lastModifiedTimeMs", 39}});
    writeFile(plainWithAvatar / ".author_avatar.png", "x");

    HomeViewModel vm(services());
    const auto &rows = vm.liveList()->entries();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].coverPath, QUrl::fromLocalFile(q(png / "Cover" / "cover.png")).toString() + "?v=42");
    EXPECT_EQ(rows[1].coverPath, QUrl::fromLocalFile(q(jpg / "cover.jpg")).toString() + "?v=41");
    EXPECT_TRUE(rows[2].isImported);
    EXPECT_EQ(rows[2].avatarPath, q(imported / ".author_avatar.png"));
    EXPECT_TRUE(rows[3].coverPath.isEmpty());
    EXPECT_FALSE(rows[3].isImported);
    EXPECT_TRUE(rows[3].avatarPath.isEmpty());
}

TEST_F(HomeViewModelTest, TrashIsPurgedOnlyWhenOlderThanThreeDays) {
    const fs::path atLimit = addProject("edge", {{"deletedAtMs", kNow - HomeViewModel::kTrashKeepMs}});
    const fs::path older = addProject("older", {{"deletedAtMs", kNow - HomeViewModel::kTrashKeepMs - 1}});
    jx::test::LogCapture log;
    HomeViewModel vm(services());
    EXPECT_EQ(ids(vm.trashList()), QStringList{q(atLimit)});
    EXPECT_TRUE(fs::exists(atLimit));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(log.contains("auto-purged trashed project '" + older.string() + "' (age > 3 days)"));
    ProjectMetaIndex reread;
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries()[0].id, "edge");

    // One millisecond later the first one goes too.
    now += 1;
    vm.refreshProjects();
    EXPECT_TRUE(vm.trashList()->entries().empty());
    EXPECT_FALSE(fs::exists(atLimit));
}

// A folder that stays put: removal never takes and the rename aside is refused.
struct HeldFolder {
    fs::path held;
    std::vector<std::chrono::milliseconds> sleeps;
    bool release = false;

    jx::FileDeleteOps ops() {
        jx::FileDeleteOps o = jx::defaultFolderDeleteOps();
        auto real = o;
        o.exists = [this, real](const fs::path &p) { return real.exists(p); };
        o.remove = [this, real](const fs::path &p) {
            if (p == held && !release) return std::make_error_code(std::errc::device_or_resource_busy);
            return real.remove(p);
        };
        o.rename = [this, real](const fs::path &from, const fs::path &to) {
            if (from == held && !release) return std::make_error_code(std::errc::permission_denied);
            return real.rename(from, to);
        };
        o.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
        return o;
    }
};

const std::vector<std::chrono::milliseconds> kSchedule = {std::chrono::milliseconds(75),   std::chrono::milliseconds(150),
                                                          std::chrono::milliseconds(300),  std::chrono::milliseconds(600),
                                                          std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                                                          std::chrono::milliseconds(1000)};

TEST_F(HomeViewModelTest, FailedPurgeHidesTheProjectForTheRun) {
    const fs::path stuck = addProject("stuck", {{"deletedAtMs", 1}});
    HeldFolder held{stuck};
    auto s = services();
    s.folderOps = held.ops();
    jx::test::LogCapture log;
    HomeViewModel vm(std::move(s));
    EXPECT_TRUE(vm.trashList()->entries().empty());
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_EQ(held.sleeps, kSchedule);
    EXPECT_TRUE(log.contains("auto-purge remove_all '" + stuck.string() + "' failed; hiding from trash list"));
    held.sleeps.clear();
    vm.refreshProjects();
    EXPECT_TRUE(held.sleeps.empty()) << "a hidden project is not retried in the same run";
    EXPECT_TRUE(vm.trashList()->entries().empty());
}

TEST_F(HomeViewModelTest, RefreshRemovesDeletionResidueOnlyInTheSaveRoot) {
    const fs::path project = addProject("p", {{"lastModifiedTimeMs", 1}});
    writeFile(saveRoot / ".deleting_1_0" / "held.bin", "x");
    writeFile(project / ".deleting_2_0" / "keep.bin", "x");
    HomeViewModel vm(services());
    EXPECT_FALSE(fs::exists(saveRoot / ".deleting_1_0"));
    EXPECT_TRUE(fs::exists(project / ".deleting_2_0" / "keep.bin"));
}

TEST_F(HomeViewModelTest, MissingIndexIsRebuiltFromBothRoots) {
    writeFile(saveRoot / "10" / "brief.json", json{{"lastModifiedTimeMs", 10}}.dump());
    writeFile(tmp / "DefaultProjects" / "20" / "brief.json", json{{"lastModifiedTimeMs", 20}}.dump());
    fs::create_directories(saveRoot / "no-brief");
    HomeViewModel vm(services());
    EXPECT_EQ(ids(vm.liveList()), (QStringList{q(tmp / "DefaultProjects" / "20"), q(saveRoot / "10")}));
    EXPECT_TRUE(fs::exists(ProjectMetaIndex::indexFilePath()));
}

TEST_F(HomeViewModelTest, ProjectLimitCountsTrashAndStopsAtOneHundred) {
    for (int i = 0; i < 98; ++i) addProject("p" + std::to_string(i), {{"lastModifiedTimeMs", i + 1}});
    addProject("t", {{"deletedAtMs", kNow - 5}});
    session.open = true;
    session.dir = "/somewhere/open";
    HomeViewModel vm(services());
    QSignalSpy quota(&vm, &HomeViewModel::quotaExceeded);
    QSignalSpy editor(&vm, &HomeViewModel::openEditorRequested);
    ASSERT_EQ(vm.totalProjectCount(), 99);

    vm.requestNewProject();
    EXPECT_EQ(quota.count(), 0);
    EXPECT_EQ(editor.count(), 1);
    EXPECT_EQ(session.closes, 1);
    ASSERT_TRUE(session.open);
    vm.refreshProjects();
    EXPECT_EQ(vm.totalProjectCount(), 100);
    EXPECT_EQ(vm.liveList()->entries()[0].projectId, session.dir) << "the new project is listed, newest first";

    const QString openDir = session.dir;
    vm.requestNewProject();
    vm.duplicateProject(openDir);
    EXPECT_EQ(quota.count(), 2);
    EXPECT_EQ(editor.count(), 1);
    EXPECT_EQ(session.closes, 1) << "the open project stays open at the limit";
    EXPECT_EQ(session.dir, openDir);
    EXPECT_EQ(std::distance(fs::directory_iterator(saveRoot), fs::directory_iterator()), 100);
}

TEST_F(HomeViewModelTest, SessionThatCannotCreateKeepsTheHomePage) {
    session.failCreate = true;
    HomeViewModel vm(services());
    QSignalSpy editor(&vm, &HomeViewModel::openEditorRequested);
    QSignalSpy failed(&vm, &HomeViewModel::projectOpenFailed);
    vm.requestNewProjectWithMedia({"/media/a.mp4"});
    EXPECT_EQ(editor.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(vm.consumePendingMediaPaths().isEmpty());
}

TEST_F(HomeViewModelTest, OpeningAGoneFolderReportsItAndKeepsTheOpenProject) {
    const fs::path p = addProject("p", {{"lastModifiedTimeMs", 1}});
    HomeViewModel vm(services());
    QSignalSpy gone(&vm, &HomeViewModel::projectDirGone);
    QSignalSpy missingRoot(&vm, &HomeViewModel::saveRootMissing);
    QSignalSpy editor(&vm, &HomeViewModel::openEditorRequested);
    vm.requestOpenProject(q(p));
    EXPECT_EQ(editor.count(), 1);
    EXPECT_EQ(session.dir, q(p));
    vm.requestOpenProject(q(saveRoot / "vanished"));
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(session.dir, q(p));
    fs::remove_all(saveRoot);
    vm.requestOpenProject(q(p));
    ASSERT_EQ(missingRoot.count(), 1);
    EXPECT_EQ(missingRoot.at(0).at(0).toString(), q(saveRoot));
}

TEST_F(HomeViewModelTest, RenameStoresTheTrimmedNameAtomicallyAndKeepsOtherKeys) {
    const fs::path a = addProject("a", {{"lastModifiedTimeMs", 5}, {"futureKey", {{"x", 1}}}});
    addProject("b", {{"lastModifiedTimeMs", 9}});
    HomeViewModel vm(services());
    vm.renameProject(q(a), "  Holiday cut \n");
    const json stored = brief(a);
    EXPECT_EQ(stored["name"], "Holiday cut");
    EXPECT_EQ(stored["lastModifiedTimeMs"], kNow);
    EXPECT_EQ(stored["futureKey"]["x"], 1);
    EXPECT_EQ(vm.liveList()->entries()[0].title, "Holiday cut");
    EXPECT_EQ(vm.projectTitle(q(a)), "Holiday cut");
}

TEST_F(HomeViewModelTest, RenameRefusesNamesThatCannotBeStored) {
    const fs::path a = addProject("a", {{"lastModifiedTimeMs", 5}, {"name", "Keep"}});
    HomeViewModel vm(services());
    const QString tooLong(256, QLatin1Char('x'));
    const QString lone = QString(QChar(0xD800)) + "abc";
    const QString refused[] = {"", "   ", "a\tb", QString("a") + QChar(0) + "b", tooLong, lone};
    for (const QString &name : refused) {
        vm.renameProject(q(a), name);
        EXPECT_EQ(brief(a)["name"], "Keep") << name.toStdString();
    }
    const QString accepted[] = {QString(255, QLatin1Char('y')), "a/b: \"c\"?", QString::fromUtf8("写真 📷")};
    for (const QString &name : accepted) {
        vm.renameProject(q(a), name);
        EXPECT_EQ(QString::fromStdString(brief(a)["name"].get<std::string>()), name);
    }
}

TEST_F(HomeViewModelTest, TrashAndRestoreMoveTheCardAndWriteOnlyWhenNeeded) {
    const fs::path a = addProject("a", {{"lastModifiedTimeMs", 50}});
    const fs::path b = addProject("b", {{"lastModifiedTimeMs", 60}});
    const fs::path t1 = addProject("t1", {{"lastModifiedTimeMs", 70}, {"deletedAtMs", kNow - 10}});
    const fs::path t2 = addProject("t2", {{"lastModifiedTimeMs", 40}, {"deletedAtMs", kNow - 10}});
    session.open = true;
    session.dir = q(b);
    HomeViewModel vm(services());
    QSignalSpy count(&vm, &HomeViewModel::totalProjectCountChanged);

    vm.deleteProject(q(a));
    EXPECT_EQ(session.closes, 0) << "another project stays open";
    EXPECT_EQ(brief(a)["deletedAtMs"], kNow);
    EXPECT_EQ(ids(vm.liveList()), QStringList{q(b)});
    EXPECT_EQ(ids(vm.trashList()), (QStringList{q(t1), q(a), q(t2)}));
    EXPECT_EQ(count.count(), 1);

    now += 5;
    vm.deleteProject(q(a));
    EXPECT_EQ(brief(a)["deletedAtMs"], kNow) << "already trashed: nothing written";
    vm.restoreProject(q(b));
    EXPECT_FALSE(brief(b).contains("deletedAtMs")) << "live: nothing written";

    vm.restoreProject(q(a));
    EXPECT_EQ(brief(a)["deletedAtMs"], 0);
    EXPECT_EQ(brief(a)["lastModifiedTimeMs"], 50);
    EXPECT_EQ(ids(vm.liveList()), (QStringList{q(b), q(a)}));
    EXPECT_EQ(ids(vm.trashList()), (QStringList{q(t1), q(t2)}));
}

TEST_F(HomeViewModelTest, TrashingOrDeletingTheOpenProjectClosesIt) {
    const fs::path a = addProject("a", {{"lastModifiedTimeMs", 50}});
    const fs::path t = addProject("t", {{"lastModifiedTimeMs", 40}, {"deletedAtMs", kNow - 10}});
    HomeViewModel vm(services());
    session.open = true;
    session.dir = q(a);
    vm.deleteProject(q(a));
    EXPECT_EQ(session.closes, 1);
    session.open = true;
    session.dir = q(t);
    EXPECT_TRUE(vm.permanentlyDeleteProject(q(t)));
    EXPECT_EQ(session.closes, 2);
    vm.waitForRemovals();
    QCoreApplication::processEvents();
}

TEST_F(HomeViewModelTest, BatchRestoreRefreshesOnceAndPurgesNoneOfTheBatch) {
    const fs::path fresh = addProject("fresh", {{"lastModifiedTimeMs", 70}, {"deletedAtMs", kNow - 10}});
    // Past the keep time: a refresh between two restores would remove it for good.
    const fs::path old = addProject("old", {{"lastModifiedTimeMs", 60}, {"deletedAtMs", kNow - 10}});
    HomeViewModel vm(services());
    writeFile(old / "brief.json",
              json{{"lastModifiedTimeMs", 60}, {"deletedAtMs", kNow - HomeViewModel::kTrashKeepMs - 5}}.dump());
    QSignalSpy resets(vm.trashList(), &QAbstractItemModel::modelReset);
    const QStringList failed = vm.restoreProjects({q(fresh), q(old), q(saveRoot / "missing")});
    EXPECT_EQ(failed, QStringList{q(saveRoot / "missing")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(fs::exists(old / "brief.json"));
    EXPECT_EQ(ids(vm.liveList()), (QStringList{q(fresh), q(old)}));
    EXPECT_TRUE(vm.trashList()->entries().empty());
}

TEST_F(HomeViewModelTest, DuplicateCopiesIntoANewFolderWithFreshTimes) {
    const fs::path src = addProject("src", {{"lastModifiedTimeMs", 5}, {"createTimeMs", 4}, {"name", "Trip"}});
    writeFile(src / "media" / "clip.bin", "data");
    // A folder named like the copy already exists: it must not be merged into.
    writeFile(saveRoot / std::to_string(kNow) / "other.txt", "someone else's");
    HomeViewModel vm(services());
    vm.duplicateProject(q(src));
    const fs::path copy = saveRoot / std::to_string(kNow + 1);
    ASSERT_TRUE(fs::exists(copy / "media" / "clip.bin"));
    EXPECT_FALSE(fs::exists(copy / "other.txt"));
    EXPECT_FALSE(fs::exists(saveRoot / std::to_string(kNow) / "brief.json"));
    EXPECT_EQ(brief(copy)["createTimeMs"], kNow);
    EXPECT_EQ(brief(copy)["lastModifiedTimeMs"], kNow);
    EXPECT_EQ(brief(copy)["name"], "Trip");
    EXPECT_EQ(brief(src)["createTimeMs"], 4);
    EXPECT_EQ(ids(vm.liveList()), (QStringList{q(copy), q(src)}));
}

TEST_F(HomeViewModelTest, DuplicateThatFailsHalfWayLeavesNoCopy) {
    const fs::path src = addProject("src", {{"lastModifiedTimeMs", 5}});
    writeFile(src / "a.bin", "a");
    auto s = services();
    s.copyFolder = [](const fs::path &from, const fs::path &to) {
        fs::copy_file(from / "a.bin", to / "a.bin");
        return std::make_error_code(std::errc::no_space_on_device);
    };
    HomeViewModel vm(std::move(s));
    vm.duplicateProject(q(src));
    EXPECT_FALSE(fs::exists(saveRoot / std::to_string(kNow)));
    EXPECT_TRUE(fs::exists(src / "a.bin"));
    EXPECT_EQ(ids(vm.liveList()), QStringList{q(src)});
    ProjectMetaIndex reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().size(), 1u);
}

TEST_F(HomeViewModelTest, PermanentDeleteRemovesFolderListAndIndexEntry) {
    const fs::path a = addProject("a", {{"lastModifiedTimeMs", 5}, {"deletedAtMs", kNow - 1}});
    writeFile(a / "media" / "x.bin", "x");
    const fs::path b = addProject("b", {{"lastModifiedTimeMs", 6}});
    HomeViewModel vm(services());
    QSignalSpy failed(&vm, &HomeViewModel::projectDeleteFailed);
    vm.permanentlyDeleteProject(q(a));
    EXPECT_TRUE(vm.trashList()->entries().empty());
    vm.waitForRemovals();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(failed.count(), 0);
    ProjectMetaIndex reread;
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries()[0].id, "b");
}

TEST_F(HomeViewModelTest, PermanentDeleteOfAHeldFolderRunsTheScheduleAndKeepsTheProjectListed) {
    const fs::path a = addProject("a", {{"lastModifiedTimeMs", 5}});
    HeldFolder held{a};
    auto s = services();
    s.folderOps = held.ops();
    HomeViewModel vm(std::move(s));
    QSignalSpy failed(&vm, &HomeViewModel::projectDeleteFailed);
    jx::test::LogCapture log;
    vm.permanentlyDeleteProject(q(a));
    EXPECT_TRUE(vm.liveList()->entries().empty()) << "unlisted while the removal runs";
    vm.refreshProjects();
    EXPECT_TRUE(vm.liveList()->entries().empty()) << "a refresh during the removal does not show it";
    vm.waitForRemovals();
    QCoreApplication::processEvents();
    EXPECT_EQ(held.sleeps, kSchedule);
    EXPECT_TRUE(log.contains("removeProjectDirWithRetry: attempt 7/8 for '" + a.string() + "' failed"));
    EXPECT_TRUE(log.contains("removeProjectDirWithRetry: gave up on '" + a.string() + "' after 8 attempts"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(ids(vm.liveList()), QStringList{q(a)});
    ProjectMetaIndex reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().size(), 1u);
}

TEST_F(HomeViewModelTest, PermanentDeleteRefusesFoldersOutsideTheProjectsRoots) {
    const fs::path outside = tmp / "elsewhere" / "p";
    writeFile(outside / "brief.json", json{{"lastModifiedTimeMs", 3}}.dump());
    index.upsert({"p", outside});
    index.upsert({"home", tmp.path()});
    index.save();
    writeFile(tmp / "brief.json", json{{"lastModifiedTimeMs", 2}}.dump());
    HomeViewModel vm(services());
    QSignalSpy failed(&vm, &HomeViewModel::projectDeleteFailed);
    vm.permanentlyDeleteProject(q(outside));
    vm.permanentlyDeleteProject(q(tmp.path()));
    vm.permanentlyDeleteProject(q(saveRoot / ".." / ".." / tmp.path().filename()));
    vm.waitForRemovals();
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 3);
    EXPECT_TRUE(fs::exists(outside / "brief.json"));
    EXPECT_TRUE(fs::exists(saveRoot));
    EXPECT_EQ(vm.liveList()->rowCount(), 2) << "refused deletions keep the projects listed";
}

TEST(HomeProjectFolders, OnlyDirectChildrenOfAProjectsRootAreRemovable) {
    TempDir tmp;
    const fs::path root = tmp / "Projects";
    fs::create_directories(root / "p" / "sub");
    fs::create_directories(tmp / "other");
    fs::create_directory_symlink(tmp / "other", root / "link");
    const std::vector<fs::path> roots = {root};
    struct Case {
        fs::path dir;
        bool removable;
    };
    const Case cases[] = {
        {root / "p", true},
        {root / "never-created", true},
        {root / "p" / "sub", false},
        {root / "link", false},
        {root, false},
        {tmp.path(), false},
        {"/", false},
        {root / "p" / ".." / ".." / "other", false},
        {tmp / "other", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jx::isRemovableProjectFolder(c.dir, roots), c.removable) << c.dir;
}

} // namespace
