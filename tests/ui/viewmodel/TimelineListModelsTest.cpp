// The timeline's list models against a real session on a small page: main
// track m1..m3, an overlay track with two overlapping videos and a photo, a
// music item and two captions. Every model runs under Qt's model tester, and
// after each edit, undo and redo its rows must be exactly the track's items.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "session/TimelineEditFixture.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/model/MusicListModel.h"
#include "ui/editor/timeline/model/PhotoListModel.h"
#include "ui/editor/timeline/model/SubtitleListModel.h"
#include "ui/editor/timeline/model/SubtitleListSortModel.h"

namespace jx::test {
namespace {

std::vector<std::string> modelIds(const QAbstractItemModel &m) {
    std::vector<std::string> ids;
    for (int r = 0; r < m.rowCount(); ++r)
        ids.push_back(m.index(r, 0).data(Qt::UserRole + 1).toString().toStdString());
    return ids;
}

template <typename Track>
std::vector<std::string> trackIds(const Track &t, int onlyType = -1) {
    std::vector<std::string> ids;
    for (const auto &item : t.items) {
        if constexpr (std::is_same_v<Track, VideoTrack>)
            if (onlyType >= 0 && (item.mediaInfo.type == kMediaTypePhoto) != (onlyType == kMediaTypePhoto))
                continue;
        ids.push_back(item.uuid);
    }
    return ids;
}

class TimelineModelsTest : public ::testing::Test, public TimelineEditFixture {
protected:
    void SetUp() override {
        VideoSlice photo = makeSlice("p1", 0, 2500000);
        photo.mediaInfo.type = kMediaTypePhoto;
        photo.mediaInfo.imagePreviewPath = (folder() / "thumb #1.png").string();
        videoTrack(1).items.push_back(photo);
        reindex();
        mainClips = std::make_unique<ClipListModel>(&session);
        overlayClips = std::make_unique<ClipListModel>(&session, "video-1");
        overlayPhotos = std::make_unique<PhotoListModel>(&session, "video-1");
        music = std::make_unique<MusicListModel>(&session);
        subtitles = std::make_unique<SubtitleListModel>(&session, "text-0");
        for (QAbstractItemModel *m : std::initializer_list<QAbstractItemModel *>{
                 mainClips.get(), overlayClips.get(), overlayPhotos.get(), music.get(), subtitles.get()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    void expectRowsMatchTracks(const std::string &when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(modelIds(*mainClips), trackIds(videoTrack(0), kMediaTypeVideo));
        EXPECT_EQ(modelIds(*overlayClips), trackIds(videoTrack(1), kMediaTypeVideo));
        EXPECT_EQ(modelIds(*overlayPhotos), trackIds(videoTrack(1), kMediaTypePhoto));
        EXPECT_EQ(modelIds(*music), trackIds(audioTrack(0)));
        EXPECT_EQ(modelIds(*subtitles), trackIds(subtitleTrack(0)));
    }

    std::unique_ptr<ClipListModel> mainClips, overlayClips;
    std::unique_ptr<PhotoListModel> overlayPhotos;
    std::unique_ptr<MusicListModel> music;
    std::unique_ptr<SubtitleListModel> subtitles;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(TimelineModelsTest, RowsFollowEveryEditUndoAndRedo) {
    expectRowsMatchTracks("start");
    struct Step {
        const char *name;
        std::function<bool()> edit;
    };
    const std::vector<Step> steps = {
        {"split main", [&] { session.setPlayheadUs(5 * kSec); return edit().splitSingleSlice("m2"); }},
        {"split music", [&] { session.setPlayheadUs(2 * kSec); return edit().splitSingleMusicItem("a1"); }},
        {"split caption", [&] { return edit().splitSubtitleItemAt("t2", 4 * kSec); }},
        {"remove overlay", [&] { return edit().removeClip("o1"); }},
        {"remove photo", [&] { return edit().removeClip("p1"); }},
        {"duplicate caption", [&] { return !edit().duplicateSubtitleClip("t1").isEmpty(); }},
        {"remove music", [&] { return edit().removeMusicClip(page().audioTracks[0].items[0].uuid.c_str()); }},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(s.edit()) << s.name;
        expectRowsMatchTracks(std::string(s.name) + " do");
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        session.undo();
        expectRowsMatchTracks("undo " + std::to_string(i));
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        session.redo();
        expectRowsMatchTracks("redo " + std::to_string(i));
    }
}

TEST_F(TimelineModelsTest, SplitShowsTwoRowsWithTheLeftSelectedAndUndoRestoresThePage) {
    const std::string before = pageJson();
    session.setSelectedClipId("m2");
    session.setPlayheadUs(5 * kSec);
    QSignalSpy inserted(mainClips.get(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(edit().splitSingleSlice("m2"));
    ASSERT_EQ(mainClips->rowCount(), 4);
    EXPECT_EQ(inserted.count(), 1);
    const QModelIndex left = mainClips->index(1, 0), right = mainClips->index(2, 0);
    EXPECT_TRUE(left.data(ClipListModel::SelectedRole).toBool());
    EXPECT_FALSE(right.data(ClipListModel::SelectedRole).toBool());
    EXPECT_EQ(left.data(ClipListModel::DurationMsRole).toDouble(), 1000.0);
    EXPECT_EQ(right.data(ClipListModel::StartMsRole).toDouble(), 5000.0);
    session.undo();
    EXPECT_EQ(pageJson(), before);
    EXPECT_EQ(modelIds(*mainClips), (std::vector<std::string>{"m1", "m2", "m3"}));
}

// A caption delete announces the selection change while the item is already
// gone from the track; reading every row then must not touch freed items.
TEST_F(TimelineModelsTest, ReadingRowsDuringADeleteSeesNoFreedItem) {
    session.setSelectedClipId("t1");
    int reads = 0;
    QObject::connect(&session, &EditorSession::selectedClipIdChanged, subtitles.get(), [&] {
        for (int r = 0; r < subtitles->rowCount(); ++r)
            for (int role : subtitles->roleNames().keys())
                reads += subtitles->index(r, 0).data(role).isValid() ? 1 : 0;
    });
    ASSERT_TRUE(edit().removeSubtitleClip("t1"));
    EXPECT_GT(reads, 0);
    EXPECT_EQ(modelIds(*subtitles), (std::vector<std::string>{"t2"}));
}

TEST_F(TimelineModelsTest, OverlayLanesArePerTrackAndSharedByPhotosAndVideos) {
    // o1 pinned on lane 0 [1 s, 3 s), o2 pinned on lane 1 [2 s, 5 s), p1 free at [0, 2.5 s).
    EXPECT_EQ(mainClips->subLaneCount(), 1);
    EXPECT_EQ(mainClips->index(1, 0).data(ClipListModel::ConcurrentCountRole).toInt(), 1);
    EXPECT_EQ(overlayClips->subLaneCount(), 3);
    EXPECT_EQ(overlayClips->index(1, 0).data(ClipListModel::SubLaneIndexRole).toInt(), 1);
    EXPECT_EQ(overlayClips->index(0, 0).data(ClipListModel::ConcurrentCountRole).toInt(), 3);
    const QModelIndex photo = overlayPhotos->index(0, 0);
    EXPECT_EQ(photo.data(PhotoListModel::SubLaneIndexRole).toInt(), 2);
    EXPECT_EQ(overlayPhotos->subLaneCount(), overlayClips->subLaneCount());
}

TEST_F(TimelineModelsTest, MusicAndCaptionRolesTruncateAndGate) {
    MusicItem &a1 = audioTrack(0).items[0];
    a1.startTimeUs = 1500;
    a1.sliceDurationUs = 1999;
    a1.fadeInDurationUs = 500'000;
    a1.hasFadeIn = false;
    Q_EMIT session.musicChanged({}, 0, "audio-0");
    const QModelIndex m = music->index(0, 0);
    EXPECT_EQ(m.data(MusicListModel::StartMsRole).toDouble(), 1.5);
    EXPECT_EQ(m.data(MusicListModel::DurationMsRole).toLongLong(), 1);
    EXPECT_EQ(m.data(MusicListModel::FadeInMsRole).toLongLong(), 0);
    EXPECT_FALSE(music->index(5, 0).data(MusicListModel::IdRole).isValid());
}

// What the clips' keyframe markers draw: offsets in ms from the clip's start,
// curve or linear, and whether the keyframe sits on either end.
TEST_F(TimelineModelsTest, KeyframeRowsOfEveryClipKind) {
    const auto keyframe = [](int64_t offsetUs, int curve) {
        Keyframe k;
        k.timeOffsetUs = offsetUs;
        k.interpolateTypeRaw = curve;
        k.interpolateType = curve;
        return k;
    };
    MusicItem &a1 = audioTrack(0).items[0];
    a1.sliceDurationUs = 2'000'000;
    a1.keyframeContext.keyframeArray = {keyframe(0, 0), keyframe(1'250'500, 2), keyframe(2'000'000, 0)};
    Q_EMIT session.musicChanged({}, 0, "audio-0");
    const QVariantList rows = music->index(0, 0).data(MusicListModel::KeyframesRole).toList();
    ASSERT_EQ(rows.size(), 3);
    const struct { double timeMs; bool curve, boundary; } expected[] = {
        {0.0, false, true}, {1250.5, true, false}, {2000.0, false, true}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap row = rows[i].toMap();
        EXPECT_DOUBLE_EQ(row.value("timeMs").toDouble(), expected[i].timeMs) << i;
        EXPECT_EQ(row.value("isCurve").toBool(), expected[i].curve) << i;
        EXPECT_EQ(row.value("isBoundary").toBool(), expected[i].boundary) << i;
    }
    EXPECT_TRUE(mainClips->index(0, 0).data(ClipListModel::KeyframesRole).toList().isEmpty());
    EXPECT_TRUE(overlayPhotos->index(0, 0).data(PhotoListModel::KeyframesRole).toList().isEmpty());
    EXPECT_TRUE(subtitles->index(0, 0).data(SubtitleListModel::KeyframesRole).toList().isEmpty());
    for (QAbstractItemModel *m : std::initializer_list<QAbstractItemModel *>{
             mainClips.get(), overlayPhotos.get(), music.get(), subtitles.get()})
        EXPECT_TRUE(m->roleNames().values().contains("keyframes"));
}

TEST_F(TimelineModelsTest, RemovingTheLastClipAnnouncesEmptinessOnce) {
    QSignalSpy empty(overlayPhotos.get(), &TimelineRowModel::isEmptyChanged);
    ASSERT_TRUE(edit().removeClip("p1"));
    EXPECT_TRUE(overlayPhotos->isEmpty());
    EXPECT_EQ(empty.count(), 1);
    session.undo();
    EXPECT_FALSE(overlayPhotos->isEmpty());
    EXPECT_EQ(empty.count(), 2);
}

TEST_F(TimelineModelsTest, PhotoThumbnailUrlChangesOnAFullChangeOnly) {
    const auto thumb = [&] { return overlayPhotos->index(0, 0).data(PhotoListModel::ThumbPathRole).toString(); };
    const QString first = thumb();
    // A file URL: '#' in the name is escaped, not taken as a fragment.
    EXPECT_EQ(QUrl(first).toLocalFile(), QString::fromStdString((folder() / "thumb #1.png").string()));
    EXPECT_TRUE(first.endsWith("?v=0")) << first.toStdString();
    Q_EMIT session.clipChanged({}, 2, -2, "video-1");
    EXPECT_EQ(thumb(), first);
    Q_EMIT session.clipChanged({}, 2, -1, "video-1");
    EXPECT_TRUE(thumb().endsWith("?v=1")) << thumb().toStdString();
}

TEST(ClipSourceWindow, InPointsPastTheMediaEndAreClampedIntoIt) {
    struct Case {
        int64_t b, e, d, begin, end;
    };
    const std::vector<Case> cases = {
        {2 * kSec, 6 * kSec, 10 * kSec, 2 * kSec, 6 * kSec},      // inside
        {12 * kSec, 14 * kSec, 10 * kSec, 8 * kSec, 10 * kSec},   // past the end, window kept
        {12 * kSec, 11 * kSec, 10 * kSec, 10 * kSec - 1, 10 * kSec}, // open end past the end
        {2 * kSec, 0, 10 * kSec, 2 * kSec, 10 * kSec},            // open end runs to the media's end
        {2 * kSec, 6 * kSec, 0, 2 * kSec, 6 * kSec},              // unknown media length
    };
    for (const Case &c : cases) {
        EXPECT_EQ(clipMediaBeginUs(c.b, c.e, c.d), c.begin) << c.b << " " << c.e;
        EXPECT_EQ(clipMediaEndUs(c.b, c.e, c.d), c.end) << c.b << " " << c.e;
    }
}

TEST(SubtitleTexts, DisplayTextGroupKeyAndEditability) {
    struct Case {
        const char *name;
        std::function<void(SubtitleItem &)> set;
        QString content, group;
        bool editable;
    };
    const std::vector<Case> cases = {
        {"plain", [](SubtitleItem &) {}, "hello", "", true},
        {"auto caption", [](SubtitleItem &s) { s.autoCaptionGenerated = true; s.sourceUUID = "v9"; }, "hello",
         "ac:v9", true},
        {"srt cue", [](SubtitleItem &s) { s.srtImported = true; s.srtImportId = "42"; }, "hello", "srt:42", true},
        {"template texts", [](SubtitleItem &s) {
             s.titleTemplateMd5 = "abc";
             s.titleTemplateTexts = {"one\r\nline", "", "two"};
         },
         "one line / two", "", false},
        {"location preset without text", [](SubtitleItem &s) { s.titleType = 5; s.content.clear(); },
         "textpanel.default.locationPlaceholder", "", true},
    };
    for (const Case &c : cases) {
        SubtitleItem item = makeText("t", 0, kSec);
        item.content = "hello";
        c.set(item);
        EXPECT_EQ(subtitleDisplayText(item), c.content) << c.name;
        EXPECT_EQ(subtitleCaptionGroupKey(item), c.group) << c.name;
        EXPECT_EQ(subtitleIsEditable(item), c.editable) << c.name;
    }
}

TEST_F(TimelineModelsTest, SortModelShowsTheReferenceGroupInTimeOrder) {
    auto &items = subtitleTrack(0).items;
    items.clear();
    for (auto [uuid, start, group] : std::vector<std::tuple<const char *, int64_t, const char *>>{
             {"c3", 6, "a"}, {"c1", 0, "a"}, {"x1", 2, "b"}, {"c2", 3, "a"}, {"plain", 1, ""}}) {
        SubtitleItem s = makeText(uuid, start * kSec, start * kSec + kSec);
        s.autoCaptionGenerated = *group != 0;
        s.sourceUUID = group;
        items.push_back(s);
    }
    reindex();
    Q_EMIT session.subtitleTrackBatchChanged("text-0");
    SubtitleListSortModel sorted;
    QAbstractItemModelTester tester(&sorted, QAbstractItemModelTester::FailureReportingMode::Fatal);
    sorted.setSourceModel(subtitles.get());
    const auto shown = [&] { return modelIds(sorted); };
    sorted.setReferenceUuid("plain");
    EXPECT_TRUE(shown().empty());
    sorted.setReferenceUuid("c3");
    EXPECT_EQ(shown(), (std::vector<std::string>{"c1", "c2", "c3"}));
    sorted.setReferenceUuid("x1");
    EXPECT_EQ(shown(), (std::vector<std::string>{"x1"}));
    sorted.setReferenceUuid("not-there");
    EXPECT_EQ(shown(), (std::vector<std::string>{"x1"}));
    EXPECT_EQ(sorted.proxyRowForSourceRow(2), 0);
    EXPECT_EQ(sorted.proxyRowForSourceRow(0), -1);
    EXPECT_EQ(subtitles->rowForTimeMs(6000), 0);
    EXPECT_EQ(subtitles->rowForTimeMs(7000), -1);
}

} // namespace
} // namespace jx::test
