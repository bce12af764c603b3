#include "SubtitleListModel.h"

#include "session/EntryGuard.h"

#include "KeyframeRows.h"

#include <QDateTime>
#include <QStringList>

#include "project/DateTexts.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/TimelineDragController.h"
#include "utils/I18nManager.h"

namespace jx {
namespace {

bool isDatePreset(int titleType) { return titleType >= 1 && titleType <= 4; }
bool isLocationPreset(int titleType) { return titleType == 5 || titleType == 6; }

} // namespace

QString subtitleDisplayText(const SubtitleItem &item) {
    if (!item.titleTemplateMd5.empty()) {
        QStringList parts;
        for (const std::string &t : item.titleTemplateTexts)
            if (!t.empty())
                parts.push_back(QString::fromStdString(t));
        QString joined = parts.join(QStringLiteral(" / "));
        joined.remove(QLatin1Char('\r'));
        joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!joined.isEmpty())
            return joined;
    }
    if (isDatePreset(item.titleType) && item.dateIntervalMs > 0) {
        const std::string label = formatDateTextLine(
            item.titleType, QDateTime::fromMSecsSinceEpoch(item.dateIntervalMs), dateTextLocale());
        if (!label.empty())
            return QString::fromStdString(label);
    }
    if (isLocationPreset(item.titleType) && item.content.empty()) {
        const QString key = QStringLiteral("textpanel.default.locationPlaceholder");
        return I18nManager::instance()->tr(key, key);
    }
    return QString::fromStdString(item.content);
}

QString subtitleCaptionGroupKey(const SubtitleItem &item) {
    if (item.autoCaptionGenerated)
        return QStringLiteral("ac:") + QString::fromStdString(item.sourceUUID);
    if (item.srtImported)
        return QStringLiteral("srt:") + QString::fromStdString(item.srtImportId);
    return {};
}

bool subtitleIsEditable(const SubtitleItem &item) {
    return item.titleTemplateMd5.empty() && !isDatePreset(item.titleType);
}

SubtitleListModel::SubtitleListModel(EditorSession *session, const QString &trackUuid, QObject *parent)
    : TimelineRowModel(session, trackUuid, parent) {
    if (session) {
        lastSelected_ = session->selectedClipId();
        connect(session, &EditorSession::subtitleInserted, this, &SubtitleListModel::onSubtitleInserted);
        connect(session, &EditorSession::subtitleRemoved, this, &SubtitleListModel::onSubtitleRemoved);
        connect(session, &EditorSession::subtitleChanged, this, &SubtitleListModel::onSubtitleChanged);
        connect(session, &EditorSession::subtitleTrackBatchChanged, this,
                &SubtitleListModel::onSubtitleTrackBatchChanged);
        connect(session, &EditorSession::selectedClipIdChanged, this, &SubtitleListModel::onSelectionChanged);
        connect(session, &EditorSession::projectChanged, this, &SubtitleListModel::resetRows);
        connect(session, &EditorSession::subtitleTracksChanged, this, &SubtitleListModel::resetRows);
        // Content and style writes of a text (typing in the text panel, their
        // undo and redo) announce only that some text changed: every row reads
        // its text and look again, so a chip shows what was typed at once.
        connect(session, &EditorSession::subtitlesChanged, this, &SubtitleListModel::onSubtitlesRestyled);
    }
    resetRows();
}

QHash<int, QByteArray> SubtitleListModel::roleNames() const {
    return {{IdRole, "id"},
            {StartMsRole, "startMs"},
            {DurationMsRole, "durationMs"},
            {EndMsRole, "endMs"},
            {ContentRole, "content"},
            {FontFamilyRole, "fontFamily"},
            {FontPointSizeRole, "fontPointSize"},
            {BoldRole, "bold"},
            {ItalicRole, "italic"},
            {FillColorRole, "fillColor"},
            {AlignmentRole, "alignment"},
            {SelectedRole, "selected"},
            {LaneIndexRole, "laneIndex"},
            {SubLaneIndexRole, "subLaneIndex"},
            {ConcurrentCountRole, "concurrentCount"},
            {AutoCaptionGeneratedRole, "autoCaptionGenerated"},
            {CaptionGroupKeyRole, "captionGroupKey"},
            {IsEditableRole, "isEditable"},
            {EditableContentRole, "editableContent"},
            {PlaceholderRole, "placeholder"},
            {KeyframesRole, "keyframes"}};
}

std::string SubtitleListModel::resolvedTrackUuid() const {
    if (!session_ || !session_->hasProject())
        return {};
    return resolveTrackIn(session_->project().page().subtitleTracks);
}

bool SubtitleListModel::accepts(const QString &signalTrack) const {
    if (!session_ || !session_->hasProject())
        return matchesTrack(signalTrack, {}, true);
    return acceptsIn(session_->project().page().subtitleTracks, signalTrack, true);
}

std::vector<std::string> SubtitleListModel::currentRowUuids() const {
    std::vector<std::string> out;
    const std::string track = resolvedTrackUuid();
    if (track.empty())
        return out;
    for (const SubtitleItem *s : session_->subtitleItemsOfTrack(track))
        out.push_back(s->uuid);
    return out;
}

bool SubtitleListModel::lanesVolatile() const {
    return session_ && session_->drag() && !session_->drag()->trimLaneSnapshot().empty();
}

std::vector<LaneItem> SubtitleListModel::laneItems() const {
    std::vector<LaneItem> items;
    const std::string track = resolvedTrackUuid();
    if (track.empty())
        return items;
    static const std::unordered_map<std::string, int> none;
    const auto &frozen = session_->drag() ? session_->drag()->trimLaneSnapshot() : none;
    int row = 0;
    for (const SubtitleItem *s : session_->subtitleItemsOfTrack(track)) {
        LaneItem item{s->startTimeUs, s->endTimeUs, s->lanePinned, s->laneIndex, s->uuid, row++};
        if (const auto it = frozen.find(s->uuid); it != frozen.end()) {
            item.lanePinned = true;
            item.laneIndex = it->second;
        }
        items.push_back(item);
    }
    return items;
}

const SubtitleItem *SubtitleListModel::itemAtRow(int row) const {
    if (!session_ || !session_->hasProject() || row < 0 || row >= rowCount())
        return nullptr;
    return session_->findSubtitleItem(rowUuid(row));
}

QVariant SubtitleListModel::data(const QModelIndex &index, int role) const {
    if (!validRow(index))
        return {};
    const SubtitleItem *s = itemAtRow(index.row());
    if (!s)
        return {};
    auto *self = const_cast<SubtitleListModel *>(this); // lanes are a lazily filled cache
    switch (role) {
    case KeyframesRole:
        return keyframeRows(s->keyframeContext, s->endTimeUs - s->startTimeUs);
    case IdRole:
        return QString::fromStdString(s->uuid);
    case StartMsRole:
        return s->startTimeUs / 1000.0;
    case DurationMsRole:
        return qint64((s->endTimeUs - s->startTimeUs) / 1000);
    case EndMsRole:
        return qint64(s->endTimeUs / 1000);
    case ContentRole:
        return subtitleDisplayText(*s);
    case FontFamilyRole:
        return QString::fromStdString(s->fontFamily);
    case FontPointSizeRole:
        return s->fontPointSize;
    case BoldRole:
        return s->bold;
    case ItalicRole:
        return s->italic;
    case FillColorRole:
        return quint32(s->fillColor);
    case AlignmentRole:
        return s->alignment;
    case SelectedRole:
        return session_->selectedClipId().toStdString() == s->uuid;
    case LaneIndexRole:
        return s->laneIndex;
    case SubLaneIndexRole:
        return self->subLaneOf(s->uuid);
    case ConcurrentCountRole:
        return self->depthOf(s->uuid);
    case AutoCaptionGeneratedRole:
        return s->autoCaptionGenerated || s->srtImported;
    case CaptionGroupKeyRole:
        return subtitleCaptionGroupKey(*s);
    case IsEditableRole:
        return subtitleIsEditable(*s);
    case EditableContentRole:
        return subtitleIsEditable(*s) ? QString::fromStdString(s->content) : subtitleDisplayText(*s);
    case PlaceholderRole:
        return QString::fromStdString(s->placeholder);
    default:
        return {};
    }
}

int SubtitleListModel::rowForTimeMs(qlonglong ms) const try {
    const int64_t us = ms * 1000;
    for (int row = 0; row < rowCount(); ++row)
        if (const SubtitleItem *s = itemAtRow(row); s && s->startTimeUs <= us && us < s->endTimeUs)
            return row;
    return -1;
} catch (...) {
    reportEntryFailure("SubtitleListModel::rowForTimeMs");
    return {};
}

void SubtitleListModel::onSubtitleInserted(const QString &, int, const QString &trackUuid) try {
    if (accepts(trackUuid))
        syncRows(true);
} catch (...) {
    reportEntryFailure("SubtitleListModel::onSubtitleInserted");
}

void SubtitleListModel::onSubtitleRemoved(const QString &, int, const QString &trackUuid) try {
    if (accepts(trackUuid))
        syncRows(true);
} catch (...) {
    reportEntryFailure("SubtitleListModel::onSubtitleRemoved");
}

void SubtitleListModel::onSubtitleChanged(const QString &, int row, const QString &trackUuid) try {
    if (!accepts(trackUuid))
        return;
    syncRows(true);
    refreshRow(row, {});
} catch (...) {
    reportEntryFailure("SubtitleListModel::onSubtitleChanged");
}

void SubtitleListModel::onSubtitlesRestyled() try {
    const int n = rowCount();
    if (n > 0)
        Q_EMIT dataChanged(index(0, 0), index(n - 1, 0),
                           {ContentRole, EditableContentRole, FontFamilyRole, FontPointSizeRole, BoldRole, ItalicRole,
                            FillColorRole, AlignmentRole, PlaceholderRole});
} catch (...) {
    reportEntryFailure("SubtitleListModel::onSubtitlesRestyled");
}

void SubtitleListModel::onSubtitleTrackBatchChanged(const QString &trackUuid) try {
    if (accepts(trackUuid))
        resetRows();
} catch (...) {
    reportEntryFailure("SubtitleListModel::onSubtitleTrackBatchChanged");
}

void SubtitleListModel::onSelectionChanged() try {
    if (!session_ || !session_->hasProject() || rowCount() == 0) {
        lastSelected_.clear();
        return;
    }
    const QString now = session_->selectedClipId();
    if (now == lastSelected_)
        return;
    const int oldRow = rowForUuid(lastSelected_);
    const int newRow = rowForUuid(now);
    lastSelected_ = now;
    if (oldRow >= 0)
        refreshRow(oldRow, {SelectedRole});
    if (newRow >= 0)
        refreshRow(newRow, {SelectedRole});
} catch (...) {
    reportEntryFailure("SubtitleListModel::onSelectionChanged");
}

} // namespace jx
