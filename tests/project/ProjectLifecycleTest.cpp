#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "project/JsonFieldAccess.h"
#include "project/Project.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/Aes128Cbc.h"
#include "utils/BuildSecrets.h"
#include "utils/JsonFile.h"

#include "ProjectModelFixtures.h"

namespace fs = std::filesystem;

namespace jx {
namespace {

using test::LogCapture;
using test::makeMusic;
using test::makeSlice;
using test::makeText;
using test::makeTransition;
using test::TempDir;

std::set<std::string> entriesOf(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

nlohmann::json readJson(const fs::path &path) {
    auto j = readJsonFromFile(path);
    EXPECT_TRUE(j.has_value()) << path;
    return j.value_or(nlohmann::json{});
}

// Records the order of the project's life-cycle signals.
struct SignalLog {
    explicit SignalLog(Project &p) {
        QObject::connect(&p, &Project::opened, [this] { events.push_back("opened"); });
        QObject::connect(&p, &Project::closed, [this] { events.push_back("closed"); });
        QObject::connect(&p, &Project::saved, [this] { events.push_back("saved"); });
    }
    std::vector<std::string> events;
};

class ProjectLifecycle : public ::testing::Test {
protected:
    ProjectLifecycle() {
        project.folder().setClock([this] { return now; });
    }
    fs::path stepPath(const Project &p) const {
        return p.projectDir() / p.pageId() / p.folder().pageMeta().steps.back();
    }

    TempDir tmp;
    int64_t now = 1'700'000'000'000;
    Project project;
};

TEST_F(ProjectLifecycle, CreateLaysOutANewFolder) {
    SignalLog signals(project);
    ASSERT_TRUE(project.create(tmp.path(), "My film", 1920, 1080));
    EXPECT_EQ(signals.events, (std::vector<std::string>{"opened"}));
    EXPECT_TRUE(project.isOpen());
    EXPECT_FALSE(project.isModified());

    const fs::path root = project.projectDir();
    EXPECT_EQ(root, tmp.path() / "1700000000000");
    const std::string pageId = project.pageId();
    EXPECT_EQ(entriesOf(root), (std::set<std::string>{"brief.json", "Config.json", "Asset", "Music", "SoundEffect",
                                                       "Filter", "Font", "Voice", "BriefSteps", "Denoise", pageId}));
    EXPECT_EQ(entriesOf(root / "Music"), (std::set<std::string>{"Built-in", "Custom"}));
    EXPECT_EQ(entriesOf(root / pageId), (std::set<std::string>{"meta.json", "Steps"}));
    EXPECT_EQ(entriesOf(root / pageId / "Steps"), (std::set<std::string>{"1700000000000.json"}));
    EXPECT_EQ(entriesOf(root / "BriefSteps"), (std::set<std::string>{"1700000000000.json"}));

    const nlohmann::json step = readJson(root / pageId / "Steps" / "1700000000000.json");
    EXPECT_EQ(step["renderRatioWidth"], 1920);
    EXPECT_EQ(step["renderRatioHeight"], 1080);
    for (const char *kind : {"videoTracks", "audioTracks", "subtitleTracks"}) {
        ASSERT_EQ(step[kind].size(), 1u) << kind;
        EXPECT_EQ(step[kind][0]["uuid"], "") << kind;
    }
    const nlohmann::json brief = readJson(root / "brief.json");
    EXPECT_EQ(brief["version"], 101);
    EXPECT_EQ(brief["name"], "");
    EXPECT_EQ(brief["latestPageLocalID"], pageId);
    EXPECT_EQ(brief["briefSteps"], nlohmann::json::array({"BriefSteps/1700000000000.json"}));
    const nlohmann::json index = readJson(root / "BriefSteps" / "1700000000000.json");
    EXPECT_EQ(index["pages"][0]["step"], "/" + pageId + "/Steps/1700000000000.json");
    EXPECT_EQ(readJson(root / "Config.json")["maxCountInZAxis"], 5);
    const nlohmann::json meta = readJson(root / pageId / "meta.json");
    EXPECT_EQ(meta["steps"], nlohmann::json::array({"Steps/1700000000000.json"}));
    EXPECT_EQ(meta["createTimeMs"], now);

    // In memory every track has its uuid right away.
    for (const auto *uuid : {&project.page().videoTracks.at(0).uuid, &project.page().audioTracks.at(0).uuid,
                             &project.page().subtitleTracks.at(0).uuid})
        EXPECT_EQ(uuid->size(), 36u);
    EXPECT_EQ(project.page().renderRatioWidth, 1920);
}

TEST_F(ProjectLifecycle, NewProjectNeverReusesAnExistingFolder) {
    const fs::path taken = tmp.path() / std::to_string(now);
    fs::create_directories(taken);
    test::writeFile(taken / "brief.json", "{\"name\":\"someone else's\"}");

    ASSERT_TRUE(project.create(tmp.path(), "first", 1080, 1080));
    EXPECT_EQ(project.projectDir(), tmp.path() / std::to_string(now + 1));
    const fs::path first = project.projectDir();
    Project second;
    second.folder().setClock([this] { return now; });
    ASSERT_TRUE(second.create(tmp.path(), "second", 1080, 1080));
    EXPECT_EQ(second.projectDir(), tmp.path() / std::to_string(now + 2));
    EXPECT_EQ(test::readFile(taken / "brief.json"), "{\"name\":\"someone else's\"}");
    EXPECT_NE(project.pageId(), second.pageId());

    // A file in the way is passed over like a folder.
    test::writeFile(tmp.path() / std::to_string(now + 3), "x");
    Project third;
    third.folder().setClock([this] { return now; });
    ASSERT_TRUE(third.create(tmp.path(), "third", 1080, 1080));
    EXPECT_EQ(third.projectDir(), tmp.path() / std::to_string(now + 4));

    // A parent that cannot hold folders fails the create; nothing is open.
    test::writeFile(tmp.path() / "plain-file", "x");
    Project fourth;
    LogCapture log;
    EXPECT_FALSE(fourth.create(tmp.path() / "plain-file", "fourth", 1080, 1080));
    EXPECT_FALSE(fourth.isOpen());
    EXPECT_TRUE(log.contains("Failed to create directory", spdlog::level::err));
}

TEST_F(ProjectLifecycle, EditsByUuidSurviveSaveAndReopen) {
    ASSERT_TRUE(project.create(tmp.path(), "round trip", 1080, 1920));
    const fs::path asset = project.projectDir() / "Asset" / "clip.mp4";
    auto slice = [&](const char *uuid, int64_t start, int64_t duration) {
        VideoSlice s = makeSlice(uuid, start, duration);
        s.mediaInfo.imagePath = asset.string();
        return s;
    };
    project.addVideoSlice(slice("a", 0, 2'000'000));
    project.addVideoSlice(slice("b", 2'000'000, 3'000'000));
    project.addVideoSlice(slice("c", 5'000'000, 1'000'000));
    project.addVideoSlice(slice("d", 6'000'000, 1'500'000));

    // split b, then merge it back; split c and keep the halves
    VideoSlice b = project.locateVideoSlice("b")->item();
    VideoSlice b1 = b, b2 = b;
    b1.displayDurationUs = b1.durationUsWithSpeed = 1'000'000;
    b2.uuid = "b2";
    b2.startTimeUs = 3'000'000;
    b2.displayDurationUs = b2.durationUsWithSpeed = 2'000'000;
    ASSERT_TRUE(project.splitSlice("b", b1, b2));
    ASSERT_TRUE(project.unsplitSlice("b", "b2", b));
    VideoSlice c1 = project.locateVideoSlice("c")->item(), c2 = c1;
    c1.displayDurationUs = 400'000;
    c2.uuid = "c2";
    c2.startTimeUs = 5'400'000;
    c2.displayDurationUs = 600'000;
    c2.transition = makeTransition(3, 400'000); // dissolve at c|c2 (halved cap 200 000 -> clamped)
    ASSERT_TRUE(project.splitSlice("c", c1, c2));
    EXPECT_EQ(project.locateVideoSlice("c2")->item().transition.intervalUs, 200'000);

    // remove d and restore it; move a to the end; reorder
    const VideoSlice d = project.locateVideoSlice("d")->item();
    const int dRow = project.locateVideoSlice("d")->row;
    project.removeVideoSlice("d");
    ASSERT_TRUE(project.restoreVideoSliceAt("", d, dRow));
    ASSERT_TRUE(project.moveVideoSlice("", 0, 4));
    ASSERT_TRUE(project.reorderVideoTrackByRows("", {1, 0, 2, 3, 4}));
    SliceMediaReplacement replacement;
    replacement.mediaInfo.type = kMediaTypePhoto;
    replacement.mediaInfo.imagePath = (project.projectDir() / "Asset" / "still.png").string();
    replacement.durationUs = 1'000'000;
    replacement.endUs = 1'000'000;
    ASSERT_TRUE(project.replaceSliceMedia("d", replacement));
    auto &mainTrack = project.page().videoTracks[0].items;
    int64_t t = 0;
    for (VideoSlice &s : mainTrack) { // close the replaced slice's change of length
        s.startTimeUs = t;
        t += s.displayDurationUs;
    }

    // overlay, music and text edits
    const std::string pip = project.insertVideoTrackAdjacent(project.page().videoTracks[0].uuid, true);
    ASSERT_TRUE(project.addPhotoSliceToTrack(pip, makeSlice("photo", 500'000, 2'000'000, 1, true)));
    ASSERT_TRUE(project.addMusicItemToTrack("", makeMusic("m", 0, 4'000'000)));
    ASSERT_TRUE(project.splitMusicItem("m", makeMusic("m", 0, 1'000'000), makeMusic("m2", 1'000'000, 3'000'000)));
    const std::string voice = project.addAudioTrack();
    ASSERT_TRUE(project.addMusicItemToTrack(voice, makeMusic("v", 2'000'000, 500'000)));
    ASSERT_TRUE(project.addSubtitleItemToTrack("", makeText("t1", 0, 1'000'000)));
    ASSERT_TRUE(project.addSubtitleItemToTrack("", makeText("t2", 500'000, 1'500'000)));
    ASSERT_TRUE(project.insertSubtitleItem("", makeText("t3", 9'000'000, 10'000'000, 3)));
    const SubtitleItem t2 = *project.findSubtitleItem("t2");
    project.removeSubtitleItem("t2");
    ASSERT_TRUE(project.restoreSubtitleItemAt("", t2, 1));
    const std::string extraText = project.addSubtitleTrack();
    ASSERT_TRUE(project.removeSubtitleTrack(extraText));
    ASSERT_TRUE(project.setHeadTransition(makeTransition(1, 600'000)));
    EXPECT_TRUE(project.isModified());

    ASSERT_TRUE(project.save(false));
    EXPECT_FALSE(project.isModified());
    const PageState edited = project.page();
    EXPECT_EQ(edited.mDurationMs, 10'000);

    Project reopened;
    ASSERT_TRUE(reopened.open(project.projectDir()));
    EXPECT_FALSE(reopened.isModified());
    EXPECT_EQ(reopened.page(), edited);
    EXPECT_EQ(reopened.page().videoTracks[0].items[0].mediaInfo.imagePath, asset.string());

    // The step file keeps paths relative to the project folder.
    const std::string stepText = test::readFile(stepPath(project));
    EXPECT_NE(stepText.find("jxTargetDirectory:///Asset/clip.mp4"), std::string::npos);
    EXPECT_EQ(stepText.find(project.projectDir().string()), std::string::npos);
}

TEST_F(ProjectLifecycle, Version138FilesKeepTransitionsOnOutgoingSlices) {
    ASSERT_TRUE(project.create(tmp.path(), "v138", 1080, 1080));
    project.addVideoSlice(makeSlice("A", 0, 2'000'000));
    VideoSlice b = makeSlice("B", 2'000'000, 2'000'000);
    b.transition = makeTransition(9, 500'000); // junction A|B
    project.addVideoSlice(b);
    project.addVideoSlice(makeSlice("C", 4'000'000, 2'000'000));
    project.page().version = 138;
    project.markModified();
    ASSERT_TRUE(project.save(false));
    EXPECT_EQ(project.page().videoTracks[0].items[1].transition, makeTransition(9, 500'000)); // memory unchanged

    const nlohmann::json step = readJson(stepPath(project));
    const auto &items = step["videoTracks"][0]["items"];
    EXPECT_EQ(items[0]["transition"]["type"], 9);
    EXPECT_EQ(items[0]["transition"]["intervalUs"], 500'000);
    EXPECT_EQ(items[1]["transition"]["type"], 1000);
    EXPECT_EQ(items[2]["transition"]["type"], 1000);

    Project reopened;
    ASSERT_TRUE(reopened.open(project.projectDir()));
    const auto &slices = reopened.page().videoTracks[0].items;
    EXPECT_EQ(slices[0].transition, TransitionModel{});
    EXPECT_EQ(slices[1].transition, makeTransition(9, 500'000));
    EXPECT_EQ(reopened.page(), project.page());

    // The same file as version 137 is read as it stands: the transition on A
    // is then the first slice's and is demoted by the load repair.
    nlohmann::json old = step;
    old["version"] = 137;
    ASSERT_TRUE(writeJsonToFile(stepPath(project), old));
    LogCapture log;
    Project v137;
    ASSERT_TRUE(v137.open(project.projectDir()));
    EXPECT_EQ(v137.page().videoTracks[0].items[0].transition, TransitionModel{});
    EXPECT_EQ(v137.page().videoTracks[0].items[1].transition, TransitionModel{});
    EXPECT_TRUE(log.contains("Transition repair: slice[0] A had transition.type=9"));
    EXPECT_FALSE(v137.isModified()); // repairs on open leave the project clean
}

TEST_F(ProjectLifecycle, SaveWritesOnlyWhenModifiedToOneLiveStep) {
    EXPECT_FALSE(project.save(false)); // closed
    ASSERT_TRUE(project.create(tmp.path(), "saves", 1080, 1080));
    const fs::path meta = project.projectDir() / project.pageId() / "meta.json";
    fs::remove(meta);
    EXPECT_TRUE(project.save(false)); // clean: nothing written
    EXPECT_FALSE(fs::exists(meta));

    now += 1000;
    project.addVideoSlice(makeSlice("a", 0, 2'500'000));
    ASSERT_TRUE(project.save(false));
    const std::string firstStep = project.folder().pageMeta().steps.back();
    project.addVideoSlice(makeSlice("b", 2'500'000, 1'000'000));
    now += 1000;
    ASSERT_TRUE(project.save(false));
    EXPECT_EQ(project.folder().pageMeta().steps, std::vector<std::string>{firstStep});
    std::set<std::string> steps = entriesOf(project.projectDir() / project.pageId() / "Steps");
    std::erase_if(steps, [](const std::string &n) { return n.ends_with(kJsonBackupSuffix); });
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(project.folder().brief().lastModifiedTimeMs, now);

    // Keeping the modified time still updates duration and clip count.
    const int64_t modifiedAt = now;
    now += 5000;
    project.addVideoSlice(makeSlice("c", 3'500'000, 500'000));
    ASSERT_TRUE(project.save(true));
    const nlohmann::json brief = readJson(project.projectDir() / "brief.json");
    EXPECT_EQ(brief["lastModifiedTimeMs"], modifiedAt);
    EXPECT_EQ(brief["durationMs"], 4000);
    EXPECT_EQ(brief["clipCount"], 3);
    const nlohmann::json metaJson = readJson(meta);
    EXPECT_EQ(metaJson["lastModifiedTimeMs"], modifiedAt);
    EXPECT_EQ(metaJson["durationMs"], 4000);
    EXPECT_EQ(metaJson["clipCount"], 3);
}

TEST_F(ProjectLifecycle, LatestOfSeveralStepsIsLoadedAndBecomesTheOnlyOne) {
    ASSERT_TRUE(project.create(tmp.path(), "steps", 1080, 1080));
    const fs::path root = project.projectDir();
    const fs::path pageDir = root / project.pageId();
    nlohmann::json latest = readJson(stepPath(project));
    latest["videoTracks"][0]["items"] = nlohmann::json::array();
    nlohmann::json sliceJson;
    to_json(sliceJson, makeSlice("latest", 0, 1'000'000));
    latest["videoTracks"][0]["items"].push_back(sliceJson);
    ASSERT_TRUE(writeJsonToFile(pageDir / "Steps" / "2.json", latest));
    nlohmann::json meta = readJson(pageDir / "meta.json");
    const std::string original = meta["steps"][0];
    meta["steps"] = {original, "Steps/2.json"};
    ASSERT_TRUE(writeJsonToFile(pageDir / "meta.json", meta));

    Project reopened;
    ASSERT_TRUE(reopened.open(root));
    ASSERT_EQ(reopened.page().videoTracks[0].items.size(), 1u);
    EXPECT_EQ(reopened.page().videoTracks[0].items[0].uuid, "latest");
    reopened.markModified();
    ASSERT_TRUE(reopened.save(false));
    EXPECT_EQ(reopened.folder().pageMeta().steps, std::vector<std::string>{"Steps/2.json"});
    EXPECT_TRUE(fs::exists(pageDir / original)); // nothing is pruned
}

TEST_F(ProjectLifecycle, StepsAndBriefStepsMadeWhenListsAreEmpty) {
    ASSERT_TRUE(project.create(tmp.path(), "lists", 1080, 1080));
    const fs::path root = project.projectDir();
    const fs::path pageDir = root / project.pageId();
    nlohmann::json meta = readJson(pageDir / "meta.json");
    meta["steps"] = nlohmann::json::array();
    ASSERT_TRUE(writeJsonToFile(pageDir / "meta.json", meta));
    nlohmann::json brief = readJson(root / "brief.json");
    brief.erase("briefSteps");
    ASSERT_TRUE(writeJsonToFile(root / "brief.json", brief));

    ProjectFileManager files;
    files.setClock([] { return int64_t{42}; });
    ASSERT_TRUE(files.openProject(root));
    LogCapture log;
    EXPECT_FALSE(files.loadLatestState().has_value());
    EXPECT_TRUE(log.contains("No steps found in page meta", spdlog::level::err));

    PageState page;
    page.ensureDefaultTracks();
    ASSERT_TRUE(files.saveStep(page, false));
    EXPECT_EQ(files.pageMeta().steps, std::vector<std::string>{"Steps/42.json"});
    EXPECT_TRUE(fs::exists(pageDir / "Steps" / "42.json"));
    EXPECT_TRUE(fs::exists(root / "BriefSteps" / "42.json"));
    EXPECT_FALSE(readJson(root / "brief.json").contains("briefSteps") &&
                 !readJson(root / "brief.json")["briefSteps"].empty());
    ASSERT_TRUE(files.saveStep(page, false));
    EXPECT_EQ(readJson(root / "brief.json")["briefSteps"], nlohmann::json::array({"BriefSteps/42.json"}));
}

TEST_F(ProjectLifecycle, OpenRepairsAndReadsConfiguration) {
    ASSERT_TRUE(project.create(tmp.path(), "repairs", 1080, 1080));
    const fs::path root = project.projectDir();
    nlohmann::json step = readJson(stepPath(project));
    step.erase("videoTracks");
    step.erase("audioTracks");
    step.erase("subtitleTracks");
    nlohmann::json track = {{"uuid", "main"}, {"items", nlohmann::json::array()}};
    nlohmann::json laned;
    to_json(laned, makeSlice("s", 0, 1'000'000, 2));
    track["items"].push_back(laned);
    step["videoTracks"] = {track};
    ASSERT_TRUE(writeJsonToFile(stepPath(project), step));
    fs::remove(root / "Config.json");

    Project reopened;
    LogCapture log;
    ASSERT_TRUE(reopened.open(root));
    EXPECT_EQ(reopened.folder().maxCountInZAxis(), 5);
    EXPECT_TRUE(log.contains("clampMainVideoLanes: slice s laneIndex 2 -> 0"));
    EXPECT_EQ(reopened.page().videoTracks[0].items[0].laneIndex, 0);
    EXPECT_EQ(reopened.page().audioTracks.size(), 1u);
    EXPECT_EQ(reopened.page().audioTracks[0].uuid.size(), 36u);
    EXPECT_EQ(reopened.page().subtitleTracks[0].uuid.size(), 36u);
    EXPECT_EQ(reopened.page().mDurationMs, 1000);
    EXPECT_FALSE(reopened.isModified());

    ASSERT_TRUE(writeJsonToFile(root / "Config.json", {{"maxCountInZAxis", 9}}));
    ASSERT_TRUE(reopened.open(root));
    EXPECT_EQ(reopened.folder().maxCountInZAxis(), 9);
}

TEST_F(ProjectLifecycle, OpenFailuresLeaveNoProjectOpen) {
    ASSERT_TRUE(project.create(tmp.path(), "broken", 1080, 1080));
    const fs::path root = project.projectDir();
    const std::string pageId = project.pageId();
    const fs::path step = stepPath(project);
    ASSERT_TRUE(project.close());

    struct Case {
        const char *name;
        std::function<void()> damage;
        const char *line;
    };
    const nlohmann::json brief = readJson(root / "brief.json");
    const std::vector<Case> cases = {
        {"step missing", [&] { fs::rename(step, step.string() + ".away"); }, "Failed to load state from project"},
        {"step not JSON", [&] { test::writeFile(step, "{ nope"); }, "Failed to read latest step"},
        {"meta missing", [&] { fs::remove(root / pageId / "meta.json"); }, "Failed to read meta.json for page"},
        {"no page id",
         [&] {
             nlohmann::json b = brief;
             b["latestPageLocalID"] = "";
             writeJsonToFile(root / "brief.json", b);
         },
         "No page found in project"},
        {"page id leaving the folder",
         [&] {
             nlohmann::json b = brief;
             b["latestPageLocalID"] = "../" + pageId;
             writeJsonToFile(root / "brief.json", b);
         },
         "No page found in project"},
        {"brief is an array", [&] { test::writeFile(root / "brief.json", "[1,2]"); }, "Failed to read brief.json"},
        // Damage that once stopped the process instead of failing the open.
        {"step number beyond a double", [&] { test::writeFile(step, R"({"mDurationMs": 1e400})"); },
         "Failed to read latest step"},
        {"folder in place of the step",
         [&] {
             fs::remove(step);
             fs::create_directory(step);
         },
         "Failed to read latest step"},
        {"folder in place of the meta",
         [&] {
             fs::remove(root / pageId / "meta.json");
             fs::create_directory(root / pageId / "meta.json");
         },
         "Failed to read meta.json for page"},
        {"brief number beyond a double", [&] { test::writeFile(root / "brief.json", R"({"durationMs": -1e999})"); },
         "Failed to read brief.json"},
    };
    const fs::path pristine = tmp.path() / "pristine";
    fs::copy(root, pristine, fs::copy_options::recursive);
    for (const Case &c : cases) {
        fs::remove_all(root);
        fs::copy(pristine, root, fs::copy_options::recursive);
        c.damage();
        Project p;
        SignalLog signals(p);
        LogCapture log;
        EXPECT_FALSE(p.open(root)) << c.name;
        EXPECT_FALSE(p.isOpen()) << c.name;
        EXPECT_TRUE(signals.events.empty()) << c.name;
        EXPECT_TRUE(log.contains(c.line, spdlog::level::err)) << c.name;
    }
}

TEST_F(ProjectLifecycle, StepNamesLeadingOutOfTheProjectFailTheOpen) {
    ASSERT_TRUE(project.create(tmp.path(), "hostile", 1080, 1080));
    const fs::path root = project.projectDir();
    const fs::path metaPath = root / project.pageId() / "meta.json";
    ASSERT_TRUE(project.close());
    // A file outside the project that a hostile name would read and overwrite.
    test::writeFile(tmp.path() / "victim.json", R"({"version": 1})");
    const nlohmann::json meta = readJson(metaPath);
    const nlohmann::json brief = readJson(root / "brief.json");

    struct Case {
        const char *member; // "steps" of the page meta or "briefSteps" of the brief
        std::string name;
        bool opens;
    };
    const std::string absolute = (tmp.path() / "victim.json").string();
    const std::vector<Case> cases = {
        {"steps", meta["steps"][0].get<std::string>(), true},
        {"steps", "../../victim.json", false},
        {"steps", "Steps/../../../victim.json", false},
        {"steps", absolute, false},
        {"steps", "C:/victim.json", false},
        {"steps", "Steps\\1.json", false},
        {"steps", "", false},
        {"briefSteps", "../victim.json", false},
        {"briefSteps", absolute, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.name);
        nlohmann::json m = meta;
        nlohmann::json b = brief;
        (std::string(c.member) == "steps" ? m : b)[c.member] = nlohmann::json::array({c.name});
        ASSERT_TRUE(writeJsonToFile(metaPath, m));
        ASSERT_TRUE(writeJsonToFile(root / "brief.json", b));
        Project p;
        LogCapture log;
        EXPECT_EQ(p.open(root), c.opens);
        if (!c.opens)
            EXPECT_TRUE(log.contains("outside its folder; the project is not opened", spdlog::level::err));
        p.closeDiscardingChanges();
        EXPECT_EQ(test::readFile(tmp.path() / "victim.json"), R"({"version": 1})");
    }
}

TEST_F(ProjectLifecycle, OpenRemovesTemporariesOfInterruptedSaves) {
    ASSERT_TRUE(project.create(tmp.path(), "leftovers", 1080, 1080));
    const fs::path root = project.projectDir();
    const fs::path page = root / project.pageId();
    ASSERT_TRUE(project.close());
    const std::vector<fs::path> leftovers = {
        root / "brief.json.tmp.9f3a.0.1c2d", page / "meta.json.tmp.1.2.3",
        page / "Steps" / "1700000000000.json.tmp.abcdef0123456789.1a.ffffffff",
        root / "BriefSteps" / "1.json.jxBackupLocal.tmp.5.6.7"};
    // Names that only look alike, and a leftover in a media folder, stay.
    const std::vector<fs::path> kept = {root / "notes.tmp.txt", page / "meta.json.tmp.x.2.3",
                                        root / "Asset" / "clip.mp4.tmp.1.2.3"};
    for (const fs::path &p : leftovers)
        test::writeFile(p, "{");
    for (const fs::path &p : kept)
        test::writeFile(p, "{");
    ASSERT_TRUE(project.open(root));
    for (const fs::path &p : leftovers)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path &p : kept)
        EXPECT_TRUE(fs::exists(p)) << p;
}

TEST_F(ProjectLifecycle, CloseSavesAndSignals) {
    SignalLog signals(project);
    EXPECT_TRUE(project.close()); // nothing open
    EXPECT_TRUE(signals.events.empty());

    ASSERT_TRUE(project.create(tmp.path(), "one", 1080, 1080));
    signals.events.clear();
    EXPECT_TRUE(project.close());
    EXPECT_EQ(signals.events, (std::vector<std::string>{"closed"}));
    EXPECT_EQ(project.page(), PageState{});

    ASSERT_TRUE(project.create(tmp.path(), "two", 1080, 1080));
    const fs::path second = project.projectDir();
    project.addVideoSlice(makeSlice("a", 0, 1'000'000));
    signals.events.clear();
    ASSERT_TRUE(project.open(tmp.path() / std::to_string(now))); // the first project
    EXPECT_EQ(signals.events, (std::vector<std::string>{"saved", "closed", "opened"}));
    Project check;
    ASSERT_TRUE(check.open(second));
    EXPECT_EQ(check.page().videoTracks[0].items.size(), 1u);
}

TEST_F(ProjectLifecycle, FailedSaveOnCloseKeepsTheProjectAndItsEdits) {
    ASSERT_TRUE(project.create(tmp.path(), "keep", 1080, 1080));
    const fs::path root = project.projectDir();
    project.addVideoSlice(makeSlice("precious", 0, 1'000'000));
    // The page folder disappears under the project (another program, a full disk).
    const fs::path pageDir = root / project.pageId();
    fs::rename(pageDir, root / "moved-away");

    SignalLog signals(project);
    LogCapture log;
    EXPECT_FALSE(project.close());
    EXPECT_TRUE(log.contains("Failed to save project step", spdlog::level::err));
    EXPECT_TRUE(project.isOpen());
    EXPECT_TRUE(project.isModified());
    EXPECT_EQ(project.page().videoTracks[0].items.size(), 1u);
    EXPECT_TRUE(signals.events.empty());

    // Neither a new nor another project replaces it.
    EXPECT_FALSE(project.create(tmp.path(), "other", 1080, 1080));
    EXPECT_FALSE(project.open(root));
    EXPECT_TRUE(project.isOpen());
    EXPECT_EQ(project.page().videoTracks[0].items[0].uuid, "precious");
    EXPECT_EQ(project.projectDir(), root);

    // The edits can still be kept aside, and the save succeeds once the folder is back.
    EXPECT_TRUE(project.saveSnapshot(tmp.path() / "keep.autosave.jxproj", root.string(), "keep", 1));
    fs::rename(root / "moved-away", pageDir);
    EXPECT_TRUE(project.close());
    EXPECT_EQ(signals.events, (std::vector<std::string>{"saved", "closed"}));
    Project check;
    ASSERT_TRUE(check.open(root));
    EXPECT_EQ(check.page().videoTracks[0].items[0].uuid, "precious");

    // An explicit discard closes without saving.
    check.addVideoSlice(makeSlice("dropped", 1'000'000, 1));
    check.closeDiscardingChanges();
    EXPECT_FALSE(check.isOpen());
    Project again;
    ASSERT_TRUE(again.open(root));
    EXPECT_EQ(again.page().videoTracks[0].items.size(), 1u);
}

TEST_F(ProjectLifecycle, SnapshotHoldsTheInMemoryPage) {
    const fs::path target = tmp.path() / "snap.autosave.jxproj";
    EXPECT_FALSE(project.saveSnapshot(target, "/x", "name", 5));
    EXPECT_FALSE(fs::exists(target));

    ASSERT_TRUE(project.create(tmp.path(), "snap", 1080, 1080));
    project.page().version = 140;
    VideoSlice a = makeSlice("A", 0, 2'000'000);
    a.mediaInfo.imagePath = (project.projectDir() / "Asset" / "a.mp4").string();
    project.addVideoSlice(a);
    VideoSlice b = makeSlice("B", 2'000'000, 2'000'000);
    b.transition = makeTransition(1, 500'000);
    project.addVideoSlice(b);
    SignalLog signals(project);
    ASSERT_TRUE(project.saveSnapshot(target, "/orig/path", "Snap name", 1234));
    EXPECT_TRUE(project.isModified());
    EXPECT_TRUE(signals.events.empty());

    const nlohmann::json snap = readJson(target);
    EXPECT_EQ(snap["schemaVersion"], 1);
    EXPECT_EQ(snap["projectUuid"], std::to_string(now));
    EXPECT_EQ(snap["projectName"], "Snap name");
    EXPECT_EQ(snap["originalPath"], "/orig/path");
    EXPECT_EQ(snap["savedAt"], 1234);
    const auto &items = snap["state"]["videoTracks"][0]["items"];
    EXPECT_EQ(items[1]["transition"]["type"], 1); // in-memory placement
    EXPECT_EQ(items[0]["mediaInfo"]["imagePath"], "jxTargetDirectory:///Asset/a.mp4");
    // What a recovery reads back under the project folder is the page itself.
    PageState recovered;
    {
        ScopedProjectDirectory scope(project.projectDir().string());
        from_json(snap["state"], recovered);
    }
    EXPECT_EQ(recovered, project.page());

    LogCapture log;
    EXPECT_FALSE(project.saveSnapshot(tmp.path() / "no" / "such" / "dir.jxproj", "", "", 0));
    EXPECT_TRUE(log.contains("Project::saveSnapshot: write failed for", spdlog::level::err));
}

TEST_F(ProjectLifecycle, HeadTransitionSetter) {
    EXPECT_FALSE(project.setHeadTransition(makeTransition(1, 500'000))); // closed
    ASSERT_TRUE(project.create(tmp.path(), "head", 1080, 1080));
    int changes = 0;
    QObject::connect(&project, &Project::stateChanged, [&] { ++changes; });
    TransitionModel head = makeTransition(9, 700'000);
    head.scriptUUID = "one";
    EXPECT_TRUE(project.setHeadTransition(head));
    EXPECT_EQ(project.page().headTransition, head);
    EXPECT_TRUE(project.isModified());
    head.scriptUUID = "other";
    EXPECT_FALSE(project.setHeadTransition(head)); // same type and interval
    EXPECT_EQ(project.page().headTransition.scriptUUID, "one");
    EXPECT_EQ(changes, 1);
}

TEST(ProjectFolder, PageIdsAreUpperCaseVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = newPageId();
        ASSERT_EQ(id.size(), 36u);
        for (size_t p = 0; p < id.size(); ++p) {
            if (p == 8 || p == 13 || p == 18 || p == 23)
                EXPECT_EQ(id[p], '-');
            else
                EXPECT_TRUE(std::string("0123456789ABCDEF").find(id[p]) != std::string::npos) << id;
        }
        EXPECT_EQ(id[14], '4');
        EXPECT_TRUE(std::string("89AB").find(id[19]) != std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(ProjectFolder, OnDemandFoldersNeverThrow) {
    TempDir tmp;
    EXPECT_EQ(projectAssetDir(tmp.path()), tmp.path() / "Asset");
    EXPECT_EQ(ProjectFileManager::customMusicDir(tmp.path()), tmp.path() / "Music" / "Custom");
    EXPECT_TRUE(fs::is_directory(ProjectFileManager::proxyDir(tmp.path())));
    EXPECT_TRUE(fs::is_directory(ProjectFileManager::reversedDir(tmp.path())));
    EXPECT_TRUE(fs::is_directory(ProjectFileManager::thumbDir(tmp.path())));

    TempDir blocked;
    test::writeFile(blocked / "Thumb", "a file where the folder goes");
    std::error_code ec;
    EXPECT_NO_THROW(ProjectFileManager::thumbDir(blocked.path(), ec));
    EXPECT_TRUE(ec);
    LogCapture log;
    EXPECT_TRUE(ProjectFileManager::thumbDir(blocked.path()).empty());
    EXPECT_TRUE(log.contains("ProjectFileManager::thumbDir", spdlog::level::err));
}

class ProjectConfigWriter : public ::testing::Test {
protected:
    ~ProjectConfigWriter() override { setProjectConfigEncryptor(nullptr); }
    TempDir tmp;
};

TEST_F(ProjectConfigWriter, WritesTheEncryptedAuthorRecord) {
    // Stand-in cipher: reverses the bytes so the test sees what was encrypted.
    setProjectConfigEncryptor([](const std::string &plain) {
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(plain.rbegin(), plain.rend()));
    });
    ProjectConfigAuthor author;
    author.id = 7;
    author.username = "ana";
    author.avatar = "https://a/b.png";
    author.userChannel = "pelora";
    author.deviceUUID = "DEV";
    const auto file = writeProjectConfig(tmp.path(), author, true, std::nullopt);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, tmp.path() / "config" / ".projectConfig");
    std::string bytes = test::readFile(*file);
    std::reverse(bytes.begin(), bytes.end());
    const nlohmann::json config = nlohmann::json::parse(bytes);
    EXPECT_EQ(bytes.find(' '), std::string::npos); // compact
    EXPECT_EQ(config["hideAuthor"], false);
    EXPECT_EQ(config["protectMode"], true);
    EXPECT_EQ(config["deviceUUID"], "DEV");
    EXPECT_EQ(config["uniqueId"], "");
    EXPECT_TRUE(config["secret"].is_null());
    EXPECT_EQ(config["author"]["id"], 7);
    EXPECT_EQ(config["author"]["nickname"], "ana"); // empty nickname falls back to the user name
    EXPECT_EQ(config["author"]["userChannel"], "pelora");

    author.nickname = "Ana N";
    const nlohmann::json withSecret =
        nlohmann::json::parse(projectConfigText(author, false, ProjectConfigSecret{"k", "iv"}));
    EXPECT_EQ(withSecret["secret"], (nlohmann::json{{"key", "k"}, {"ivKey", "iv"}}));
    EXPECT_EQ(withSecret["author"]["nickname"], "Ana N");
}

TEST_F(ProjectConfigWriter, BuildKeyEncryptsTheConfiguration) {
    BuildSecretValues secrets;
    secrets.packageConfigKey = std::string("0123456789abcdefFEDCBA9876543210") + std::string(65, 'p');
    secrets.elementsKeyPart = std::string(64, 'e');
    secrets.defaultPackagePassword = std::string(62, 'd');
    setBuildSecretsForTesting(secrets);
    ProjectConfigAuthor author;
    author.id = 3;
    author.username = "lee";
    const auto file = writeProjectConfig(tmp.path(), author, false, std::nullopt);
    setBuildSecretsForTesting(std::nullopt);
    ASSERT_TRUE(file.has_value());

    const std::string stored = test::readFile(*file);
    EXPECT_EQ(stored.find("lee"), std::string::npos); // never in the clear
    const auto *key = reinterpret_cast<const uint8_t *>("0123456789abcdef");
    const auto *iv = reinterpret_cast<const uint8_t *>("FEDCBA9876543210");
    const auto plain = aes128CbcPkcs7Decrypt(ByteVector(stored.begin(), stored.end()), key, iv);
    ASSERT_TRUE(plain.has_value());
    const auto config = nlohmann::json::parse(std::string(plain->begin(), plain->end()));
    EXPECT_EQ(config["author"]["username"], "lee");
}

TEST_F(ProjectConfigWriter, WritesNothingWhenItCannot) {
    setProjectConfigEncryptor([](const std::string &) {
        return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    });
    EXPECT_FALSE(writeProjectConfig(tmp.path(), ProjectConfigAuthor{}, false, std::nullopt).has_value());
    EXPECT_FALSE(fs::exists(tmp.path() / "config"));

    ProjectConfigAuthor author;
    author.id = 1;
    test::writeFile(tmp.path() / "config", "a file where the folder goes");
    EXPECT_FALSE(writeProjectConfig(tmp.path(), author, false, std::nullopt).has_value());

    // Without the build's cipher the configuration is never written in the clear.
    setProjectConfigEncryptor(nullptr);
    TempDir other;
    LogCapture log;
    EXPECT_FALSE(writeProjectConfig(other.path(), author, false, std::nullopt).has_value());
    EXPECT_FALSE(fs::exists(other.path() / "config" / ".projectConfig"));
}

} // namespace
} // namespace jx
