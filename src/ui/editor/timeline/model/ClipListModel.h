#pragma once
// The video-like slices (video, blank, magnifier, mosaic) of one video track
// as a QML list model. The composition root's instance follows the main
// track; the timeline view model keeps one per overlay track.

#include <cstdint>

#include "VideoSliceRowModel.h"

namespace jx {

// The source window a clip shows, clamped into its media: an in-point past
// the media's end (a file replaced by a shorter one) still yields a window.
int64_t clipMediaBeginUs(int64_t beginUs, int64_t endUs, int64_t mediaDurationUs);
int64_t clipMediaEndUs(int64_t beginUs, int64_t endUs, int64_t mediaDurationUs);

class ClipListModel : public VideoSliceRowModel {
    Q_OBJECT
    QML_ELEMENT

public:
    // Role numbers are part of the QML contract; 263, 268 and 269 are unused.
    enum Roles {
        IdRole = Qt::UserRole + 1,
        StartMsRole,
        DurationMsRole,
        InMsRole,
        OutMsRole,
        AssetPathRole,
        SpeedRole = 264,
        VolumeRole,
        SelectedRole,
        AudioMutedRole,
        MediaBeginUsRole = 270,
        MediaEndUsRole,
        MediaDurationUsRole,
        MediaFpsRole,
        TrimRole,
        IsReverseRole,
        LaneIndexRole,
        SubLaneIndexRole,
        ConcurrentCountRole,
        FadeInUsRole,
        FadeOutUsRole,
        MediaTypeRole,
        IsBlankRole,
        FxLocalStartMsRole,
        FxLengthMsRole,
        HasAudioRole,
        IsMosaicRole,
        IsMagnifierRole,
        CurveSpeedPresetTypeRole,
        CurveMatchesFactoryDefaultRole,
        CutoutGeneratingRole,
        HasVoiceEffectRole,
        KeyframesRole,
    };
    Q_ENUM(Roles)

    explicit ClipListModel(EditorSession *session = nullptr, const QString &trackUuid = {},
                           QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Source time, in microseconds, shown at `fraction` (0 left edge, 1 right
    // edge) of the clip's width; 0 for an unknown uuid.
    Q_INVOKABLE qint64 sourceUsAtDisplayFraction(const QString &uuid, double fraction) const;
    Q_INVOKABLE void onCutoutGeneratingChanged(const QString &uuid);

protected:
    QList<int> laneRoles() const override { return {SubLaneIndexRole, ConcurrentCountRole}; }
    QList<int> rolesForHint(int roleHint) const override;
    QList<int> selectedRoles() const override { return {SelectedRole}; }
    QList<int> trimRoles() const override { return {TrimRole}; }
};

} // namespace jx
