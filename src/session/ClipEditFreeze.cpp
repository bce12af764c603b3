// Freeze frames of the clip edit controller: the frame under the playhead
// becomes a still photo on the main track.

#include <array>

#include "session/EntryGuard.h"
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include <QCryptographicHash>
#include <QImage>
#include <QStringList>

#include "core/MediaSourceReader.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "render/LayerGeometry.h"
#include "session/ClipEditController.h"
#include "session/CoverFrames.h"
#include "session/CoverStrokeCpu.h"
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

// The start of a matte's source window, read from its file name
// ("<key>_<startUs>_<endUs>"); none when the name does not say.
std::optional<int64_t> matteWindowStartUs(const std::filesystem::path &matte) {
    const QStringList parts = QString::fromStdString(matte.stem().string()).split('_');
    if (parts.size() < 3)
        return std::nullopt;
    bool okStart = false, okEnd = false;
    const qlonglong start = parts[parts.size() - 2].toLongLong(&okStart);
    parts.back().toLongLong(&okEnd);
    if (!okStart || !okEnd)
        return std::nullopt;
    return start;
}

// The matte frame serving the slice at a source time, as 8-bit grey at most
// width x height (the reader never enlarges; the cutout fits the matte to
// the frame); null without a ready matte.
QImage decodeMatteFrame(const EditorSession &session, const VideoSlice &slice, int64_t sourceUs, int width,
                        int height) {
    const std::optional<std::filesystem::path> matte = session.cutoutMatteInfo(slice.uuid);
    if (!matte)
        return {};
    const std::optional<int64_t> windowStart = matteWindowStartUs(*matte);
    if (!windowStart || sourceUs - *windowStart < 0)
        return {};
    MediaSourceReader reader;
    reader.setForceSoftwareDecode(true);
    if (reader.open(matte->string()) != 0) {
        SPDLOG_WARN("freezeFrameAtPlayhead: matte open failed for '{}'", matte->string());
        return {};
    }
    VideoFrameYuv420 frame;
    if (reader.readVideoFrameAt(sourceUs - *windowStart, &frame, width, height) != 0 || !frame.usable() ||
        frame.strides[0] < frame.width ||
        frame.planes[0].size() < static_cast<size_t>(frame.strides[0]) * static_cast<size_t>(frame.height))
        return {};
    // The matte's luma is the subject's coverage.
    QImage grey(frame.width, frame.height, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(grey.scanLine(y), frame.planes[0].data() + static_cast<size_t>(y) * frame.strides[0],
                    static_cast<size_t>(frame.width));
    return grey;
}

// An outline colour "RRGGBB[AA]" as four fractions; unreadable pairs count
// as full, a short text as opaque white.
std::array<float, 4> strokeColour(const std::string &hex) {
    std::array<float, 4> rgba{1, 1, 1, 1};
    if (hex.size() < 6)
        return rgba;
    for (size_t i = 0; i < 4 && 2 * i + 2 <= hex.size(); ++i) {
        bool ok = false;
        const int v = QString::fromStdString(hex.substr(2 * i, 2)).toInt(&ok, 16);
        rgba[i] = ok ? static_cast<float>(v) / 255.0f : 1.0f;
    }
    return rgba;
}

// The frozen frame cut out like the clip shows it: the subject by its matte,
// with the clip's outline when it has one. The frame is unchanged without a
// cutout or without a ready matte. The matte is taken as the decoded frame
// is (cropped, never mirrored): the photo keeps the clip's mirror flags and
// is mirrored, matte and all, when it is drawn.
QImage applyFreezeCutout(const EditorSession &session, const VideoSlice &slice, int64_t sourceUs, const QImage &frame,
                         int canvasW, int canvasH) {
    if (!slice.videoCutoutInfo || frame.isNull())
        return frame;
    QImage matte = decodeMatteFrame(session, slice, sourceUs, canvasW, canvasH);
    if (matte.isNull())
        return frame;
    matte = cover::applyCropToRaw(matte, slice.mCropRectF);
    const double feather = slice.videoCutoutInfo->feather / 100.0;
    const double expand = slice.videoCutoutInfo->expand / 20.0;
    QImage result = applyCoverCutoutCpu(frame, {true, matte, feather, expand});
    if (!slice.stroke)
        return result;
    CoverStrokeParams stroke;
    stroke.type = sanitizeCutoutStrokeType(slice.stroke->type);
    stroke.size = static_cast<float>(slice.stroke->size * 100.0);
    stroke.distance = static_cast<float>(slice.stroke->distance);
    stroke.color = strokeColour(slice.stroke->hexColor);
    stroke.feather = static_cast<float>(feather);
    stroke.expand = static_cast<float>(expand);
    stroke.canvasWidth = static_cast<float>(canvasW);
    const PixelRect canvas{0, 0, canvasW, canvasH};
    const PixelRect base = slice.scaleMode == kScaleModeFill ? fillSizeInRect(canvas, frame.width(), frame.height())
                                                             : fitSizeInRect(canvas, frame.width(), frame.height());
    stroke.destWidth = static_cast<float>(applyTransformToRect(canvas, base, slice.transform).width);
    if (stroke.type == 0 || stroke.destWidth <= 0 || canvasW <= 0)
        return result;
    return applyCoverStrokeCpu(result, matte, stroke);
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

bool ClipEditController::freezeFrameAtPlayhead(const QString &sliceUuid) try {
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
    // The frame at the canvas's aspect, as the clip's crop shows it.
    const PageState &page = session_->project().page();
    const int canvasW = page.renderRatioWidth > 0 ? page.renderRatioWidth : 1920;
    const int canvasH = page.renderRatioHeight > 0 ? page.renderRatioHeight : 1080;
    QImage image = session_->decodeSliceFrameSync(s, sourceUs, canvasW, canvasH);
    if (image.isNull()) {
        SPDLOG_WARN("freezeFrameAtPlayhead: raw decode failed at sourceUs={}", sourceUs);
        return false;
    }
    image = applyFreezeCutout(*session_, s, sourceUs, image, canvasW, canvasH);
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
} catch (...) {
    reportEntryFailure("ClipEditController::freezeFrameAtPlayhead");
    return {};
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
