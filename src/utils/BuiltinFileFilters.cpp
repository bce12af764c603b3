#include "utils/BuiltinFileFilters.h"

namespace jx {
namespace {

#define JX_VIDEO_PATTERNS                                                                                    \
    "*.mp4 *.mov *.m4v *.avi *.mkv *.webm *.wmv *.flv *.gif *.mpg *.mpeg *.f4v *.rmvb *.m2v *.vob *.mts *.m2ts " \
    "*.m2t *.ts *.mxf"
#define JX_IMAGE_PATTERNS                                                                                      \
    "*.jpg *.jpeg *.jfif *.png *.bmp *.webp *.heic *.heif *.tiff *.avif *.jxl *.ico *.psd *.cr2 *.cr3 *.arw " \
    "*.nef *.raf *.rw2 *.dng"

} // namespace

const QString kVideoFileFilter = QStringLiteral("Video Files (" JX_VIDEO_PATTERNS ")");
const QString kImageFileFilter = QStringLiteral("Image Files (" JX_IMAGE_PATTERNS ")");
const QString kVideoAndImageFileFilter =
    QStringLiteral("Video & Image Files (" JX_VIDEO_PATTERNS " " JX_IMAGE_PATTERNS ")");
const QString kAudioFileFilter = QStringLiteral(
    "Audio Files (*.mp3 *.wav *.aac *.flac *.ogg *.m4a *.caf *.aiff *.aif *.wma *.ac3 *.opus *.spx *.wmv *.mp4 "
    "*.mov *.m4v *.avi *.mkv *.webm *.flv *.mpg *.mpeg *.f4v *.rmvb *.m2v *.vob *.mts *.m2ts *.m2t *.ts *.mxf)");
const QString kSubtitleFileFilter = QStringLiteral("Subtitle Files (*.srt)");
const QString kAllFilesFilter = QStringLiteral("All Files (*)");

#undef JX_VIDEO_PATTERNS
#undef JX_IMAGE_PATTERNS

const QString kTypeMismatchTitle = QStringLiteral("Type Mismatch");
const QString kVideoTrackMismatchMessage = QStringLiteral(
    "This track only accepts video files (mp4, mov, m4v, avi, mkv, webm, wmv, flv, mpg, mpeg, f4v, rmvb, m2v, vob, "
    "mts, m2ts, m2t, ts, mxf).");
const QString kVideoOrImageTrackMismatchMessage = QStringLiteral("This track only accepts video or image files.");
const QString kImageTrackMismatchMessage = QStringLiteral(
    "This track only accepts image files (jpg, jpeg, jfif, png, bmp, webp, heic, heif, tiff, avif, jxl, ico, psd, "
    "cr2, cr3, arw, nef, raf, rw2, dng).");
const QString kAudioTrackMismatchMessage = QStringLiteral(
    "This track only accepts audio files (mp3, wav, aac, flac, ogg, m4a, caf, aiff, aif, wma, ac3, opus, spx) or "
    "video files with an audio track (mp4, mov, m4v, avi, mkv, webm, wmv, flv, mpg, mpeg, f4v, rmvb, m2v, vob, mts, "
    "m2ts, m2t, ts, mxf).");
const QString kSubtitleTrackMismatchMessage = QStringLiteral("This track only accepts subtitle files (srt).");

const QSet<QString> kStickerPayloadSuffixes{
    QStringLiteral("svg"),  QStringLiteral("png"),  QStringLiteral("jpg"),
    QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("webp"),
    QStringLiteral("mp4"),  QStringLiteral("skeinsvg"), QStringLiteral("skeinframe"),
};

const std::string kTargetDirectoryScheme = "jxTargetDirectory:///";

} // namespace jx
