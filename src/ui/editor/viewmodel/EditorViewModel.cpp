#include "EditorViewModel.h"

#include "session/EntryGuard.h"

#include <array>

#include <QFileInfo>

#include "analytics/Analytics.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "utils/BuiltinFileFilters.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr std::array kAudioSuffixes = {".mp3", ".wav", ".aac",  ".flac", ".ogg", ".m4a", ".caf",
                                       ".aiff", ".aif", ".wma", ".ac3",  ".opus", ".spx"};

template <typename List> bool endsWithAny(const QString &path, const List &suffixes) {
    const QString lower = path.toLower();
    for (const char *s : suffixes)
        if (lower.endsWith(QLatin1String(s)))
            return true;
    return false;
}

void reportImport(const char *kind, const char *trackKind, const QString &path) {
    analytics::logEvent("import_media", {{"media_type", kind},
                                         {"track_kind", trackKind},
                                         {"file_ext", fileExtensionForReport(path).toStdString()}});
}

void reportImportDrag(const char *kind, const QString &path) {
    analytics::logEvent("import_media_drag", {{"media_type", kind},
                                              {"file_ext", fileExtensionForReport(path).toStdString()},
                                              {"range_mode", "full"}});
}

qlonglong msToUsOrNone(qlonglong ms) { return ms < 0 ? -1 : ms * 1000; }

} // namespace

bool isMusicSourcePath(const QString &path) {
    return endsWithAny(path, kAudioSuffixes) ||
           (isVideoFilePath(path) && !path.toLower().endsWith(QLatin1String(".gif")));
}
bool isSubtitleFilePath(const QString &path) { return path.toLower().endsWith(QLatin1String(".srt")); }

QString fileExtensionForReport(const QString &path) {
    // The suffix of the file name alone: a dot in a folder name ("/a.b/file")
    // is not an extension.
    return QFileInfo(path).suffix().toLower();
}

EditorViewModel::EditorViewModel(EditorSession *session, TimelineViewModel *timeline, QObject *parent)
    : QObject(parent), session_(session), timeline_(timeline) {
    if (session)
        connect(session, &EditorSession::srtImportJobFinished, this, &EditorViewModel::onSrtImportJobFinished);
}

bool EditorViewModel::haveImporter(const char *op) const {
    if (import_)
        return true;
    SPDLOG_WARN("EditorViewModel::{}: import controller unavailable", op);
    return false;
}

bool EditorViewModel::haveClipEdit(const char *op) const {
    if (clipEdit_)
        return true;
    SPDLOG_WARN("EditorViewModel::{}: clip edit controller unavailable", op);
    return false;
}

void EditorViewModel::expandTrackForInsertedClip(const QString &uuid) {
    if (timeline_ && !uuid.isEmpty())
        timeline_->expandTrackForInsertedClip(uuid);
}

void EditorViewModel::requestRevealTime(qlonglong ms) {
    if (timeline_)
        timeline_->requestRevealTime(static_cast<double>(ms));
}

// --- Single video and photo imports -------------------------------------------

void EditorViewModel::importVideoFile(const QString &path, qlonglong insertionMs) try {
    importVideoFileToTrack(path, QString(), insertionMs, false);
} catch (...) {
    reportEntryFailure("EditorViewModel::importVideoFile");
}

void EditorViewModel::importVideoFileToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                             bool fromDrag) try {
    importSingle(Kind::Video, path, trackUuid, insertionMs, fromDrag);
} catch (...) {
    reportEntryFailure("EditorViewModel::importVideoFileToTrack");
}

void EditorViewModel::importPhotoFile(const QString &path) try { importPhotoFileToTrack(path, QString(), -1, false); } catch (...) {
    reportEntryFailure("EditorViewModel::importPhotoFile");
}

void EditorViewModel::importPhotoFileToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                             bool fromDrag) try {
    importSingle(Kind::Photo, path, trackUuid, insertionMs, fromDrag);
} catch (...) {
    reportEntryFailure("EditorViewModel::importPhotoFileToTrack");
}

void EditorViewModel::importSingle(Kind kind, const QString &path, const QString &trackUuid,
                                   qlonglong insertionMs, bool fromDrag) {
    if (!session_)
        return;
    const bool video = kind == Kind::Video;
    if (!(video ? isVideoFilePath(path) : isImageFilePath(path))) {
        if (video)
            SPDLOG_WARN("EditorViewModel: video type mismatch for {}", path);
        else
            SPDLOG_WARN("EditorViewModel: photo type mismatch for {}", path);
        Q_EMIT importTypeMismatch(kTypeMismatchTitle, video ? kVideoTrackMismatchMessage : kImageTrackMismatchMessage);
        return;
    }
    if (!haveImporter(video ? "importVideoFileToTrack" : "importPhotoFileToTrack"))
        return;
    const qlonglong time = insertionMs < 0 ? -1 : insertionMs;
    const QString uuid = video ? import_->addVideoSliceToTrack(path, trackUuid, time, -1)
                               : import_->addPhotoSliceToTrack(path, trackUuid, time, -1, false, false, false);
    const char *kindName = video ? "video" : "photo";
    if (!uuid.isEmpty()) {
        if (fromDrag)
            reportImportDrag(kindName, path);
        else
            reportImport(kindName, trackUuid.isEmpty() ? "main" : "pip", path);
    }
    SPDLOG_INFO("EditorViewModel: imported {} {} insertionMs={} track='{}'", kindName, path, time, trackUuid);
    expandTrackForInsertedClip(uuid);
}

void EditorViewModel::importVideoOrPhotoFileToTrack(const QString &path, const QString &trackUuid,
                                                    qlonglong insertionMs, bool fromDrag) try {
    if (!session_)
        return;
    if (isVideoFilePath(path)) {
        importVideoFileToTrack(path, trackUuid, insertionMs, fromDrag);
    } else if (isImageFilePath(path)) {
        importPhotoFileToTrack(path, trackUuid, insertionMs, fromDrag);
    } else {
        SPDLOG_WARN("EditorViewModel: video-track media type mismatch for {}", path);
        Q_EMIT importTypeMismatch(kTypeMismatchTitle, kVideoOrImageTrackMismatchMessage);
    }
} catch (...) {
    reportEntryFailure("EditorViewModel::importVideoOrPhotoFileToTrack");
}

void EditorViewModel::importVideoOrPhotoFileToTrackOnNewLane(const QString &path, const QString &trackUuid,
                                                             qlonglong insertionMs, bool aboveTop) try {
    if (!session_)
        return;
    if (trackUuid.isEmpty()) {
        SPDLOG_WARN("importVideoOrPhotoFileToTrackOnNewLane: empty trackUuid (placeholder rows route via the "
                    "inside-drop path)");
        return;
    }
    const bool video = isVideoFilePath(path);
    if (!video && !isImageFilePath(path)) {
        SPDLOG_WARN("EditorViewModel: new-lane drop media type mismatch for {}", path);
        Q_EMIT importTypeMismatch(kTypeMismatchTitle, kVideoOrImageTrackMismatchMessage);
        return;
    }
    if (!haveImporter("importVideoOrPhotoFileToTrackOnNewLane") ||
        !haveClipEdit("importVideoOrPhotoFileToTrackOnNewLane"))
        return;
    const int lane = session_->reservePipNewLane(trackUuid, aboveTop);
    if (lane < 0) {
        SPDLOG_WARN("importVideoOrPhotoFileToTrackOnNewLane: reservePipNewLane failed track={} aboveTop={}",
                    trackUuid, aboveTop);
        return;
    }
    const QString uuid = video
                             ? import_->addVideoSliceToTrack(path, trackUuid, insertionMs, lane)
                             : import_->addPhotoSliceToTrack(path, trackUuid, insertionMs, lane, false, false, false);
    if (uuid.isEmpty()) {
        SPDLOG_WARN("importVideoOrPhotoFileToTrackOnNewLane: importer returned empty uuid track={} path='{}'",
                    trackUuid, path);
        return;
    }
    clipEdit_->pinVideoSliceLane(uuid, lane);
    reportImportDrag(video ? "video" : "photo", path);
    SPDLOG_INFO("EditorViewModel: imported new-lane media path='{}' track='{}' lane={} aboveTop={}", path,
                trackUuid, lane, aboveTop);
} catch (...) {
    reportEntryFailure("EditorViewModel::importVideoOrPhotoFileToTrackOnNewLane");
}

// --- Batches --------------------------------------------------------------------

void EditorViewModel::importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs) try {
    if (!session_ || !haveImporter("importBatchToMainTrack"))
        return;
    import_->importBatchToMainTrack(paths, insertionMs);
    for (const QString &p : paths)
        reportImportDrag(isVideoFilePath(p) ? "video" : "photo", p);
} catch (...) {
    reportEntryFailure("EditorViewModel::importBatchToMainTrack");
}

void EditorViewModel::importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                 qlonglong insertionMs) try {
    if (!session_ || !haveImporter("importPipImageFilesToTrack"))
        return;
    import_->importPipImageFilesToTrack(paths, trackUuid, insertionMs);
    for (const QString &p : paths)
        reportImportDrag("photo", p);
} catch (...) {
    reportEntryFailure("EditorViewModel::importPipImageFilesToTrack");
}

void EditorViewModel::importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                   qlonglong insertionMs, bool aboveTop) try {
    if (!session_ || !haveImporter("importPipImageFilesOnNewLane"))
        return;
    import_->importPipImageFilesOnNewLane(paths, trackUuid, insertionMs, aboveTop);
    for (const QString &p : paths)
        reportImportDrag("photo", p);
} catch (...) {
    reportEntryFailure("EditorViewModel::importPipImageFilesOnNewLane");
}

void EditorViewModel::importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                 qlonglong insertionMs) try {
    if (!session_ || !haveImporter("importPipVideoFilesToTrack"))
        return;
    import_->importPipVideoFilesToTrack(paths, trackUuid, insertionMs);
    for (const QString &p : paths)
        reportImportDrag("video", p);
} catch (...) {
    reportEntryFailure("EditorViewModel::importPipVideoFilesToTrack");
}

void EditorViewModel::importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                   qlonglong insertionMs, bool aboveTop) try {
    if (!session_ || !haveImporter("importPipVideoFilesOnNewLane"))
        return;
    import_->importPipVideoFilesOnNewLane(paths, trackUuid, insertionMs, aboveTop);
    for (const QString &p : paths)
        reportImportDrag("video", p);
} catch (...) {
    reportEntryFailure("EditorViewModel::importPipVideoFilesOnNewLane");
}

// --- Music ------------------------------------------------------------------------

void EditorViewModel::importMusicFile(const QString &path) try { importSingleMusic(0, path, -1, QString()); } catch (...) {
    reportEntryFailure("EditorViewModel::importMusicFile");
}
void EditorViewModel::importMusicFileAtPlayhead(const QString &path) try { importSingleMusic(1, path, -1, QString()); } catch (...) {
    reportEntryFailure("EditorViewModel::importMusicFileAtPlayhead");
}
void EditorViewModel::importMusicFileAtTime(const QString &path, qlonglong insertionMs, const QString &displayName) try {
    importSingleMusic(2, path, insertionMs, displayName);
} catch (...) {
    reportEntryFailure("EditorViewModel::importMusicFileAtTime");
}

// form 0: appended; 1: at the playhead; 2: at a time (a drag).
void EditorViewModel::importSingleMusic(int form, const QString &path, qlonglong insertionMs,
                                        const QString &displayName) {
    if (!session_)
        return;
    if (!isMusicSourcePath(path)) {
        SPDLOG_WARN("EditorViewModel: music type mismatch for {}", path);
        Q_EMIT importTypeMismatch(kTypeMismatchTitle, kAudioTrackMismatchMessage);
        return;
    }
    if (!haveImporter("importMusicFile"))
        return;
    QString uuid;
    if (form == 0)
        uuid = import_->addMusicItem(path, QString());
    else if (form == 1)
        uuid = import_->addMusicItemAtPlayhead(path, QString());
    else
        uuid = import_->addMusicItemAtUs(path, msToUsOrNone(insertionMs), displayName, false);
    if (!uuid.isEmpty()) {
        if (form == 2)
            reportImportDrag("music", path);
        else
            reportImport("music", "music", path);
    }
    if (form == 0)
        SPDLOG_INFO("EditorViewModel: imported music {}", path);
    else if (form == 1)
        SPDLOG_INFO("EditorViewModel: imported music at playhead {}", path);
    else
        SPDLOG_INFO("EditorViewModel: imported music {} insertionMs={}", path, insertionMs);
    expandTrackForInsertedClip(uuid);
}

void EditorViewModel::importMusicFilesAtTime(const QStringList &paths, qlonglong insertionMs) try {
    if (!session_ || !haveImporter("importMusicFilesAtTime"))
        return;
    const auto &tracks = session_->project().page().audioTracks;
    const size_t before = tracks.empty() ? 0 : tracks.front().items.size();
    import_->importMusicFilesAtTime(paths, msToUsOrNone(insertionMs));
    for (const QString &p : paths)
        reportImportDrag("music", p);
    const auto &after = session_->project().page().audioTracks;
    if (timeline_ && !after.empty() && after.front().items.size() > before)
        expandTrackForInsertedClip(QString::fromStdString(after.front().items[before].uuid));
} catch (...) {
    reportEntryFailure("EditorViewModel::importMusicFilesAtTime");
}

// --- Text -------------------------------------------------------------------------

void EditorViewModel::addDefaultText() try { addDefaultTextToTrack(QString()); } catch (...) {
    reportEntryFailure("EditorViewModel::addDefaultText");
}

void EditorViewModel::addDefaultTextToTrack(const QString &trackUuid) try {
    if (!session_)
        return;
    const QString uuid = session_->addDefaultTextItemToTrack(trackUuid);
    if (uuid.isEmpty()) {
        SPDLOG_WARN("EditorViewModel: addDefaultText -> session declined (track='{}')", trackUuid);
        return;
    }
    expandTrackForInsertedClip(uuid);
    SPDLOG_INFO("EditorViewModel: added default text uuid={} track='{}'", uuid, trackUuid);
} catch (...) {
    reportEntryFailure("EditorViewModel::addDefaultTextToTrack");
}

void EditorViewModel::importSubtitleFile(const QString &path) try { importSubtitleFileToTrack(path, QString(), -1, false); } catch (...) {
    reportEntryFailure("EditorViewModel::importSubtitleFile");
}

void EditorViewModel::importSubtitleFileToTrack(const QString &path, const QString &trackUuid, int anchorMs,
                                                bool fromDrag) try {
    if (!session_)
        return;
    if (!isSubtitleFilePath(path)) {
        SPDLOG_WARN("EditorViewModel: subtitle type mismatch for {}", path);
        Q_EMIT importTypeMismatch(kTypeMismatchTitle, kSubtitleTrackMismatchMessage);
        return;
    }
    const QString key = session_->importSrtFileToTrackAsync(path, trackUuid, anchorMs);
    if (key.isEmpty()) {
        SPDLOG_WARN("EditorViewModel: SRT import request rejected for '{}' track='{}'", path, trackUuid);
        return;
    }
    pendingSrt_.insert(key, PendingSrtImport{fromDrag, path, trackUuid});
} catch (...) {
    reportEntryFailure("EditorViewModel::importSubtitleFileToTrack");
}

void EditorViewModel::onSrtImportJobFinished(const QString &jobKey, bool ok) {
    const auto it = pendingSrt_.find(jobKey);
    if (it == pendingSrt_.end())
        return;
    const PendingSrtImport record = it.value();
    pendingSrt_.erase(it);
    SPDLOG_INFO("EditorViewModel: SRT import {} for '{}' (jobKey='{}')", ok ? "succeeded" : "failed", record.path,
                jobKey);
    if (!ok || !session_)
        return;
    if (record.fromDrag)
        reportImportDrag("subtitle", record.path);
    else
        reportImport("subtitle", "text", record.path);
    analytics::logEvent("caption_add", {{"source", "srt"}});
    if (!timeline_)
        return;
    QString track = record.trackUuid;
    if (track.isEmpty()) {
        const auto &tracks = session_->project().page().subtitleTracks;
        if (!tracks.empty())
            track = QString::fromStdString(tracks.front().uuid);
    }
    if (!track.isEmpty())
        timeline_->setExpandedTrack(track);
}

void EditorViewModel::insertTitleTemplateToTrackAtTime(const QString &templateKey, const QString &trackUuid,
                                                       int insertionMs) try {
    if (!session_)
        return;
    if (templateKey.isEmpty() || templateKey.startsWith(QLatin1String("default:"))) {
        SPDLOG_WARN("EditorViewModel: title-template drop ignored key '{}'", templateKey);
        return;
    }
    const int64_t startUs = static_cast<int64_t>(std::max(insertionMs, 0)) * 1000;
    const QString uuid = session_->addTitleTemplateItemToTrack(trackUuid, templateKey, QString(), 0.5, 0.5, startUs);
    if (uuid.isEmpty()) {
        SPDLOG_WARN("EditorViewModel: title-template drop -> session declined (md5='{}' track='{}')", templateKey,
                    trackUuid);
        return;
    }
    SPDLOG_INFO("EditorViewModel: dropped title template md5={} track='{}' at {}ms", templateKey, trackUuid,
                insertionMs);
    expandTrackForInsertedClip(uuid);
} catch (...) {
    reportEntryFailure("EditorViewModel::insertTitleTemplateToTrackAtTime");
}

// --- Canvas drops -----------------------------------------------------------------

bool EditorViewModel::dispatchCanvasDrop(const QString &clipUuid, const QString &assetPath, int destination) try {
    if (!session_)
        return false;
    switch (destination) {
    case 1: return insertBeforeClip(clipUuid, assetPath);
    case 2: return insertAfterClip(clipUuid, assetPath);
    case 3: return insertAtCursorSplit(clipUuid, assetPath);
    case 4: return dropOverAsPip(clipUuid, assetPath);
    case 5: return replaceClip(clipUuid, assetPath, 0);
    case 6: return replaceFromCursorSplit(clipUuid, assetPath);
    default: return false;
    }
} catch (...) {
    reportEntryFailure("EditorViewModel::dispatchCanvasDrop");
    return {};
}

bool EditorViewModel::dispatchCanvasDropBatch(const QString &clipUuid, const QStringList &assetPaths,
                                              int destination) try {
    if (!session_ || assetPaths.isEmpty())
        return false;
    if (assetPaths.size() == 1)
        return dispatchCanvasDrop(clipUuid, assetPaths.front(), destination);
    if (destination < 1 || destination > 6 || !haveClipEdit("dispatchCanvasDropBatch"))
        return false;
    // The batch is opened only for a destination that will import something,
    // so a refused drop leaves no progress dialog waiting for files.
    if (import_)
        import_->beginBatch(static_cast<int>(assetPaths.size()));
    // Every file counted in the batch must be reported once, or the modal
    // progress card never closes: the importer reports the files it got;
    // refused files and replacements (made in place, without an import)
    // are reported here under a key of their own.
    const auto report = [this](int index, const QString &path, bool ok) {
        if (import_)
            import_->markItemFinished(QStringLiteral("drop:%1:%2").arg(index).arg(path), ok);
    };
    if (destination >= 1 && destination <= 3) {
        const bool ok = destination == 3 ? clipEdit_->insertAtCursorSplit(clipUuid, assetPaths)
                                         : clipEdit_->insertBeforeAfterBatch(clipUuid, assetPaths, destination == 1);
        if (!ok)
            for (int i = 0; i < assetPaths.size(); ++i)
                report(i, assetPaths[i], false);
        return ok;
    }
    bool any = false;
    for (int i = 0; i < assetPaths.size(); ++i) {
        const bool ok = dispatchCanvasDrop(clipUuid, assetPaths[i], destination);
        if (!ok || destination != 4)
            report(i, assetPaths[i], ok);
        any = ok || any;
    }
    return any;
} catch (...) {
    reportEntryFailure("EditorViewModel::dispatchCanvasDropBatch");
    return {};
}

bool EditorViewModel::insertBeforeClip(const QString &clipUuid, const QString &assetPath) try {
    return session_ && haveClipEdit("insertBeforeClip") && clipEdit_->insertBeforeClip(clipUuid, assetPath);
} catch (...) {
    reportEntryFailure("EditorViewModel::insertBeforeClip");
    return {};
}

bool EditorViewModel::insertAfterClip(const QString &clipUuid, const QString &assetPath) try {
    return session_ && haveClipEdit("insertAfterClip") && clipEdit_->insertAfterClip(clipUuid, assetPath);
} catch (...) {
    reportEntryFailure("EditorViewModel::insertAfterClip");
    return {};
}

bool EditorViewModel::insertAtCursorSplit(const QString &clipUuid, const QString &assetPath) try {
    return session_ && haveClipEdit("insertAtCursorSplit") && clipEdit_->insertAtCursorSplit(clipUuid, assetPath);
} catch (...) {
    reportEntryFailure("EditorViewModel::insertAtCursorSplit");
    return {};
}

bool EditorViewModel::dropOverAsPip(const QString &clipUuid, const QString &assetPath) try {
    if (!session_ || !haveClipEdit("dropOverAsPip"))
        return false;
    const QString uuid = clipEdit_->dropOverAsPip(clipUuid, assetPath);
    if (uuid.isEmpty())
        return false;
    expandTrackForInsertedClip(uuid);
    return true;
} catch (...) {
    reportEntryFailure("EditorViewModel::dropOverAsPip");
    return {};
}

bool EditorViewModel::replaceClip(const QString &clipUuid, const QString &assetPath, qlonglong sourceInUs) try {
    if (!session_ || !haveClipEdit("replaceClip"))
        return false;
    const bool ok = clipEdit_->replaceClip(clipUuid, assetPath, sourceInUs, 0);
    if (ok && timeline_)
        timeline_->requestRevealClip(clipUuid);
    return ok;
} catch (...) {
    reportEntryFailure("EditorViewModel::replaceClip");
    return {};
}

bool EditorViewModel::replaceFromCursorSplit(const QString &clipUuid, const QString &assetPath) try {
    if (!session_ || !haveClipEdit("replaceFromCursorSplit"))
        return false;
    const qlonglong playheadMs = session_->playheadMs();
    const bool ok = clipEdit_->replaceFromCursorSplit(clipUuid, assetPath);
    if (ok)
        requestRevealTime(playheadMs);
    return ok;
} catch (...) {
    reportEntryFailure("EditorViewModel::replaceFromCursorSplit");
    return {};
}

QList<bool> EditorViewModel::dropDestinationAvailability(const QString &clipUuid, const QStringList &mediaPaths) try {
    if (!session_ || !clipEdit_)
        return QList<bool>(6, false);
    QList<bool> flags = clipEdit_->dropDestinationAvailability(clipUuid, mediaPaths);
    flags.resize(6, false);
    return flags;
} catch (...) {
    reportEntryFailure("EditorViewModel::dropDestinationAvailability");
    return {};
}

QString EditorViewModel::resolveDropTargetClipUuid() try {
    if (!session_ || !clipEdit_)
        return {};
    return clipEdit_->resolveDropTargetClipUuid();
} catch (...) {
    reportEntryFailure("EditorViewModel::resolveDropTargetClipUuid");
    return {};
}

// --- Filters and navigation -------------------------------------------------------

QString EditorViewModel::videoFileFilter() const try { return kVideoFileFilter; } catch (...) {
    reportEntryFailure("EditorViewModel::videoFileFilter");
    return {};
}
QString EditorViewModel::imageFileFilter() const try { return kImageFileFilter; } catch (...) {
    reportEntryFailure("EditorViewModel::imageFileFilter");
    return {};
}
QString EditorViewModel::videoAndImageFileFilter() const try { return kVideoAndImageFileFilter; } catch (...) {
    reportEntryFailure("EditorViewModel::videoAndImageFileFilter");
    return {};
}
QString EditorViewModel::musicFileFilter() const try { return kAudioFileFilter; } catch (...) {
    reportEntryFailure("EditorViewModel::musicFileFilter");
    return {};
}
QString EditorViewModel::subtitleFileFilter() const try { return kSubtitleFileFilter; } catch (...) {
    reportEntryFailure("EditorViewModel::subtitleFileFilter");
    return {};
}
QString EditorViewModel::allFilesFilter() const try { return kAllFilesFilter; } catch (...) {
    reportEntryFailure("EditorViewModel::allFilesFilter");
    return {};
}

void EditorViewModel::goBack() try {
    if (session_)
        session_->closeProject();
    Q_EMIT backRequested();
} catch (...) {
    reportEntryFailure("EditorViewModel::goBack");
}

} // namespace jx
