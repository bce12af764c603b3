#include "session/OpenTimeRepairs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <QFuture>
#include <QImageReader>

#include "render/PhotoProbe.h"
#include <QtConcurrent/QtConcurrentRun>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "project/AssetImport.h"
#include "project/JsonFieldAccess.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "project/TimeMath.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx {

namespace fs = std::filesystem;

namespace {

// Calls fn for every slice of every video track, main track first.
template <typename Fn>
void forEachSlice(PageState &page, Fn &&fn) {
    for (VideoTrack &track : page.videoTracks)
        for (VideoSlice &slice : track.items)
            fn(slice);
}

bool fileExists(const std::string &pathUtf8) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(pathUtf8), ec);
}

std::string genericUtf8(const fs::path &p) {
    std::string s = p.string();
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool endsWithNoCase(const std::string &text, const std::string &suffix) {
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

int64_t probeKeyframeIntervalUs(AVFormatContext *ctx, int videoIndex) {
    // The distance between the first two key frames of the video stream.
    const AVStream *stream = ctx->streams[videoIndex];
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return 0;
    int64_t first = AV_NOPTS_VALUE;
    int64_t result = 0;
    for (int packets = 0; packets < 2000 && av_read_frame(ctx, pkt) >= 0; ++packets) {
        const bool key = pkt->stream_index == videoIndex && (pkt->flags & AV_PKT_FLAG_KEY);
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        av_packet_unref(pkt);
        if (!key || ts == AV_NOPTS_VALUE)
            continue;
        if (first == AV_NOPTS_VALUE) {
            first = ts;
            continue;
        }
        if (ts > first) {
            result = av_rescale_q(saturatingSub(ts, first), stream->time_base, AVRational{1, 1000000});
            break;
        }
    }
    av_packet_free(&pkt);
    return result;
}

} // namespace

MediaProbeResult probeMediaFile(const std::string &pathUtf8) {
    MediaProbeResult r;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, pathUtf8.c_str(), nullptr, nullptr) < 0)
        return r;
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return r;
    }
    r.opened = true;
    if (ctx->duration > 0)
        r.durationUs = av_rescale_q(ctx->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000000});
    int videoIndex = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *s = ctx->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            r.hasAudio = true;
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            videoIndex < 0)
            videoIndex = static_cast<int>(i);
    }
    if (videoIndex >= 0) {
        AVStream *s = ctx->streams[videoIndex];
        r.hasVideo = true;
        const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            r.fps = av_q2d(rate);
        if (const uint8_t *matrix = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
            // The matrix gives the counter-clockwise turn that displays the picture.
            const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
            if (!std::isnan(ccw)) {
                int deg = static_cast<int>(std::lround(-ccw)) % 360;
                if (deg < 0)
                    deg += 360;
                r.rotationDeg = deg;
            }
        }
        r.keyframeIntervalUs = probeKeyframeIntervalUs(ctx, videoIndex);
    }
    avformat_close_input(&ctx);
    // A damaged or hostile file can claim any length; the model holds none
    // beyond its time range.
    r.durationUs = std::clamp<int64_t>(r.durationUs, 0, kMaxTimelineUs);
    r.keyframeIntervalUs = std::clamp<int64_t>(r.keyframeIntervalUs, 0, kMaxTimelineUs);
    if (!std::isfinite(r.fps) || r.fps < 0.0)
        r.fps = 0.0;
    return r;
}

bool bakeSliceThumbnail(VideoSlice &slice, const fs::path &projectDir, int width, int height) {
    // Through the photo loader, so HEIC and RAW photos get thumbnails too;
    // bounded, as only a small picture is kept.
    const QImage image = loadPhotoImage(slice.mediaInfo.imagePath, 4 * std::max(width, height));
    if (image.isNull()) {
        SPDLOG_WARN("thumbnail: extraction returned null for {}", slice.mediaInfo.imagePath);
        return false;
    }
    const fs::path dir = ProjectFileManager::thumbDir(projectDir);
    const fs::path target = dir / (slice.uuid + ".png");
    const QImage fitted = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (dir.empty() || slice.uuid.empty() || slice.uuid.find_first_of("/\\") != std::string::npos ||
        !fitted.save(QString::fromStdString(target.string()), "PNG")) {
        SPDLOG_WARN("thumbnail: failed to save to {}", target.string());
        return false;
    }
    slice.mediaInfo.imagePreviewPath = target.string();
    slice.mediaInfo.imagePreviewFrameCount = 1;
    return true;
}

OpenTimeRepairs::OpenTimeRepairs(Project &project, OpenRepairHooks hooks)
    : project_(project), hooks_(std::move(hooks)) {
    if (!hooks_.probe)
        hooks_.probe = probeMediaFile;
}

bool OpenTimeRepairs::saveAfter(int changed, const char *failureMessage) {
    if (changed <= 0)
        return true;
    project_.markModified();
    if (project_.save(true))
        return true;
    SPDLOG_WARN("{}", failureMessage);
    return false;
}

bool OpenTimeRepairs::healStagingFilterPaths() {
    const std::string projectDir = genericUtf8(project_.projectDir());
    int healed = 0;
    forEachSlice(project_.page(), [&](VideoSlice &slice) {
        if (!slice.filter || slice.filter->path.empty())
            return;
        const std::string &path = slice.filter->path;
        const auto staging = path.find(".import_staging_");
        if (staging == std::string::npos)
            return;
        const auto filters = path.find("/Filters/", staging);
        if (filters == std::string::npos)
            return;
        const std::string healedPath = projectDir + "/" + path.substr(filters + 1);
        SPDLOG_WARN("EditorSession::openProject: healing stale staging filter path '{}' -> '{}'", path, healedPath);
        slice.filter->path = healedPath;
        ++healed;
    });
    return saveAfter(healed, "EditorSession::openProject: filter-path heal save failed; will retry on next open");
}

void OpenTimeRepairs::runMediaPasses() {
    repairPlaceholdersAndRotation();
    walkAtlases();
    backfillGop();
    backfillProxies();
    bakePhotoThumbnails();
    bakePhotoCutouts();
    backfillAudio();
    backfillFps();
    clampGifDurations();
}

void OpenTimeRepairs::repairPlaceholdersAndRotation() {
    PageState &page = project_.page();
    const fs::path assetDir = projectAssetDir(project_.projectDir());
    const std::string assetPrefix = genericUtf8(assetDir);

    // Pass 2: sources outside the project are copied into its asset folder.
    std::vector<std::string> outside;
    std::set<std::string> seen;
    forEachSlice(page, [&](VideoSlice &s) {
        const std::string &p = s.mediaInfo.imagePath;
        if (s.mediaInfo.type != kMediaTypeVideo || p.empty() || p.rfind(assetPrefix, 0) == 0 || seen.count(p))
            return;
        seen.insert(p);
        if (fileExists(p))
            outside.push_back(p);
    });
    // Only a file the media reader opens as video, audio or a photo is
    // copied: a shared project must not pull arbitrary files of this machine
    // (and from there into a package) by naming them as media.
    std::vector<QFuture<std::optional<std::string>>> copies;
    for (const std::string &p : outside)
        copies.push_back(QtConcurrent::run([p, assetDir, probe = hooks_.probe] {
            const auto copy = [&]() -> std::optional<std::string> {
                const MediaProbeResult r = probe(p);
                if (!r.opened || !(r.hasVideo || r.hasAudio))
                    return std::nullopt;
                return importAssetTo(fs::u8path(p), assetDir);
            };
            return guardedCall("openProject repair copy", copy, std::optional<std::string>());
        }));
    std::map<std::string, std::string> repaired;
    for (size_t i = 0; i < outside.size(); ++i) {
        const std::optional<std::string> result = copies[i].result();
        if (!result) {
            SPDLOG_WARN("EditorSession::openProject: source is not a media file, reported missing and not copied "
                        "src={}",
                        outside[i]);
            continue;
        }
        const std::string &copy = *result;
        if (copy.empty()) {
            SPDLOG_WARN("EditorSession::openProject: repair copy failed src={}", outside[i]);
            continue;
        }
        SPDLOG_INFO("EditorSession::openProject: repaired stale placeholder src={} -> {}", outside[i], copy);
        repaired[outside[i]] = copy;
    }
    int changed = 0;
    forEachSlice(page, [&](VideoSlice &s) {
        const auto it = repaired.find(s.mediaInfo.imagePath);
        if (s.mediaInfo.type == kMediaTypeVideo && it != repaired.end()) {
            s.mediaInfo.imagePath = it->second;
            ++changed;
        }
    });

    // Pass 3: display rotation of sources stored without one.
    std::vector<std::string> unrotated;
    seen.clear();
    forEachSlice(page, [&](VideoSlice &s) {
        const std::string &p = s.mediaInfo.imagePath;
        if (s.rotation != 0 || p.empty() || !seen.insert(p).second)
            return;
        unrotated.push_back(p);
    });
    std::vector<QFuture<int>> probes;
    for (const std::string &p : unrotated)
        probes.push_back(QtConcurrent::run([p, probe = hooks_.probe] {
            const auto rotation = [&] {
                const MediaProbeResult r = probe(p);
                return r.opened && r.hasVideo ? r.rotationDeg : 0;
            };
            return guardedCall("openProject rotation probe", rotation, 0);
        }));
    std::map<std::string, int> rotations;
    for (size_t i = 0; i < unrotated.size(); ++i)
        if (const int deg = probes[i].result(); deg != 0)
            rotations[unrotated[i]] = deg;
    forEachSlice(page, [&](VideoSlice &s) {
        const auto it = rotations.find(s.mediaInfo.imagePath);
        if (s.rotation != 0 || it == rotations.end())
            return;
        s.rotation = quarterTurnsFromDegrees(it->second);
        SPDLOG_INFO("EditorSession::openProject: back-filled rotation90Step uuid={} rotation={}° (step={})", s.uuid,
                    it->second, s.rotation);
        ++changed;
    });
    saveAfter(changed, "EditorSession::openProject: repair save failed; repair will repeat next open");
}

void OpenTimeRepairs::walkAtlases() {
    struct Entry {
        std::string path;
        int rotation = 0;
        bool hasPath = false;
        int64_t knownDurationUs = 0;
        int64_t earliestStartUs = std::numeric_limits<int64_t>::max();
    };
    std::unordered_map<std::string, Entry> entries;
    int slices = 0;
    forEachSlice(project_.page(), [&](VideoSlice &s) {
        const std::string &p = s.mediaInfo.imagePath;
        // A photo has no filmstrip: its clip shows the still itself.
        if (p.empty() || s.mediaInfo.type == kMediaTypePhoto)
            return;
        const std::string hash = fs::u8path(p).stem().string();
        if (hash.empty())
            return;
        int64_t end = s.endUs;
        if (s.beginUs >= s.endUs)
            end = s.mediaInfo.durationUs - s.beginUs >= 1 ? s.mediaInfo.durationUs : s.beginUs;
        Entry &e = entries[hash];
        if (!e.hasPath) {
            e.path = p;
            e.rotation = s.rotation;
            e.hasPath = true;
        }
        e.knownDurationUs = std::max({e.knownDurationUs, s.mediaInfo.durationUs, end});
        e.earliestStartUs = std::min(e.earliestStartUs, s.startTimeUs);
        ++slices;
    });
    int loaded = 0;
    int enqueued = 0;
    for (const auto &[hash, e] : entries) {
        SPDLOG_INFO("EditorSession::openProject: for each unique asset hash: tryLoadFromDisk(hash={} knownDurUs={} "
                    "rotation90Step={})",
                    hash, e.knownDurationUs, e.rotation);
        if (hooks_.atlas && hooks_.atlas(hash, e.path, e.knownDurationUs, e.earliestStartUs, e.rotation)) {
            ++loaded;
            continue;
        }
        SPDLOG_INFO("EditorSession::openProject: Atlas build enqueued (mode=Sparse): hash={}, source={} (sidecar "
                    "missing)",
                    hash, e.path);
        ++enqueued;
    }
    SPDLOG_INFO("EditorSession::openProject: atlas walk: slices={} unique={} loaded={} enqueued={}", slices,
                entries.size(), loaded, enqueued);
}

namespace {

// Probes each path once per pass and keeps one value per path.
template <typename Value, typename Read>
class ProbeCache {
public:
    ProbeCache(const MediaProbe &probe, std::string failure, Read read)
        : probe_(probe), failure_(std::move(failure)), read_(read) {}
    Value get(const std::string &path) {
        const auto it = values_.find(path);
        if (it != values_.end())
            return it->second;
        const MediaProbeResult r = probe_(path);
        Value v{};
        if (!r.opened)
            SPDLOG_WARN(fmt::runtime(failure_), path);
        else {
            ++probed;
            v = read_(r);
        }
        values_.emplace(path, v);
        return v;
    }
    int probed = 0;

private:
    const MediaProbe &probe_;
    std::string failure_;
    Read read_;
    std::unordered_map<std::string, Value> values_;
};

template <typename Value, typename Read>
ProbeCache<Value, Read> makeCache(const MediaProbe &probe, std::string failure, Read read) {
    return ProbeCache<Value, Read>(probe, std::move(failure), read);
}

} // namespace

namespace {

// Fills one media fact of every slice that lacks it (value not above 0) from
// one probe per source; "tag" names the pass in its log lines.
template <typename Value>
int backfillProbedFact(PageState &page, const MediaProbe &probe, const std::string &tag, Value MediaInfo::*fact,
                       Value MediaProbeResult::*probed, int &probedCount) {
    auto cache = makeCache<Value>(probe, "openProject." + tag + "-probe: open failed for '{}' (skipped)", [probed](const MediaProbeResult &r) { return r.*probed; });
    int backfilled = 0;
    forEachSlice(page, [&](VideoSlice &s) {
        if (s.mediaInfo.*fact > 0 || s.mediaInfo.imagePath.empty())
            return;
        // A still picture has neither a frame rate nor a keyframe interval:
        // what a probe reports for one (the image reader's nominal 25 fps) is
        // no fact of it, and writing it would change the page on every open.
        if (s.mediaInfo.type == kMediaTypePhoto && !endsWithNoCase(s.mediaInfo.imagePath, ".gif"))
            return;
        if (const Value v = cache.get(s.mediaInfo.imagePath); v > 0) {
            s.mediaInfo.*fact = v;
            ++backfilled;
        }
    });
    probedCount = cache.probed;
    return backfilled;
}

} // namespace

void OpenTimeRepairs::backfillGop() {
    int probed = 0;
    const int backfilled = backfillProbedFact(project_.page(), hooks_.probe, "gop", &MediaInfo::gopUs,
                                              &MediaProbeResult::keyframeIntervalUs, probed);
    if (backfilled > 0) {
        saveAfter(backfilled, "openProject.gop-probe: save failed; backfill will repeat next open");
        SPDLOG_INFO("openProject.gop-probe: probed={} backfilled={}", probed, backfilled);
    }
}

void OpenTimeRepairs::backfillProxies() {
    if (!hooks_.proxy)
        return;
    std::set<std::string> seen;
    int queued = 0;
    forEachSlice(project_.page(), [&](VideoSlice &s) {
        if (s.mediaInfo.imagePath.empty() || !seen.insert(s.mediaInfo.imagePath).second)
            return;
        if (hooks_.proxy(s))
            ++queued;
    });
    if (queued > 0)
        SPDLOG_INFO("EditorSession::openProject: proxy backfill: enqueued {} asset(s)", queued);
}

void OpenTimeRepairs::bakePhotoThumbnails() {
    int needed = 0;
    int baked = 0;
    forEachSlice(project_.page(), [&](VideoSlice &s) {
        if (s.mediaInfo.type != kMediaTypePhoto || s.mediaInfo.imagePath.empty())
            return;
        if (!s.mediaInfo.imagePreviewPath.empty()) {
            // A thumbnail made before the picture's EXIF turn was honoured.
            QImageReader reader(QString::fromStdString(s.mediaInfo.imagePath));
            reader.setAutoDetectImageFormat(true);
            const QSize raw = reader.size();
            const bool quarterTurn = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
            const QSize stored(s.mediaInfo.imageWidth, s.mediaInfo.imageHeight);
            const bool stale = quarterTurn && raw.isValid() && !raw.isEmpty() && raw.transposed() != stored &&
                               raw == stored;
            if (!stale)
                return;
            SPDLOG_INFO("EditorSession::openProject: stale EXIF thumbnail detected for uuid={} (storedW={} "
                        "storedH={}) -- will regenerate",
                        s.uuid.substr(0, 8), stored.width(), stored.height());
            s.mediaInfo.imagePreviewPath.clear();
            s.mediaInfo.imageWidth = raw.height();
            s.mediaInfo.imageHeight = raw.width();
        }
        ++needed;
        const bool svg = endsWithNoCase(s.mediaInfo.imagePath, ".svg") || endsWithNoCase(s.mediaInfo.imagePath, ".svgz");
        if (hooks_.photoThumbnail)
            hooks_.photoThumbnail(s, svg && !s.svgColorMap.empty());
        if (!s.mediaInfo.imagePreviewPath.empty())
            ++baked;
    });
    saveAfter(baked, "EditorSession::openProject: photo thumb bake save failed; bake will repeat next open");
    if (needed > 0)
        SPDLOG_INFO("EditorSession::openProject: photo thumb bake: needed={} baked={}", needed, baked);
}

void OpenTimeRepairs::bakePhotoCutouts() {
    int needed = 0;
    int baked = 0;
    ScopedProjectDirectory scope(genericUtf8(project_.projectDir()));
    forEachSlice(project_.page(), [&](VideoSlice &s) {
        if (s.mediaInfo.type != kMediaTypePhoto || s.mediaInfo.imagePath.empty() || s.imageRemoveBgMaskPath.empty())
            return;
        if (s.photoCutout && !s.photoCutout->imagePath.empty())
            return;
        ++needed;
        const std::string mask = resolveProjectPath(s.imageRemoveBgMaskPath);
        if (mask.empty() || !fileExists(mask) || !fileExists(s.mediaInfo.imagePath)) {
            SPDLOG_WARN("EditorSession::openProject: photo-cutout bake: source or mask missing for uuid={}",
                        s.uuid.substr(0, 8));
            return;
        }
        if (!hooks_.photoCutout)
            return;
        if (hooks_.photoCutout(s, mask))
            ++baked;
        else
            SPDLOG_WARN("EditorSession::openProject: photo-cutout bake: bake() failed for uuid={}", s.uuid.substr(0, 8));
    });
    saveAfter(baked, "EditorSession::openProject: photo-cutout bake save failed; bake will repeat next open");
    if (needed > 0)
        SPDLOG_INFO("EditorSession::openProject: photo-cutout bake: needed={} baked={}", needed, baked);
}

void OpenTimeRepairs::backfillAudio() {
    std::set<std::string> seen;
    std::vector<std::string> candidates;
    forEachSlice(project_.page(), [&](VideoSlice &s) {
        if (!s.mediaInfo.hasAudio && !s.mediaInfo.imagePath.empty() && seen.insert(s.mediaInfo.imagePath).second)
            candidates.push_back(s.mediaInfo.imagePath);
    });
    int probed = 0;
    int backfilled = 0;
    for (const std::string &path : candidates) {
        const MediaProbeResult r = hooks_.probe(path);
        if (!r.opened) {
            SPDLOG_WARN("openProject.audio-probe: probe.open failed for '{}' (skipped)", path);
            continue;
        }
        ++probed;
        if (!r.hasAudio)
            continue;
        forEachSlice(project_.page(), [&](VideoSlice &s) {
            if (s.mediaInfo.imagePath == path && !s.mediaInfo.hasAudio) {
                s.mediaInfo.hasAudio = true;
                ++backfilled;
            }
        });
    }
    saveAfter(backfilled, "openProject.audio-probe: save failed; backfill will repeat next open");
    if (probed > 0)
        SPDLOG_INFO("openProject.audio-probe: probed={} backfilled={}", probed, backfilled);
}

void OpenTimeRepairs::backfillFps() {
    int probed = 0;
    const int backfilled =
        backfillProbedFact(project_.page(), hooks_.probe, "fps", &MediaInfo::fps, &MediaProbeResult::fps, probed);
    if (backfilled > 0) {
        saveAfter(backfilled, "openProject.fps-probe: save failed; backfill will repeat next open");
        SPDLOG_INFO("openProject.fps-probe: probed={} backfilled={}", probed, backfilled);
    }
}

void OpenTimeRepairs::clampGifDurations() {
    auto cache = makeCache<int64_t>(hooks_.probe, "openProject.gif-probe: open failed for '{}' (skipped)",
                                    [](const MediaProbeResult &r) { return r.durationUs; });
    int clamped = 0;
    forEachSlice(project_.page(), [&](VideoSlice &s) {
        const std::string &p = s.mediaInfo.imagePath;
        if (p.size() < 4 || !endsWithNoCase(p, ".gif"))
            return;
        int64_t duration = s.mediaInfo.durationUs;
        if (duration <= 0) {
            duration = cache.get(p);
            if (duration <= 0)
                return;
            s.mediaInfo.durationUs = duration;
        }
        if (s.displayDurationUs > duration) {
            s.displayDurationUs = duration;
            s.durationUsWithSpeed = duration;
            ++clamped;
        }
    });
    if (clamped > 0) {
        saveAfter(clamped, "openProject.gif-probe: save failed; backfill will repeat next open");
        SPDLOG_INFO("openProject.gif-probe: backfilled={}", clamped);
    }
}

} // namespace jx
