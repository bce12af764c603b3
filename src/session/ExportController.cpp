#include "session/ExportController.h"

#include "session/EntryGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "av/HwEncoderProbe.h"
#include "core/audio/VoiceEffectCatalog.h"
#include "export/CoverBake.h"
#include "export/ExportConfigWork.h"
#include "export/ExportRunner.h"
#include "project/CoverModel.h"
#include "project/LayerBuilder.h"
#include "project/PageRepairs.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/ExportSegmentBuilder.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx {

namespace {

constexpr int kDefaultFps = 30;
constexpr int kDefaultVideoBitRate = 4000000;
constexpr int kAudioOnlyBitRate = 320000;

std::filesystem::path utf8Path(const std::string &s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

std::string pathUtf8(const std::filesystem::path &p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// The folder part of an output path: everything before the last separator
// after the root, trailing separators removed.
QString outputFolderOf(const QString &outputPath) {
    const QString path = QDir::fromNativeSeparators(outputPath);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {};
    QString folder = path.left(slash);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (folder.isEmpty()) folder = QStringLiteral("/");
    return folder;
}

} // namespace

ExportController::ExportController(EditorSession *session) : QObject(session), session_(session) {
    services_.encoderChain = [] { return HwEncoderProbe::instance().preferredEncoders(); };
    services_.cudaZeroCopyInput = [] { return HwEncoderProbe::instance().zeroCopySupport(); };
    services_.adapters = [] { return av::enumerateAdapters(); };
    services_.makeWork = [](ExportConfig config) { return makeExportWork(std::move(config)); };
}

ExportController::~ExportController() { shutdown(); }

void ExportController::shutdown() {
    waitForCoverFuture();
    delete runner_; // cancels and joins a running export
    runner_ = nullptr;
    if (probeThread_) probeThread_->stop();
}

void ExportController::waitForCoverFuture() {
    if (coverFuture_.isRunning()) coverFuture_.waitForFinished();
}

bool ExportController::refuse(const char *reason) {
    Q_EMIT session_->exportFailed(QString::fromUtf8(reason));
    return false;
}

void ExportController::logEvent(const std::string &name, const std::map<std::string, std::string> &params) const {
    if (services_.analytics) services_.analytics(name, params);
}

bool ExportController::isExporting() const try { return composingCover_ || (runner_ && runner_->isRunning()); } catch (...) {
    reportEntryFailure("ExportController::isExporting");
    return {};
}

bool ExportController::exportTo(const QString &outputPath, int width, int height, int fps, int videoBitRate,
                                int fitMode, bool audioOnly) try {
    // 1-2. One export at a time; composing its cover counts.
    if (isExporting()) {
        SPDLOG_WARN("exportTo: another export is already running");
        return refuse("another export is already running");
    }
    if (!session_->hasProject()) return refuse("no project is open");
    const Project &project = session_->project();
    const PageState &page = project.page();

    // 3-4.
    if (services_.waitForCutoutWrites) services_.waitForCutoutWrites();
    checkMainTrackContiguity(page, "exportTo");

    // 5-9. Segments with their filters, voice effects and mattes resolved.
    std::vector<ExportSegment> segments = buildExportSegments(page);
    const bool filtersLoaded = static_cast<bool>(services_.filterLutPath);
    SPDLOG_TRACE("[FILTER-TRACE] ExportController: filterCatalog.isLoaded={} segCount={}", filtersLoaded,
                 segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const ExportSegment &s = segments[i];
        if (s.hasFilter || s.filterId != 0)
            SPDLOG_INFO("[FILTER-TRACE] ExportController seg[{}] BEFORE resolve: kind={} filterEnabled={} "
                        "filterId={} intensity={:.3f} lutPath='{}'",
                        i, exportSegmentKindName(s.kind), s.hasFilter, s.filterId, s.filterIntensity, s.filterPath);
    }
    for (ExportSegment &s : segments) {
        if (filtersLoaded && s.hasFilter && s.filterId != 0) s.filterPath = services_.filterLutPath(s.filterId);
        if (services_.voiceEffects && services_.voiceEffects->isLoaded() && s.voiceEffect > 0) {
            const auto *effect = services_.voiceEffects->findById(s.voiceEffect);
            s.voiceEffectVolumeRatio = effect ? effect->volumeRatio : 1.0f;
        }
        if (s.cutoutEnabled && services_.cutoutMattePath) {
            std::string matte = services_.cutoutMattePath(s.sliceUuid);
            if (!matte.empty()) s.cutoutMattePath = std::move(matte);
        }
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const ExportSegment &s = segments[i];
        if (s.hasFilter || s.filterId != 0)
            SPDLOG_INFO("[FILTER-TRACE] ExportController seg[{}] AFTER resolve: filterEnabled={} filterId={} "
                        "lutPath='{}' (empty={})",
                        i, s.hasFilter, s.filterId, s.filterPath, s.filterPath.empty());
    }

    // 10-11.
    const int64_t shift = mainTrackStartUs(page);
    rebaseSegmentsToMainTrackStart(segments, shift);
    if (segments.empty()) return refuse("project has no clips to export");

    // 12-14.
    if (width < 1) width = page.renderRatioWidth;
    if (height < 1) height = page.renderRatioHeight;
    if (fps < 1) fps = kDefaultFps;
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
        return refuse("invalid canvas size (must be even, > 0)");
    if (fitMode < 0 || fitMode > 2) {
        SPDLOG_WARN("exportTo: unknown fitMode={}, defaulting to Fit", fitMode);
        fitMode = 0;
    }

    // 15.
    std::vector<TransitionWindow> transitions = buildTransitionWindows(page);
    rebaseTransitionWindows(transitions, shift);

    // 16. The output folder, else the temporary folder.
    QString finalOutput = outputPath;
    const QString folder = outputFolderOf(outputPath);
    if (!folder.isEmpty()) {
        std::error_code ec;
        std::filesystem::create_directories(utf8Path(folder.toStdString()), ec);
        if (ec || !QFileInfo(folder).isDir()) {
            const std::string createError = ec ? ec.message() : std::string("not a folder");
            std::error_code tempEc;
            const std::filesystem::path temp = std::filesystem::temp_directory_path(tempEc);
            if (tempEc || temp.empty()) {
                SPDLOG_ERROR("exportTo: cannot create output dir for '{}': {} (temp dir fallback also failed: {})",
                             outputPath, createError, tempEc ? tempEc.message() : std::string("empty"));
                return refuse("cannot create output folder");
            }
            SPDLOG_WARN("exportTo: cannot create output dir '{}', falling back to temp dir '{}'", folder,
                        pathUtf8(temp));
            finalOutput = QString::fromStdString(pathUtf8(temp / utf8Path(QFileInfo(outputPath).fileName().toStdString())));
        }
    }

    // 17-19.
    ExportConfig config;
    config.segments = std::move(segments);
    config.outputPath = finalOutput.toStdString();
    config.width = width;
    config.height = height;
    config.fps = fps;
    config.canvasWidth = page.renderRatioWidth;
    config.canvasHeight = page.renderRatioHeight;
    config.videoBitRate = videoBitRate < 1 ? kDefaultVideoBitRate : videoBitRate;
    config.fitMode = fitMode;
    config.shaderDir = (QCoreApplication::applicationDirPath() + QStringLiteral("/shaders")).toStdString();
    config.includeAudio = true;
    config.audioOnly = audioOnly;
    if (audioOnly) config.audioBitRate = kAudioOnlyBitRate;
    if (services_.encoderChain) config.encoderChain = services_.encoderChain();
    if (services_.cudaZeroCopyInput &&
        std::find(config.encoderChain.begin(), config.encoderChain.end(), "h264_nvenc") != config.encoderChain.end())
        config.cudaZeroCopyInput = services_.cudaZeroCopyInput();
    config.transitions = std::move(transitions);
    config.sharedContext = services_.denoiseCache;

    const std::vector<av::GpuAdapterInfo> adapters = services_.adapters ? services_.adapters() : std::vector<av::GpuAdapterInfo>{};
    const bool concurrentHw = adapters.empty() || std::any_of(adapters.begin(), adapters.end(), [](const auto &a) {
                                  return a.vendor == av::GpuVendor::NVIDIA || a.vendor == av::GpuVendor::AMD;
                              });
    config.forceSoftwareDecode = !concurrentHw;
    SPDLOG_INFO("exportTo: decoder mode = {} (concurrent hw decode {})",
                config.forceSoftwareDecode ? "software" : "hwaccel try-list",
                concurrentHw ? "supported" : "not supported on this GPU tier");
    config.keepAudioPitch = session_->preferences() &&
                            session_->preferences()->audioPitchMode() == QLatin1String("remain");

    // 20. A cover the user chose.
    if (services_.userPinnedCover && services_.userPinnedCover()) {
        const std::filesystem::path dir = project.projectDir();
        const std::filesystem::path pinned = dir / kCoverFolderName / "cover.png";
        const std::filesystem::path legacy = dir / "cover.jpg";
        std::error_code ec;
        if (std::filesystem::is_regular_file(pinned, ec))
            config.coverPath = pathUtf8(pinned);
        else if (std::filesystem::is_regular_file(legacy, ec))
            config.coverPath = pathUtf8(legacy);
    }

    // 21-22.
    if (!config.coverPath.empty() || audioOnly || !services_.composeCoverAt) {
        if (config.coverPath.empty() && !audioOnly)
            SPDLOG_WARN("exportTo: composing the default cover frame failed; the export carries no cover art");
        launchExport(std::move(config), QImage(), width, height, fps, fitMode);
        return true;
    }

    composingCover_ = true;
    coverLaunchCancelled_ = false;
    auto pending = std::make_shared<ExportConfig>(std::move(config));
    auto *watcher = new QFutureWatcher<QImage>(session_);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, pending, width, height, fps, fitMode] {
        watcher->deleteLater();
        const QImage cover = watcher->result();
        composingCover_ = false;
        if (coverLaunchCancelled_) {
            coverLaunchCancelled_ = false;
            SPDLOG_INFO("exportTo: cancelled while the cover was composed; the export did not start");
            Q_EMIT session_->exportFinished(false, kCancelled, QString::fromStdString(pending->outputPath));
            return;
        }
        if (cover.isNull())
            SPDLOG_WARN("exportTo: composing the default cover frame failed; the export carries no cover art");
        launchExport(std::move(*pending), cover, width, height, fps, fitMode);
    });
    const int canvasW = page.renderRatioWidth;
    const int canvasH = page.renderRatioHeight;
    session_->coverFxGpu(); // the cover is composed on it; made here, on the GUI thread
    coverFuture_ = QtConcurrent::run([compose = services_.composeCoverAt, canvasW, canvasH] {
        const auto cover = [&] { return compose(0, canvasW, canvasH); };
        return guardedCall("exportTo cover composition", cover, QImage());
    });
    watcher->setFuture(coverFuture_);
    return true;
} catch (...) {
    reportEntryFailure("ExportController::exportTo");
    return {};
}

void ExportController::launchExport(ExportConfig config, const QImage &cover, int width, int height, int fps,
                                    int fitMode) {
    if (!cover.isNull())
        encodeCoverArtJpeg(cover, width, height, config.canvasWidth, config.canvasHeight, fitMode, &config.coverJpeg);
    SPDLOG_INFO("exportTo: {} segment(s) -> out={} ({}x{}@{}fps, videoBitRate={} bps, fit={})", config.segments.size(),
                config.outputPath, width, height, fps, config.videoBitRate, fitMode);

    logEvent("editor_preferences", {{"main_track_mode", "pro_auto_ripple_on"},
                                    {"track_linkage", session_->linkLayersEnabled() ? "on" : "off"},
                                    {"object_snapping", "on"},
                                    {"preview_fps", std::to_string(fps)},
                                    {"audio_engine", "on"}});
    logEvent("export_start", {{"width", std::to_string(width)},
                              {"height", std::to_string(height)},
                              {"fps", std::to_string(fps)},
                              {"bitrate_kbps", std::to_string(config.videoBitRate / 1000)},
                              {"audio_only", config.audioOnly ? "true" : "false"},
                              {"placement", fitMode == 1 ? "fill" : "fit"},
                              {"color_space", "SDR"}});

    dropRunner();
    std::unique_ptr<ExportWork> work = services_.makeWork ? services_.makeWork(std::move(config)) : nullptr;
    runner_ = new ExportRunner(std::move(work));
    ExportRunner *runner = runner_;
    connect(runner, &ExportRunner::started, this, [this](int totalFrames) {
        exportStartMs_ = QDateTime::currentMSecsSinceEpoch();
        Q_EMIT session_->exportStarted(totalFrames);
    });
    connect(runner, &ExportRunner::progress, session_, &EditorSession::exportProgress);
    connect(runner, &ExportRunner::retrying, session_, &EditorSession::exportRetrying);
    connect(runner, &ExportRunner::finished, this,
            [this, runner](bool success, int returnCode, const QString &path) {
                if (success)
                    logEvent("export_complete",
                             {{"duration_ms", std::to_string(QDateTime::currentMSecsSinceEpoch() - exportStartMs_)},
                              {"color_space", "SDR"}});
                else if (returnCode != kCancelled)
                    logEvent("export_fail", {{"code", std::to_string(returnCode)}, {"color_space", "SDR"}});
                Q_EMIT session_->exportFinished(success, returnCode, path);
                // Let go of the runner once this delivery is over, unless a new
                // export has already replaced it.
                QMetaObject::invokeMethod(
                    this,
                    [this, runner] {
                        if (runner_ == runner) dropRunner();
                    },
                    Qt::QueuedConnection);
            });
    runner_->start();
}

void ExportController::dropRunner() {
    if (!runner_) return;
    // Deleting a runner that still runs cancels it and waits for its thread;
    // done on a later turn so no signal of it is being delivered meanwhile.
    runner_->disconnect(this);
    runner_->deleteLater();
    runner_ = nullptr;
}

void ExportController::cancelExport() try {
    if (!runner_ && !composingCover_) return;
    SPDLOG_INFO("cancelExport: requesting cancel");
    logEvent("export_cancel", {});
    if (composingCover_)
        coverLaunchCancelled_ = true;
    else
        runner_->cancel();
} catch (...) {
    reportEntryFailure("ExportController::cancelExport");
}

} // namespace jx
