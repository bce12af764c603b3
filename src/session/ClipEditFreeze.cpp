// Freeze frames of the clip edit controller: the frame under the playhead
// becomes a still photo on the main track.

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include <QCryptographicHash>
#include <QImage>

#include "core/MediaSourceReader.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/detail/DropDestinations.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/MainTrackInsert.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kFreezePhotoUs = 1'500'000;
// A frame past the source start when the computed time is not after it.
constexpr int64_t kFreezeFallbackStepUs = 16'667;

// True when a slice of any track of the page shows the file.
bool fileInUse(const PageState &page, const std::string &path) {
    for (const VideoTrack &t : page.videoTracks)
        for (const VideoSlice &s : t.items)
            if (s.mediaInfo.imagePath == path || s.backgroundModel.imagePath == path)
                return true;
    return false;
}

// The picture of the slice's media at a source time, with the slice's crop;
// null when it cannot be decoded.
QImage decodeSliceFrame(const VideoSlice &slice, int64_t sourceUs) {
    MediaSourceReader reader;
    reader.setForceSoftwareDecode(true);
    if (reader.open(slice.mediaInfo.imagePath) != 0)
        return {};
    VideoFrameYuv420 frame;
    int rc = reader.readVideoFrameAtNativeSize(sourceUs, &frame);
    if (rc == -11)
        rc = reader.readVideoFrameAtNativeSize(sourceUs, &frame);
    if (rc != 0 || !frame.usable())
        return {};
    QImage image = yuvFrameToBgraImage(frame, frame.width, frame.height);
    if (image.isNull())
        return {};
    const CropRectF &c = slice.mCropRectF;
    if (c.left > 0 || c.top > 0 || c.right < 1 || c.bottom < 1) {
        const int x = static_cast<int>(std::lround(std::clamp(c.left, 0.0, 1.0) * image.width()));
        const int y = static_cast<int>(std::lround(std::clamp(c.top, 0.0, 1.0) * image.height()));
        const int r = static_cast<int>(std::lround(std::clamp(c.right, 0.0, 1.0) * image.width()));
        const int b = static_cast<int>(std::lround(std::clamp(c.bottom, 0.0, 1.0) * image.height()));
        if (r - x >= 2 && b - y >= 2)
            image = image.copy(x, y, (r - x) & ~1, (b - y) & ~1);
    }
    return image;
}

} // namespace

VideoSlice buildFreezePhotoSlice(const VideoSlice &target, const QImage &image, const std::string &pngPath) {
    VideoSlice photo = target;
    photo.uuid = detail::freshItemUuid();
    photo.mediaInfo.type = kMediaTypePhoto;
    photo.mediaInfo.imagePath = pngPath;
    photo.mediaInfo.originalFileName = std::filesystem::u8path(pngPath).filename().string();
    photo.mediaInfo.mediaIdentifier.clear();
    photo.mediaInfo.imagePreviewPath.clear();
    photo.mediaInfo.imagePreviewFrameCount = 1;
    photo.mediaInfo.durationUs = 0;
    photo.mediaInfo.imageWidth = image.width();
    photo.mediaInfo.imageHeight = image.height();
    photo.displayDurationUs = kFreezePhotoUs;
    photo.durationUsWithSpeed = photo.beginUs = photo.endUs = 0;
    photo.mSpeed = 1.0;
    photo.isReverse = false;
    photo.reverseInfo.reset();
    photo.audioMuted = true;
    photo.fadeInIntervalUs = photo.fadeOutIntervalUs = 0;
    photo.mZoomType = static_cast<int>(ZoomType::None);
    photo.transitionSliceId = 0;
    photo.keyframeContext = KeyframeContext{};
    photo.transition = TransitionModel{};
    photo.lockedInEditor = photo.manualLocked = false;
    photo.mCropRectF = CropRectF{};
    photo.videoCutoutInfo.reset();
    photo.stroke.reset();
    if (photo.backgroundModel.type == static_cast<int>(BackgroundType::LiveFrame)) {
        photo.backgroundModel.type = static_cast<int>(BackgroundType::Image);
        photo.backgroundModel.imagePath = pngPath;
    }
    photo.rotation = 0;
    return photo;
}

FreezeTarget ClipEditController::resolveFreezeTarget(const QString &sliceUuid) const {
    FreezeTarget target;
    if (!session_->hasProject())
        return target;
    const int64_t t = session_->playheadUs();
    QString uuid = sliceUuid;
    if (!uuid.isEmpty()) {
        const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
        if (!s || t < s->startTimeUs || t >= s->startTimeUs + s->displayDurationUs)
            uuid.clear();
    }
    if (uuid.isEmpty())
        uuid = session_->videoClipAtPlayhead();
    if (uuid.isEmpty()) {
        SPDLOG_INFO("freezeFrameAtPlayhead: no target slice at playhead");
        return target;
    }
    const PageState &page = session_->project().page();
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    if (!s || page.videoTracks.empty() || detail::rowOnTrack(page.videoTracks, page.videoTracks.front().uuid,
                                                             s->uuid) < 0)
        return target;
    const int64_t start = s->startTimeUs, end = start + s->displayDurationUs;
    if (s->mediaInfo.type != kMediaTypeVideo || s->lockedInEditor || s->mediaInfo.imagePath.empty() || t < start ||
        t >= end || s->displayDurationUs <= 0)
        return target;
    target.slice = *s;
    target.playheadUs = t;
    target.splitInMiddle = t > start && t - start >= detail::kDropMarginUs && end - t >= detail::kDropMarginUs;
    if (target.splitInMiddle)
        target.insertAtUs = t;
    else
        target.insertAtUs =
            static_cast<double>(t - start) / static_cast<double>(s->displayDurationUs) <= 0.5 ? start : end;
    return target;
}

std::string ClipEditController::saveFreezePng(const QImage &image, const std::string &mediaKey,
                                              int64_t sourceUs) const {
    if (!session_->hasProject() || image.isNull())
        return {};
    const std::string key = mediaKey.empty() ? std::string("freeze") : mediaKey;
    const QByteArray keyDigest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Md5).toHex();
    // The picture's own digest joins the name: two freezes of one source
    // time with different crops or rotations must never share a file.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash content(QCryptographicHash::Md5);
    content.addData(QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y)
        content.addData(QByteArrayView(reinterpret_cast<const char *>(pixels.constScanLine(y)),
                                       static_cast<qsizetype>(pixels.width()) * 4));
    const std::string name = "freeze_" + keyDigest.toStdString() + "_" + std::to_string(sourceUs) + "_" +
                             content.result().toHex().left(16).toStdString() + ".png";
    const std::filesystem::path dir = projectAssetDir(session_->project().projectDir());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = dir / name;
    const std::string text = path.string();
    // Same name, same picture: an earlier freeze already wrote it.
    if (std::filesystem::exists(path, ec))
        return text;
    if (!image.save(QString::fromStdString(text), "PNG", 90)) {
        SPDLOG_WARN("saveFreezePng: save failed '{}'", text);
        return {};
    }
    return text;
}

bool ClipEditController::freezeFrameAtPlayhead(const QString &sliceUuid) {
    const FreezeTarget target = resolveFreezeTarget(sliceUuid);
    if (target.slice.uuid.empty()) {
        SPDLOG_INFO("freezeFrameAtPlayhead: resolve refused");
        return false;
    }
    const VideoSlice &s = target.slice;
    const double speed = s.mSpeed > 0 ? s.mSpeed : 1.0;
    const int64_t x = static_cast<int64_t>(static_cast<double>(target.playheadUs - s.startTimeUs) * speed);
    int64_t b = s.beginUs + x;
    if (s.isReverse) {
        int64_t sourceEnd = s.endUs > s.beginUs ? s.endUs : s.mediaInfo.durationUs;
        if (sourceEnd <= s.beginUs)
            sourceEnd = s.beginUs;
        b = sourceEnd - x;
    }
    const int64_t sourceUs = b > s.beginUs ? b : s.beginUs + kFreezeFallbackStepUs;
    QImage image = decodeSliceFrame(s, sourceUs);
    if (image.isNull()) {
        SPDLOG_WARN("freezeFrameAtPlayhead: raw decode failed at sourceUs={}", sourceUs);
        return false;
    }
    if (s.rotation != 0)
        image = rotateByQuarterTurns(image, s.rotation);
    const std::string key = !s.mediaInfo.mediaIdentifier.empty() ? s.mediaInfo.mediaIdentifier : s.mediaInfo.imagePath;
    const std::string png = saveFreezePng(image, key, sourceUs);
    if (png.empty())
        return false;
    VideoSlice photo = buildFreezePhotoSlice(s, image, png);
    const QString thumb = session_detail::saveSliceThumbnail(
        QString::fromStdString(photo.uuid), QString::fromStdString(png),
        QString::fromStdString(ProjectFileManager::thumbDir(session_->project().projectDir()).string()), false);
    if (!thumb.isEmpty())
        photo.mediaInfo.imagePreviewPath = thumb.toStdString();
    const std::string mainUuid = session_->project().page().videoTracks.front().uuid;
    return pushFreezeCommand(photo, mainUuid, s.uuid, png, target.insertAtUs, target.splitInMiddle);
}

bool ClipEditController::pushFreezeCommand(const VideoSlice &photo, const std::string &mainTrackUuid,
                                           const std::string &sourceUuid, const std::string &pngPath,
                                           int64_t freezeUs, bool splitFirst) {
    if (!session_->hasProject())
        return false;
    CommandStack &stack = session_->commandStack();
    const bool ownMacro = !session_->isMacroOpen() && stack.beginMacro("Freeze frame");
    const auto closeMacro = [&] {
        if (ownMacro)
            stack.endMacro();
    };
    if (splitFirst && !splitSingleSlice(QString::fromStdString(sourceUuid))) {
        closeMacro(); // empty: no entry
        // An earlier freeze of the same picture may show the same file.
        if (!pngPath.empty() && !fileInUse(session_->project().page(), pngPath)) {
            std::error_code ec;
            std::filesystem::remove(std::filesystem::u8path(pngPath), ec);
        }
        return false;
    }
    const detail::MainTrackInsert insert =
        detail::mainTrackInsert(session_, session_->currentPageId(), mainTrackUuid, photo, freezeUs, false);
    const bool pushed = stack.push(std::make_unique<DuplicateClipCommand>(photo.uuid, insert.place, insert.remove));
    // Without the photo the split alone is no freeze: it is taken back.
    if (!pushed && ownMacro)
        stack.abortMacro();
    else
        closeMacro();
    session_->notifyUndoStateChanged();
    if (pushed)
        SPDLOG_INFO("freezeFrameAtPlayhead: inserted photo '{}' at {}us (split={})", photo.uuid, freezeUs,
                    splitFirst);
    return pushed;
}

} // namespace jx
