#pragma once
// The photos of one video track as a QML list model. Each photo carries a
// thumbnail version that a full change raises, so QML sees a new URL and
// reloads the image.

#include <unordered_map>

#include "VideoSliceRowModel.h"

namespace jx {

class PhotoListModel : public VideoSliceRowModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        StartMsRole,
        DurationMsRole,
        AssetPathRole = 262,
        ThumbPathRole,
        SelectedRole = 266,
        TrimRole = 274,
        LaneIndexRole = 276,
        SubLaneIndexRole,
        ConcurrentCountRole,
        FxLocalStartMsRole = 283,
        FxLengthMsRole,
        ThumbVersionRole,
        KeyframesRole,
    };
    Q_ENUM(Roles)

    explicit PhotoListModel(EditorSession *session = nullptr, const QString &trackUuid = {},
                            QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> laneRoles() const override { return {SubLaneIndexRole, ConcurrentCountRole}; }
    QList<int> rolesForHint(int roleHint) const override;
    QList<int> selectedRoles() const override { return {SelectedRole}; }
    QList<int> trimRoles() const override { return {TrimRole}; }
    void beforeChangeAnnounced(int row, int roleHint, const QString &trackUuid) override;

private:
    std::unordered_map<std::string, int> thumbVersions_;
};

} // namespace jx
