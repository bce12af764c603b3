#include "ClipListModel.h"

#include "session/EntryGuard.h"

#include "KeyframeRows.h"

#include <algorithm>
#include <cmath>

#include "project/SpeedCurve.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"

namespace jx {

int64_t clipMediaBeginUs(int64_t b, int64_t e, int64_t d) {
    if (d <= 0 || b <= d)
        return b;
    const int64_t nominalEnd = e > b ? e : d;
    const int64_t w = nominalEnd - b;
    return std::max<int64_t>(0, w > 0 && w <= d ? d - w : d - 1);
}

int64_t clipMediaEndUs(int64_t b, int64_t e, int64_t d) {
    const int64_t nominalEnd = e > b ? e : d;
    if (d <= 0)
        return nominalEnd;
    return (b > d || nominalEnd > d) ? d : nominalEnd;
}

ClipListModel::ClipListModel(EditorSession *session, const QString &trackUuid, QObject *parent)
    : VideoSliceRowModel(session, trackUuid, kMediaTypeVideo, parent) {
    resetRows();
}

QHash<int, QByteArray> ClipListModel::roleNames() const {
    return {{IdRole, "id"},
            {StartMsRole, "startMs"},
            {DurationMsRole, "durationMs"},
            {InMsRole, "inMs"},
            {OutMsRole, "outMs"},
            {AssetPathRole, "assetPath"},
            {SpeedRole, "speed"},
            {VolumeRole, "volume"},
            {SelectedRole, "selected"},
            {AudioMutedRole, "audioMuted"},
            {MediaBeginUsRole, "mediaBeginUs"},
            {MediaEndUsRole, "mediaEndUs"},
            {MediaDurationUsRole, "mediaDurationUs"},
            {MediaFpsRole, "mediaFps"},
            {TrimRole, "trim"},
            {IsReverseRole, "isReverse"},
            {LaneIndexRole, "laneIndex"},
            {SubLaneIndexRole, "subLaneIndex"},
            {ConcurrentCountRole, "concurrentCount"},
            {FadeInUsRole, "fadeInUs"},
            {FadeOutUsRole, "fadeOutUs"},
            {MediaTypeRole, "mediaType"},
            {IsBlankRole, "isBlank"},
            {FxLocalStartMsRole, "fxLocalStartMs"},
            {FxLengthMsRole, "fxLengthMs"},
            {HasAudioRole, "hasAudio"},
            {IsMosaicRole, "isMosaic"},
            {IsMagnifierRole, "isMagnifier"},
            {CurveSpeedPresetTypeRole, "curveSpeedPresetType"},
            {CurveMatchesFactoryDefaultRole, "curveMatchesFactoryDefault"},
            {CutoutGeneratingRole, "cutoutGenerating"},
            {HasVoiceEffectRole, "hasVoiceEffect"},
            {KeyframesRole, "keyframes"}};
}

namespace {

QString mediaTypeName(int type) {
    switch (type) {
    case kMediaTypeBlank:
        return QStringLiteral("Blank");
    case kMediaTypeMagnifier:
        return QStringLiteral("Magnifier");
    case kMediaTypeMosaic:
        return QStringLiteral("Mosaic");
    default:
        return QStringLiteral("Video");
    }
}

} // namespace

QVariant ClipListModel::data(const QModelIndex &index, int role) const {
    const VideoSlice *s = sliceAt(index);
    if (!s)
        return {};
    auto *self = const_cast<ClipListModel *>(this); // lanes are a lazily filled cache
    const MediaInfo &m = s->mediaInfo;
    switch (role) {
    case IdRole:
        return QString::fromStdString(s->uuid);
    case StartMsRole:
        return s->startTimeUs / 1000.0;
    case DurationMsRole:
        return s->displayDurationUs / 1000.0;
    case InMsRole:
        return qint64(s->beginUs / 1000);
    case OutMsRole:
        return qint64(s->endUs / 1000);
    case AssetPathRole:
        return QString::fromStdString(m.imagePath);
    case SpeedRole:
        return s->mSpeed;
    case VolumeRole:
        return s->volume;
    case SelectedRole:
        return session_->selectedClipId().toStdString() == s->uuid;
    case AudioMutedRole:
        return s->audioMuted;
    case MediaBeginUsRole:
        return qint64(clipMediaBeginUs(s->beginUs, s->endUs, m.durationUs));
    case MediaEndUsRole:
        return qint64(clipMediaEndUs(s->beginUs, s->endUs, m.durationUs));
    case MediaDurationUsRole:
        return qint64(m.durationUs);
    case MediaFpsRole:
        return m.fps;
    case TrimRole:
        return session_->trimClipId().toStdString() == s->uuid;
    case IsReverseRole:
        return s->isReverse;
    case LaneIndexRole:
        return s->laneIndex;
    case SubLaneIndexRole:
        return s->lanePinned ? s->laneIndex : self->subLaneOf(s->uuid);
    case ConcurrentCountRole:
        return self->depthOf(s->uuid);
    case FadeInUsRole:
        return qint64(s->fadeInIntervalUs);
    case FadeOutUsRole:
        return qint64(s->fadeOutIntervalUs);
    case MediaTypeRole:
        return mediaTypeName(m.type);
    case IsBlankRole:
        return m.type == kMediaTypeBlank;
    case FxLocalStartMsRole:
        return s->fxParametersArray.empty() ? 0.0 : s->fxParametersArray.front().localStart * 1000.0;
    case FxLengthMsRole:
        return s->fxParametersArray.empty() ? 0.0 : s->fxParametersArray.front().length * 1000.0;
    case HasAudioRole:
        return m.hasAudio;
    case IsMosaicRole:
        return m.type == kMediaTypeMosaic;
    case IsMagnifierRole:
        return m.type == kMediaTypeMagnifier;
    case CurveSpeedPresetTypeRole:
        return s->curveSpeedPresetType;
    case CurveMatchesFactoryDefaultRole:
        return s->curveSpeedPresetType != 0 && speedPointsMatchPreset(s->curveSpeedPresetType, s->speedPoints);
    case CutoutGeneratingRole:
        // No background-removal job runs in this build.
        return false;
    case HasVoiceEffectRole:
        return s->voiceEffect != 0;
    case KeyframesRole:
        return keyframeRows(s->keyframeContext, int64_t(s->displayDurationUs));
    default:
        return {};
    }
}

QList<int> ClipListModel::rolesForHint(int roleHint) const {
    if (roleHint >= 0)
        return {roleHint};
    if (roleHint == -2)
        return {StartMsRole,     DurationMsRole,       InMsRole,  OutMsRole,     MediaBeginUsRole,   MediaEndUsRole,
                MediaDurationUsRole, TrimRole,         LaneIndexRole, SubLaneIndexRole, ConcurrentCountRole};
    QList<int> all = roleNames().keys();
    all.removeAll(CutoutGeneratingRole);
    std::sort(all.begin(), all.end());
    return all;
}

qint64 ClipListModel::sourceUsAtDisplayFraction(const QString &uuid, double fraction) const try {
    if (!session_ || !session_->hasProject() || !std::isfinite(fraction))
        return 0;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s)
        return 0;
    const int64_t b = s->beginUs, e = s->endUs, d = s->mediaInfo.durationUs;
    const int64_t w = e > b ? e - b : std::max<int64_t>(0, d - b);
    if (s->isReverse || s->speedPoints.empty())
        return b + static_cast<int64_t>(static_cast<double>(w) * fraction);
    const SpeedCurveTimeMap map = buildSpeedCurveTimeMap(s->speedPoints, w);
    return b + map.sourceUsAt(static_cast<int64_t>(static_cast<double>(s->displayDurationUs) * fraction));
} catch (...) {
    reportEntryFailure("ClipListModel::sourceUsAtDisplayFraction");
    return {};
}

void ClipListModel::onCutoutGeneratingChanged(const QString &uuid) try {
    if (!session_ || uuid.isEmpty() || !session_->sliceOnMainTrack(uuid))
        return;
    const int row = rowForUuid(uuid);
    if (row >= 0)
        refreshRow(row, {CutoutGeneratingRole});
} catch (...) {
    reportEntryFailure("ClipListModel::onCutoutGeneratingChanged");
}

} // namespace jx
