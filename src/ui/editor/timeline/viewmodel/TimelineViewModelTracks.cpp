// The track side of the timeline view model: counts and uuids by index, one
// list model per track, adding and removing tracks, lane counts and which
// track is shown unfolded into its lanes.

#include <algorithm>

#include "session/EntryGuard.h"

#include "TimelineViewModel.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/TimelineDragController.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/model/MusicListModel.h"
#include "ui/editor/timeline/model/PhotoListModel.h"
#include "ui/editor/timeline/model/SubtitleListModel.h"
#include "utils/Log.h"

namespace jx {
namespace {

const PageState *pageOf(const QPointer<EditorSession> &session) {
    return session && session->hasProject() ? &session->project().page() : nullptr;
}

template <typename Track>
QString uuidAt(const std::vector<Track> &tracks, int index, int offset, const char *name) {
    const int count = std::max(0, static_cast<int>(tracks.size()) - offset);
    if (index < 0 || index >= count) {
        if (name)
            SPDLOG_TRACE("{} out-of-range: index={} count={}", name, index, count);
        return {};
    }
    return QString::fromStdString(tracks[static_cast<size_t>(index + offset)].uuid);
}

template <typename Track>
const Track *trackWithUuid(const std::vector<Track> &tracks, const std::string &uuid, size_t from = 0) {
    for (size_t i = from; i < tracks.size(); ++i)
        if (tracks[i].uuid == uuid)
            return &tracks[i];
    return nullptr;
}

template <typename Track>
bool trackHasItem(const Track &track, const std::string &uuid) {
    return std::any_of(track.items.begin(), track.items.end(), [&](const auto &i) { return i.uuid == uuid; });
}

} // namespace

int TimelineViewModel::videoTrackCount() const {
    const PageState *p = pageOf(session_);
    return p ? static_cast<int>(p->videoTracks.size()) : 0;
}

int TimelineViewModel::photoTrackCount() const { return std::max(0, videoTrackCount() - 1); }

int TimelineViewModel::audioTrackCount() const {
    const PageState *p = pageOf(session_);
    return p ? static_cast<int>(p->audioTracks.size()) : 0;
}

int TimelineViewModel::subtitleTrackCount() const {
    const PageState *p = pageOf(session_);
    return p ? static_cast<int>(p->subtitleTracks.size()) : 0;
}

QString TimelineViewModel::videoTrackUuidAt(int index) const try {
    const PageState *p = pageOf(session_);
    return p ? uuidAt(p->videoTracks, index, 0, "videoTrackUuidAt") : QString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::videoTrackUuidAt");
    return {};
}

QString TimelineViewModel::photoTrackUuidAt(int index) const try {
    const PageState *p = pageOf(session_);
    return p ? uuidAt(p->videoTracks, index, 1, "photoTrackUuidAt") : QString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::photoTrackUuidAt");
    return {};
}

QString TimelineViewModel::audioTrackUuidAt(int index) const try {
    const PageState *p = pageOf(session_);
    return p ? uuidAt(p->audioTracks, index, 0, nullptr) : QString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::audioTrackUuidAt");
    return {};
}

QString TimelineViewModel::subtitleTrackUuidAt(int index) const try {
    const PageState *p = pageOf(session_);
    return p ? uuidAt(p->subtitleTracks, index, 0, "subtitleTrackUuidAt") : QString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::subtitleTrackUuidAt");
    return {};
}

template <typename Model>
QObject *TimelineViewModel::modelFor(QHash<QString, QObject *> &cache, const QString &uuid) {
    if (QObject *model = cache.value(uuid))
        return model;
    auto *model = new Model(session_.data(), uuid, this);
    cache.insert(uuid, model);
    return model;
}

// The caption commit in the constructor's wiring asks for a subtitle model by uuid.
template QObject *TimelineViewModel::modelFor<SubtitleListModel>(QHash<QString, QObject *> &, const QString &);

QObject *TimelineViewModel::clipModelForVideoTrack(int index) try {
    QString uuid = videoTrackUuidAt(index);
    if (uuid.isEmpty())
        uuid = videoTrackUuidAt(0);
    return modelFor<ClipListModel>(videoModels_, uuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::clipModelForVideoTrack");
    return {};
}

QObject *TimelineViewModel::photoModelForPhotoTrack(int index) try {
    QString uuid = photoTrackUuidAt(index);
    if (uuid.isEmpty() && photoTrackCount() > 0)
        uuid = photoTrackUuidAt(0);
    return modelFor<PhotoListModel>(photoModels_, uuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::photoModelForPhotoTrack");
    return {};
}

QObject *TimelineViewModel::musicModelForAudioTrack(int index) try {
    QString uuid = audioTrackUuidAt(index);
    if (uuid.isEmpty())
        uuid = audioTrackUuidAt(0);
    return modelFor<MusicListModel>(audioModels_, uuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::musicModelForAudioTrack");
    return {};
}

QObject *TimelineViewModel::subtitleModelForTrack(int index) try {
    QString uuid = subtitleTrackUuidAt(index);
    if (uuid.isEmpty())
        uuid = subtitleTrackUuidAt(0);
    return modelFor<SubtitleListModel>(subtitleModels_, uuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::subtitleModelForTrack");
    return {};
}

int TimelineViewModel::subtitleTrackIndexForClip(const QString &uuid) const try {
    const PageState *p = pageOf(session_);
    if (!p || uuid.isEmpty())
        return -1;
    const std::string u = uuid.toStdString();
    for (size_t i = 0; i < p->subtitleTracks.size(); ++i)
        if (trackHasItem(p->subtitleTracks[i], u))
            return static_cast<int>(i);
    return -1;
} catch (...) {
    reportEntryFailure("TimelineViewModel::subtitleTrackIndexForClip");
    return {};
}

// --- Adding and removing tracks ------------------------------------------------------------

QString TimelineViewModel::addVideoTrack() try { return session_ ? session_->clipEdit()->addVideoTrack() : QString(); } catch (...) {
    reportEntryFailure("TimelineViewModel::addVideoTrack");
    return {};
}

// A photo track is an overlay video track, announced to the photo rows too.
QString TimelineViewModel::addPhotoTrack() try { return session_ ? session_->clipEdit()->addPhotoTrack() : QString(); } catch (...) {
    reportEntryFailure("TimelineViewModel::addPhotoTrack");
    return {};
}

QString TimelineViewModel::addAudioTrack() try { return session_ ? session_->addAudioTrack() : QString(); } catch (...) {
    reportEntryFailure("TimelineViewModel::addAudioTrack");
    return {};
}

QString TimelineViewModel::addSubtitleTrack() try {
    return session_ ? session_->clipEdit()->addSubtitleTrack() : QString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::addSubtitleTrack");
    return {};
}

QString TimelineViewModel::insertVideoTrackAdjacent(const QString &refTrackUuid, bool insertAbove) try {
    return session_ ? session_->insertVideoTrackAdjacent(refTrackUuid, insertAbove) : QString();
} catch (...) {
    reportEntryFailure("TimelineViewModel::insertVideoTrackAdjacent");
    return {};
}

bool TimelineViewModel::dropModel(QHash<QString, QObject *> &cache, const QString &uuid) {
    QObject *model = cache.take(uuid);
    if (!model)
        return false;
    // QML may still hold the model during the current event.
    model->deleteLater();
    return true;
}

void TimelineViewModel::forgetExpandedTrack(const QString &trackUuid) {
    if (expandedTrackUuid_.isEmpty() || expandedTrackUuid_ != trackUuid)
        return;
    expandedTrackUuid_.clear();
    Q_EMIT trackExpandedChanged(trackUuid);
    Q_EMIT expandedTrackUuidChanged();
}

bool TimelineViewModel::removeVideoTrack(const QString &trackUuid) try {
    if (!session_ || !session_->clipEdit()->removeVideoTrack(trackUuid))
        return false;
    dropModel(videoModels_, trackUuid);
    forgetExpandedTrack(trackUuid);
    return true;
} catch (...) {
    reportEntryFailure("TimelineViewModel::removeVideoTrack");
    return {};
}

bool TimelineViewModel::removePhotoTrack(const QString &trackUuid) try {
    if (!session_ || !session_->clipEdit()->removeVideoTrack(trackUuid))
        return false;
    dropModel(photoModels_, trackUuid);
    forgetExpandedTrack(trackUuid);
    return true;
} catch (...) {
    reportEntryFailure("TimelineViewModel::removePhotoTrack");
    return {};
}

bool TimelineViewModel::removeAudioTrack(const QString &trackUuid) try {
    if (!session_ || !session_->clipEdit()->removeAudioTrack(trackUuid))
        return false;
    dropModel(audioModels_, trackUuid);
    forgetExpandedTrack(trackUuid);
    return true;
} catch (...) {
    reportEntryFailure("TimelineViewModel::removeAudioTrack");
    return {};
}

bool TimelineViewModel::removeSubtitleTrack(const QString &trackUuid) try {
    if (!session_ || !session_->clipEdit()->removeSubtitleTrack(trackUuid))
        return false;
    dropModel(subtitleModels_, trackUuid);
    forgetExpandedTrack(trackUuid);
    return true;
} catch (...) {
    reportEntryFailure("TimelineViewModel::removeSubtitleTrack");
    return {};
}

int TimelineViewModel::laneCountFor(const QString &trackUuid) const try {
    const PageState *p = pageOf(session_);
    if (!p || trackUuid.isEmpty())
        return 1;
    const std::string u = trackUuid.toStdString();
    const auto count = [](const auto &track) {
        int top = 0;
        for (const auto &item : track.items)
            top = std::max(top, item.laneIndex);
        return 1 + top;
    };
    if (const VideoTrack *t = trackWithUuid(p->videoTracks, u))
        return count(*t);
    if (const AudioTrack *t = trackWithUuid(p->audioTracks, u))
        return count(*t);
    if (const SubtitleTrack *t = trackWithUuid(p->subtitleTracks, u))
        return count(*t);
    return 1;
} catch (...) {
    reportEntryFailure("TimelineViewModel::laneCountFor");
    return {};
}

// --- Expansion ----------------------------------------------------------------------------

bool TimelineViewModel::isTrackExpanded(const QString &trackUuid) const try {
    return !trackUuid.isEmpty() && trackUuid == expandedTrackUuid_;
} catch (...) {
    reportEntryFailure("TimelineViewModel::isTrackExpanded");
    return {};
}

void TimelineViewModel::compactTrack(const QString &trackUuid) {
    if (session_ && session_->drag() && !trackUuid.isEmpty())
        session_->drag()->compactNonMainTrack(trackUuid);
}

void TimelineViewModel::setExpandedTrack(const QString &trackUuid) try {
    if (tracksExpanded_ || trackUuid == expandedTrackUuid_)
        return;
    const QString old = expandedTrackUuid_;
    expandedTrackUuid_ = trackUuid;
    // Folding a track tidies its lanes.
    compactTrack(old);
    if (!old.isEmpty())
        Q_EMIT trackExpandedChanged(old);
    if (!trackUuid.isEmpty())
        Q_EMIT trackExpandedChanged(trackUuid);
    Q_EMIT expandedTrackUuidChanged();
} catch (...) {
    reportEntryFailure("TimelineViewModel::setExpandedTrack");
}

void TimelineViewModel::toggleTrackExpanded(const QString &trackUuid) try {
    if (trackUuid.isEmpty())
        return;
    setExpandedTrack(trackUuid == expandedTrackUuid_ ? QString() : trackUuid);
} catch (...) {
    reportEntryFailure("TimelineViewModel::toggleTrackExpanded");
}

QString TimelineViewModel::foldableTrackUuidForClip(const QString &clipId) const try {
    const PageState *p = pageOf(session_);
    if (!p || clipId.isEmpty())
        return {};
    const std::string u = clipId.toStdString();
    for (const SubtitleTrack &t : p->subtitleTracks)
        if (trackHasItem(t, u))
            return QString::fromStdString(t.uuid);
    for (const AudioTrack &t : p->audioTracks)
        if (trackHasItem(t, u))
            return QString::fromStdString(t.uuid);
    for (size_t i = 1; i < p->videoTracks.size(); ++i)
        if (trackHasItem(p->videoTracks[i], u))
            return QString::fromStdString(p->videoTracks[i].uuid);
    return {};
} catch (...) {
    reportEntryFailure("TimelineViewModel::foldableTrackUuidForClip");
    return {};
}

void TimelineViewModel::expandTrackForInsertedClip(const QString &clipId) try {
    const QString track = foldableTrackUuidForClip(clipId);
    if (!track.isEmpty())
        setExpandedTrack(track);
} catch (...) {
    reportEntryFailure("TimelineViewModel::expandTrackForInsertedClip");
}

bool TimelineViewModel::anyTextOrPipExpanded() const try {
    const PageState *p = pageOf(session_);
    if (!p || expandedTrackUuid_.isEmpty())
        return false;
    const std::string u = expandedTrackUuid_.toStdString();
    return trackWithUuid(p->subtitleTracks, u) || trackWithUuid(p->videoTracks, u, 1);
} catch (...) {
    reportEntryFailure("TimelineViewModel::anyTextOrPipExpanded");
    return {};
}

void TimelineViewModel::toggleAllTextAndPipExpanded() try {
    if (!expandedTrackUuid_.isEmpty())
        setExpandedTrack(QString());
} catch (...) {
    reportEntryFailure("TimelineViewModel::toggleAllTextAndPipExpanded");
}

void TimelineViewModel::setTracksExpanded(bool v) {
    if (v == tracksExpanded_)
        return;
    tracksExpanded_ = v;
    Q_EMIT tracksExpandedChanged();
    if (v)
        return;
    if (const PageState *p = pageOf(session_)) {
        std::vector<QString> foldable;
        for (const SubtitleTrack &t : p->subtitleTracks)
            foldable.push_back(QString::fromStdString(t.uuid));
        for (const AudioTrack &t : p->audioTracks)
            foldable.push_back(QString::fromStdString(t.uuid));
        for (size_t i = 1; i < p->videoTracks.size(); ++i)
            foldable.push_back(QString::fromStdString(p->videoTracks[i].uuid));
        for (const QString &uuid : foldable)
            compactTrack(uuid);
    }
    setExpandedTrack(QString());
}

} // namespace jx
