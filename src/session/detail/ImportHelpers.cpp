#include "session/detail/ImportHelpers.h"

#include "project/LaneLayout.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <spdlog/spdlog.h>

#include "core/MediaSourceReader.h"
#include "project/AssetImport.h"
#include "project/PageState.h"
#include "render/PhotoProbe.h"
#include "session/ImportController.h"
#include "utils/TestFailureHook.h"

namespace jx {

namespace {

constexpr std::array<const char *, 20> kVideoSuffixes = {
    ".mp4", ".mov", ".m4v", ".avi", ".mkv", ".webm", ".wmv", ".flv", ".gif", ".mpg",
    ".mpeg", ".f4v", ".rmvb", ".m2v", ".vob", ".mts", ".m2ts", ".m2t", ".ts", ".mxf"};
constexpr std::array<const char *, 22> kImageSuffixes = {
    ".jpg", ".jpeg", ".jfif", ".png", ".bmp", ".webp", ".svg", ".svgz", ".heic", ".heif", ".tiff",
    ".avif", ".jxl", ".ico", ".psd", ".cr2", ".cr3", ".arw", ".nef", ".raf", ".rw2", ".dng"};

template <size_t N>
bool endsWithAny(const QString &path, const std::array<const char *, N> &suffixes) {
    const QString lower = path.toLower();
    for (const char *suffix : suffixes)
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// Seconds between 1601-01-01 and 1970-01-01, in 100 ns ticks.
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;

bool isSvgPath(const QString &path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".svg")) || lower.endsWith(QLatin1String(".svgz"));
}

QImage renderSvg(const QString &path, const QSize &box, bool fit) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QSize size = renderer.defaultSize();
    if (!size.isValid() || size.isEmpty())
        size = QSize(1080, 1080);
    const QSize scaled = size.scaled(box, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    QImage image(fit ? scaled : box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF target((image.width() - scaled.width()) / 2.0, (image.height() - scaled.height()) / 2.0,
                        scaled.width(), scaled.height());
    renderer.render(&painter, target);
    return image;
}

} // namespace

bool isVideoFilePath(const QString &path) { return endsWithAny(path, kVideoSuffixes); }

bool isImageFilePath(const QString &path) { return !isVideoFilePath(path) && endsWithAny(path, kImageSuffixes); }

namespace {

// What each failure code says: in the log, and to the user (no text key:
// nothing to tell).
struct FailureWords {
    int32_t failure;
    const char *logText;
    const char *userKey;
};

constexpr FailureWords kFailureWords[] = {
    {kImportProbeOpenFailed, "probe-open-failed (file unreadable / unsupported container)",
     "message.import_failed_unreadable"},
    {kImportNoVideoStream, "no-video-stream (audio-only or empty container)", "message.import_failed_no_picture"},
    {kImportCopyFailed, "copy-failed (disk full / permissions / sharing-violation)", "message.import_failed_copy"},
    {kImportCancelled, "cancelled (import-progress dialog Cancel)", nullptr},
};
constexpr FailureWords kUnknownFailure{0, "unknown", "message.import_failed_unknown"};

const FailureWords &wordsFor(int32_t failure) {
    for (const FailureWords &words : kFailureWords)
        if (words.failure == failure)
            return words;
    return kUnknownFailure;
}

} // namespace

const char *importFailureText(int32_t failure) { return wordsFor(failure).logText; }

const char *importFailureKey(int32_t failure) { return wordsFor(failure).userKey; }

namespace session_detail {

QString fileNamePart(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

int64_t snapInsertionToClipEdge(const VideoTrack &track, bool mainTrack, int64_t tUs) {
    const auto distance = [tUs](int64_t x) {
        const int64_t d = tUs - x;
        return d < 0 ? -d : d;
    };
    int64_t best = mainTrack ? std::numeric_limits<int64_t>::max() : 1000;
    int64_t result = tUs;
    for (const VideoSlice &slice : track.items) {
        const int type = slice.mediaInfo.type;
        if (type != kMediaTypeVideo && type != kMediaTypePhoto)
            continue;
        const int64_t s = slice.startTimeUs;
        const int64_t e = s + slice.displayDurationUs;
        if (distance(s) < best)
            result = s;
        best = std::min(best, distance(s));
        if (distance(e) < best) {
            result = e;
            best = distance(e);
        }
    }
    return result;
}

std::string provisionalSourceKey(const QString &path) {
    const QByteArray utf8 = path.toUtf8();
    struct stat st {};
    uint64_t size = std::numeric_limits<uint64_t>::max();
    int64_t ticks = std::numeric_limits<int64_t>::min();
    if (::stat(utf8.constData(), &st) == 0) {
        size = static_cast<uint64_t>(st.st_size);
        ticks = static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000LL + st.st_mtim.tv_nsec / 100 +
                kTicksFrom1601To1970;
    }
    return utf8.toStdString() + "|" + std::to_string(size) + "|" + std::to_string(ticks);
}

std::string provisionalDedupKey(const QString &path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(path.toUtf8().constData(), &st) != 0)
        return {};
    return provisionalSourceKey(path);
}

int64_t fileCreationDateMs(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    QDateTime when = info.birthTime();
    if (!when.isValid())
        when = info.lastModified();
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

namespace {

ImportResult runVideoImportSteps(const VideoImportInputs &in, const ProbeSink &onProbe, const KickoffSink &onKickoff,
                                 ImportResult result) {
    const std::string source = in.sourcePath.toStdString();
    {
        MediaSourceReader reader;
        if (reader.open(source) != 0) {
            SPDLOG_ERROR("addVideoSlice (worker): probe.open failed for '{}'", source);
            result.failure = kImportProbeOpenFailed;
            return result;
        }
        const MediaSourceReader::Info info = reader.info();
        if (!info.hasVideo) {
            SPDLOG_ERROR("addVideoSlice (worker): '{}' has no video stream", source);
            result.failure = kImportNoVideoStream;
            return result;
        }
        result.gopUs = reader.keyframeIntervalUs();
        // The reader is closed before the copy: it holds the file open.
        reader.close();
        result.width = info.width;
        result.height = info.height;
        result.durationUs = info.durationUs;
        result.fps = info.fps;
        result.hasAudio = info.hasAudio;
        result.videoCodecName = info.videoCodec;
        result.rotationDeg = info.rotationDeg;
    }
    if (onProbe)
        onProbe(result);
    if (in.cancelFlag && in.cancelFlag->load(std::memory_order_acquire)) {
        SPDLOG_INFO("addVideoSlice (worker): cancelled before atlas kickoff for '{}'", source);
        result.failure = kImportCancelled;
        return result;
    }
    if (onKickoff)
        onKickoff(result);
    if (in.copyIntoProject) {
        const std::string stored = importAssetTo(std::filesystem::u8path(source),
                                                 std::filesystem::u8path(in.projectAssetDir));
        if (stored.empty()) {
            SPDLOG_ERROR("addVideoSlice (worker): importAssetTo failed for '{}'", source);
            result.failure = kImportCopyFailed;
            return result;
        }
        result.assetPath = QString::fromStdString(stored);
        result.contentHash = QFileInfo(result.assetPath).completeBaseName();
    } else {
        result.assetPath = in.sourcePath;
        result.contentHash = QString::fromStdString(provisionalSourceKey(in.sourcePath));
    }
    result.ok = true;
    return result;
}

} // namespace

ImportResult runVideoImportTask(const VideoImportInputs &in, const ProbeSink &onProbe, const KickoffSink &onKickoff) {
    testFailurePoint("import.video");
    ImportResult result;
    result.placeholderUuid = in.placeholderUuid;
    result.trackUuid = in.trackUuid;
    result.sourcePath = in.sourcePath;
    result.displayName = in.displayName;
    // A file-system error inside the copy is thrown; it must still end as a
    // failed result, or the placeholder stays and its task slot is lost.
    try {
        return runVideoImportSteps(in, onProbe, onKickoff, result);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("addVideoSlice (worker): import of '{}' failed: {}", in.sourcePath.toStdString(), e.what());
    } catch (...) {
        SPDLOG_ERROR("addVideoSlice (worker): import of '{}' failed with an unknown error",
                     in.sourcePath.toStdString());
    }
    result.ok = false;
    result.failure = kImportCopyFailed;
    return result;
}

QImage extractImageThumbnail(const QString &path, bool fit, int size) {
    const QSize box(size, size);
    if (isSvgPath(path))
        return renderSvg(path, box, fit);
    QImage image;
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // A big photo is decoded small (JPEG scales while decoding): a long
        // edge of four boxes keeps the short side of a panorama filled.
        const QSize stored = reader.size();
        const int bound = size * 4;
        if (stored.isValid() && std::max(stored.width(), stored.height()) > bound)
            reader.setScaledSize(stored.scaled(bound, bound, Qt::KeepAspectRatio));
        image = reader.read();
    }
    // What Qt cannot read (HEIC, HEIF, camera RAW) comes through the photo
    // loader's decoders, bounded so that even a wide panorama keeps a short
    // side of at least the box.
    if (image.isNull())
        image = loadPhotoImage(path.toStdString(), size * 4);
    if (image.isNull())
        return {};
    if (fit)
        return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage filled = image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return filled.copy((filled.width() - size) / 2, (filled.height() - size) / 2, size, size);
}

QString saveSliceThumbnail(const QString &sliceUuid, const QString &sourcePath, const QString &thumbDir, bool fit) {
    const QImage image = extractImageThumbnail(sourcePath, fit);
    if (image.isNull()) {
        SPDLOG_WARN("thumbnail: {}extraction returned null for {}", fit ? "fit " : "", sourcePath.toStdString());
        return {};
    }
    const QString target = thumbDir + QLatin1Char('/') + sliceUuid + QStringLiteral(".png");
    if (!image.save(target, "PNG")) {
        SPDLOG_WARN("thumbnail: failed to save to {}", target.toStdString());
        return {};
    }
    SPDLOG_INFO("thumbnail ({}): saved to {}", fit ? "fit, single-decode" : "single-frame", target.toStdString());
    return target;
}

// The lowest lane on which nothing overlaps [startUs, endUs), with the lanes
// items are shown on; one above the highest when all are taken.
int freeAudioLane(const AudioTrack &track, int64_t startUs, int64_t endUs, const std::string &ignoredUuid) {
    std::vector<LaneItem> items;
    for (size_t row = 0; row < track.items.size(); ++row) {
        const MusicItem &m = track.items[row];
        items.push_back(LaneItem{m.startTimeUs, m.startTimeUs + m.sliceDurationUs, m.lanePinned, m.laneIndex, m.uuid,
                                 static_cast<int>(row)});
    }
    // The search runs on the lanes as the track shows them.
    const LaneLayout layout = computeLaneLayout(items);
    std::vector<AudioTrack> shown(1, track);
    for (size_t i = 0; i < items.size(); ++i)
        shown.front().items[i].laneIndex = layout.lanes[i];
    return findFreeLaneAbove(
        shown, track.uuid, ignoredUuid, -1, startUs, endUs, [](const MusicItem &m) { return m.startTimeUs; },
        [](const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; });
}

} // namespace session_detail
} // namespace jx
