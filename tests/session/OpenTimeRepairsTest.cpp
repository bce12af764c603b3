// Open-time repairs and back-fills of a loaded project.

#include <gtest/gtest.h>

#include <mutex>

#include <map>

#include <unistd.h>

#include <QBuffer>
#include <QImage>

#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "project/ProjectModelFixtures.h"
#include "session/OpenTimeRepairs.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

using namespace jx;
using namespace jx::test;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kSec = 1'000'000;

class RepairsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(project.create(dir.path(), "Repairs", 1080, 1080));
        project.page().videoTracks.resize(2);
        project.page().videoTracks[1].uuid = "overlay";
    }
    VideoSlice &add(size_t track, VideoSlice s) {
        auto &items = project.page().videoTracks[track].items;
        items.push_back(std::move(s));
        return items.back();
    }
    VideoSlice sliceAt(const std::string &uuid, const std::string &path, int type = kMediaTypeVideo) {
        VideoSlice s = makeSlice(uuid, 0, kSec);
        s.mediaInfo.type = type;
        s.mediaInfo.imagePath = path;
        return s;
    }
    VideoSlice &slice(size_t track, size_t i) { return project.page().videoTracks[track].items[i]; }
    // A probe that answers from a table and counts its calls per path. The
    // repairs probe from several worker threads at once.
    OpenRepairHooks fakeHooks() {
        OpenRepairHooks hooks;
        hooks.probe = [this](const std::string &path) {
            {
                std::lock_guard<std::mutex> lock(probesMutex);
                ++probes[path];
            }
            const auto it = media.find(path);
            return it == media.end() ? MediaProbeResult{} : it->second;
        };
        return hooks;
    }

    TempDir dir;
    Project project;
    std::map<std::string, MediaProbeResult> media;
    std::mutex probesMutex;
    std::map<std::string, int> probes;
};

TEST_F(RepairsTest, StagingFilterPathsPointIntoTheProject) {
    const std::string root = project.projectDir().string();
    struct Case {
        std::string path;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"C:/tmp/.import_staging_42/Filters/warm.cube", root + "/Filters/warm.cube"},
        {"/tmp/.import_staging_7/x/Filters/a/b.cube", root + "/Filters/a/b.cube"},
        {"/tmp/.import_staging_7/nofilters/b.cube", "/tmp/.import_staging_7/nofilters/b.cube"},
        {"/data/Filters/c.cube", "/data/Filters/c.cube"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        VideoSlice s = sliceAt("f" + std::to_string(i), "");
        s.filter = FilterState{};
        s.filter->path = cases[i].path;
        add(0, s);
    }
    LogCapture log;
    OpenTimeRepairs repairs(project, fakeHooks());
    EXPECT_TRUE(repairs.healStagingFilterPaths());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(slice(0, i).filter->path, cases[i].expect) << cases[i].path;
    EXPECT_EQ(log.count("healing stale staging filter path"), 2);
    EXPECT_FALSE(project.isModified()); // saved
}

TEST_F(RepairsTest, OutsideSourcesAreCopiedOnceAndRotationIsBackFilled) {
    TempDir outside;
    writeFile(outside / "clip.mp4", "not really a video");
    const std::string src = (outside / "clip.mp4").string();
    add(0, sliceAt("a", src));
    add(1, sliceAt("b", src));
    add(0, sliceAt("gone", (outside / "missing.mp4").string()));
    add(0, sliceAt("r270", "/media/r270.mp4"));
    add(0, sliceAt("audioOnly", "/media/audio.m4a"));
    add(0, sliceAt("neg", "/media/neg.mp4"));
    media[src] = {true, true, true, 0};
    media["/media/r270.mp4"] = {true, true, false, 270};
    media["/media/audio.m4a"] = {true, false, true, 90};
    media["/media/neg.mp4"] = {true, true, false, -90};

    OpenTimeRepairs(project, fakeHooks()).repairPlaceholdersAndRotation();
    const std::string copy = slice(0, 0).mediaInfo.imagePath;
    EXPECT_NE(copy, src);
    EXPECT_EQ(copy, slice(1, 0).mediaInfo.imagePath); // one copy serves both slices
    EXPECT_TRUE(fs::exists(fs::u8path(copy)));
    EXPECT_EQ(copy.rfind(projectAssetDir(project.projectDir()).string(), 0), 0u);
    EXPECT_EQ(slice(0, 1).mediaInfo.imagePath, (outside / "missing.mp4").string());
    EXPECT_EQ(slice(0, 2).rotation, 3);
    EXPECT_EQ(slice(0, 3).rotation, 0); // no video stream
    EXPECT_EQ(slice(0, 4).rotation, -1);
    EXPECT_FALSE(project.isModified());
}

TEST_F(RepairsTest, OnlyMediaFilesOutsideTheProjectAreCopied) {
    // A shared project naming files of this machine as its media must not pull
    // them in: only what the media reader opens is copied.
    TempDir outside;
    writeFile(outside / "passwd", "root:x:0:0:root:/root:/bin/bash\n");
    writeFile(outside / "notes.txt", "secret notes\n");
    writeFile(outside / "fake.mp4", "not really a video");
    fs::create_directories(outside / "folder.mp4");
    ASSERT_EQ(::symlink((outside / "passwd").c_str(), (outside / "link.mov").c_str()), 0);
    const fs::path video = makeVideoFixture("outside-source.mp4");
    const fs::path photo = makeImageFixture("outside-photo.png", 64, 48);
    struct Case {
        std::string path;
        bool copied;
    };
    const std::vector<Case> cases = {
        {(outside / "passwd").string(), false},    {(outside / "notes.txt").string(), false},
        {(outside / "fake.mp4").string(), false},  {(outside / "folder.mp4").string(), false},
        {(outside / "link.mov").string(), false},  {video.string(), true},
        {photo.string(), true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        add(0, sliceAt("s" + std::to_string(i), cases[i].path));
    LogCapture log;
    OpenTimeRepairs(project, OpenRepairHooks{}).repairPlaceholdersAndRotation();
    const std::string assets = projectAssetDir(project.projectDir()).string();
    int copies = 0;
    for (const auto &e : fs::directory_iterator(projectAssetDir(project.projectDir())))
        copies += e.is_regular_file() ? 1 : 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const std::string now = slice(0, i).mediaInfo.imagePath;
        EXPECT_EQ(now.rfind(assets, 0) == 0, cases[i].copied);
        if (!cases[i].copied)
            EXPECT_EQ(now, cases[i].path);
    }
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(log.count("source is not a media file, reported missing and not copied"), 4); // the folder is not a file
}

TEST_F(RepairsTest, ProbedFactsAreFilledOncePerSource) {
    add(0, sliceAt("v1", "/m/v.mp4"));
    add(1, sliceAt("v2", "/m/v.mp4"));
    add(0, sliceAt("bad", "/m/bad.mp4"));
    auto known = sliceAt("known", "/m/known.mp4");
    known.mediaInfo.gopUs = 5;
    known.mediaInfo.fps = 24;
    known.mediaInfo.hasAudio = true;
    add(0, known);
    media["/m/v.mp4"] = {true, true, true, 0, 29.97, 10 * kSec, 2 * kSec};
    media["/m/known.mp4"] = {true, true, true, 0, 30, kSec, kSec};

    LogCapture log;
    OpenTimeRepairs repairs(project, fakeHooks());
    repairs.backfillGop();
    repairs.backfillFps();
    repairs.backfillAudio();
    for (size_t t : {0u, 1u}) {
        const VideoSlice &v = slice(t, 0);
        EXPECT_EQ(v.mediaInfo.gopUs, 2 * kSec);
        EXPECT_DOUBLE_EQ(v.mediaInfo.fps, 29.97);
        EXPECT_TRUE(v.mediaInfo.hasAudio);
    }
    EXPECT_EQ(slice(0, 2).mediaInfo.gopUs, 5);
    EXPECT_EQ(probes["/m/v.mp4"], 3);   // once per pass
    EXPECT_EQ(probes["/m/bad.mp4"], 3); // failures are cached too
    EXPECT_EQ(probes.count("/m/known.mp4"), 0u);
    EXPECT_EQ(log.count("openProject.gop-probe: open failed for '/m/bad.mp4' (skipped)"), 1);
    EXPECT_TRUE(log.contains("openProject.audio-probe: probed=1 backfilled=2"));
}

TEST_F(RepairsTest, StillPhotosTakeNoProbedFrameRate) {
    add(0, sliceAt("still", "/m/p.png", kMediaTypePhoto));
    add(0, sliceAt("anim", "/m/a.gif", kMediaTypePhoto));
    // What the image reader answers for any picture.
    media["/m/p.png"] = {true, true, false, 0, 25.0, 40000, 40000};
    media["/m/a.gif"] = {true, true, false, 0, 10.0, 2 * kSec, 0};
    OpenTimeRepairs repairs(project, fakeHooks());
    repairs.backfillFps();
    repairs.backfillGop();
    EXPECT_EQ(slice(0, 0).mediaInfo.fps, 0.0);
    EXPECT_EQ(slice(0, 0).mediaInfo.gopUs, 0);
    EXPECT_EQ(probes.count("/m/p.png"), 0u);
    EXPECT_DOUBLE_EQ(slice(0, 1).mediaInfo.fps, 10.0);
}

TEST_F(RepairsTest, GifDurationsAreClamped) {
    auto gif = sliceAt("g", "/m/anim.GIF");
    gif.displayDurationUs = 5 * kSec;
    gif.durationUsWithSpeed = 5 * kSec;
    gif.mediaInfo.durationUs = 0;
    add(0, gif);
    auto unreadable = sliceAt("u", "/m/broken.gif");
    unreadable.displayDurationUs = 5 * kSec;
    unreadable.mediaInfo.durationUs = 0;
    add(0, unreadable);
    media["/m/anim.GIF"] = {true, true, false, 0, 10, 3 * kSec};
    OpenTimeRepairs(project, fakeHooks()).clampGifDurations();
    EXPECT_EQ(slice(0, 0).displayDurationUs, 3 * kSec);
    EXPECT_EQ(slice(0, 0).durationUsWithSpeed, 3 * kSec);
    EXPECT_EQ(slice(0, 0).mediaInfo.durationUs, 3 * kSec);
    EXPECT_EQ(slice(0, 1).displayDurationUs, 5 * kSec);
}

TEST_F(RepairsTest, AtlasWalkOneEntryPerAsset) {
    auto a = sliceAt("a", "/assets/abc.mp4");
    a.startTimeUs = 4 * kSec;
    a.beginUs = 0;
    a.endUs = 2 * kSec;
    a.mediaInfo.durationUs = 3 * kSec;
    auto b = sliceAt("b", "/assets/abc.mp4");
    b.startTimeUs = 1 * kSec;
    b.beginUs = 5 * kSec;
    b.endUs = 5 * kSec; // inverted: its end is its begin when the source is shorter
    b.mediaInfo.durationUs = 4 * kSec;
    add(0, a);
    add(1, b);
    OpenRepairHooks hooks = fakeHooks();
    std::vector<std::tuple<std::string, int64_t, int64_t>> calls;
    hooks.atlas = [&](const std::string &hash, const std::string &, int64_t known, int64_t earliest, int) {
        calls.emplace_back(hash, known, earliest);
        return false;
    };
    OpenTimeRepairs(project, hooks).walkAtlases();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(std::string("abc"), 5 * kSec, 1 * kSec));
}

TEST_F(RepairsTest, PhotosWithoutThumbnailGetOne) {
    const fs::path photo = makeImageFixture("photo-640.png", 640, 480);
    ASSERT_FALSE(photo.empty());
    add(0, sliceAt("ph", photo.string(), kMediaTypePhoto));
    add(0, sliceAt("missing", (dir / "nothing.png").string(), kMediaTypePhoto));
    OpenRepairHooks hooks = fakeHooks();
    const fs::path root = project.projectDir();
    hooks.photoThumbnail = [root](VideoSlice &s, bool) { bakeSliceThumbnail(s, root, 256, 256); };
    LogCapture log;
    OpenTimeRepairs(project, hooks).bakePhotoThumbnails();
    const std::string thumb = slice(0, 0).mediaInfo.imagePreviewPath;
    EXPECT_EQ(thumb, (root / "Thumb" / "ph.png").string());
    const QImage image(QString::fromStdString(thumb));
    EXPECT_EQ(image.size(), QSize(256, 192));
    EXPECT_TRUE(slice(0, 1).mediaInfo.imagePreviewPath.empty());
    EXPECT_TRUE(log.contains("photo thumb bake: needed=2 baked=1"));
    EXPECT_FALSE(project.isModified());
}

// A JPEG of width x height whose EXIF orientation says "turn 90 degrees".
void writeQuarterTurnJpeg(const fs::path &path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // APP1 "Exif": little-endian TIFF header, one IFD entry Orientation (0x0112) = 6.
    const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,    'I',  'I',
                                  0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00,
                                  0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    jpeg.insert(2, reinterpret_cast<const char *>(app1), sizeof(app1));
    writeFile(path, jpeg.toStdString());
}

TEST_F(RepairsTest, ThumbnailMadeWithoutTheExifTurnIsRedone) {
    writeQuarterTurnJpeg(dir / "portrait.jpg", 400, 300);
    auto photo = sliceAt("ph", (dir / "portrait.jpg").string(), kMediaTypePhoto);
    photo.mediaInfo.imageWidth = 400; // stored as the raw, unturned size
    photo.mediaInfo.imageHeight = 300;
    photo.mediaInfo.imagePreviewPath = (dir / "old.png").string();
    add(0, photo);
    auto fine = sliceAt("fine", (dir / "portrait.jpg").string(), kMediaTypePhoto);
    fine.mediaInfo.imageWidth = 300; // already the displayed size
    fine.mediaInfo.imageHeight = 400;
    fine.mediaInfo.imagePreviewPath = (dir / "fine.png").string();
    add(0, fine);
    OpenRepairHooks hooks = fakeHooks();
    const fs::path root = project.projectDir();
    hooks.photoThumbnail = [root](VideoSlice &s, bool) { bakeSliceThumbnail(s, root, 256, 256); };
    OpenTimeRepairs(project, hooks).bakePhotoThumbnails();
    EXPECT_EQ(slice(0, 0).mediaInfo.imageWidth, 300);
    EXPECT_EQ(slice(0, 0).mediaInfo.imageHeight, 400);
    EXPECT_EQ(QImage(QString::fromStdString(slice(0, 0).mediaInfo.imagePreviewPath)).size(), QSize(192, 256));
    EXPECT_EQ(slice(0, 1).mediaInfo.imagePreviewPath, (dir / "fine.png").string());
}

TEST_F(RepairsTest, AProjectNeedingNothingIsNotWritten) {
    auto v = sliceAt("v", "/m/v.mp4");
    v.mediaInfo.gopUs = 1;
    v.mediaInfo.fps = 30;
    v.mediaInfo.hasAudio = true;
    v.rotation = 1;
    add(0, v);
    ASSERT_TRUE(project.save(true));
    project.save(true);
    const auto stepDir = project.folder().pageDir();
    std::map<std::string, fs::file_time_type> before;
    for (const auto &e : fs::recursive_directory_iterator(project.projectDir()))
        before[e.path().string()] = e.last_write_time();
    OpenRepairHooks hooks = fakeHooks();
    OpenTimeRepairs repairs(project, hooks);
    repairs.healStagingFilterPaths();
    repairs.runMediaPasses();
    for (const auto &e : fs::recursive_directory_iterator(project.projectDir()))
        EXPECT_EQ(before[e.path().string()], e.last_write_time()) << e.path();
}

TEST(MediaProbe, ReadsARealFile) {
    VideoFixtureOptions options;
    options.seconds = 1.0;
    options.fps = 25;
    const fs::path video = makeVideoFixture("probe.mp4", options);
    ASSERT_FALSE(video.empty());
    const MediaProbeResult r = probeMediaFile(video.string());
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.hasVideo);
    EXPECT_TRUE(r.hasAudio);
    EXPECT_NEAR(r.fps, 25.0, 0.01);
    EXPECT_GT(r.durationUs, 900000);

    TempDir dir;
    const fs::path rotated = dir / "rotated.mp4";
    // This muxer stores the tag as a counter-clockwise turn: a tag of 90 makes
    // a picture that is shown turned 270 degrees clockwise.
    ASSERT_TRUE(runFfmpeg({"-i", video.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated.string()}));
    EXPECT_EQ(probeMediaFile(rotated.string()).rotationDeg, 270);
    EXPECT_FALSE(probeMediaFile((dir / "none.mp4").string()).opened);
}

} // namespace
