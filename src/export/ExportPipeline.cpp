#include "export/ExportPipeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "av/SoftwareEncoder.h"
#include "core/MediaSourceCache.h"
#include "core/MediaSourceReader.h"
#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "export/CoverBake.h"
#include "export/ExportAudioMix.h"
#include "export/ExportFrameBuilder.h"
#include "export/ExportInternal.h"
#include "export/ExportOutput.h"
#include "export/ExportRenderTarget.h"
#include "export/ExportTimings.h"
#include "export/RgbaToYuvConverter.h"
#include "render/LayerStack.h"
#include "utils/Log.h"
#include "utils/TestFailureHook.h"

namespace jx {

struct ExportPipeline::Impl {
    MediaSourceCache cache;
    ExportRenderTarget renderer;
    VoiceEffectCatalog catalog;
    VoiceFxProcessorCache voiceFx;
    bool ran = false;
    bool catalogLoaded = false;
};

ExportConfig withSoftwareEncoder(ExportConfig config)
{
    config.encoderChain = {av::softwareH264Encoder()};
    return config;
}

ExportPipeline::ExportPipeline() : d_(std::make_unique<Impl>())
{
    const std::string folder = findVoiceEffectsFolder();
    if (!folder.empty()) d_->catalogLoaded = d_->catalog.load(folder);
    if (!d_->catalogLoaded)
        SPDLOG_WARN("ExportPipeline: voice_effects/ bundle not found; Voice Effect will bypass to raw audio during "
                    "export");
}

ExportPipeline::~ExportPipeline() = default;

int ExportPipeline::prepareOnGuiThread() { return d_->renderer.prepare(); }

namespace {

// Per-run state and the frame loop. The destructor is the emergency
// teardown: whatever run opened is closed, and a file not committed is removed.
class ExportRun {
public:
    ExportRun(ExportPipeline::Impl &d, const ExportConfig &c, const ExportPipeline::ProgressFn &progress,
              const std::atomic<bool> *cancel)
        : d_(d), c_(c), progress_(progress), cancel_(cancel), output_("ExportPipeline"), builder_(c, &d.cache),
          audio_(c, &d.cache, d.catalogLoaded ? &d.catalog : nullptr, &d.voiceFx)
    {
    }

    ~ExportRun()
    {
        output_.abandon();
        release();
    }

    int run(std::chrono::steady_clock::time_point start);

private:
    int frame(int64_t i);
    int outputPicture(int64_t i);
    int outputAudio(int64_t i, int64_t t, const FrameLists &lists);
    void release()
    {
        if (released_) return;
        released_ = true;
        if (!c_.audioOnly) d_.renderer.shutdown();
        d_.cache.clear();
        builder_.release();
        scaler_.reset();
    }
    bool wantsAudio() const { return c_.includeAudio || c_.audioOnly; }

    ExportPipeline::Impl &d_;
    const ExportConfig &c_;
    const ExportPipeline::ProgressFn &progress_;
    const std::atomic<bool> *cancel_;
    ExportOutput output_;
    ExportFrameBuilder builder_;
    ExportAudioMix audio_;
    LayerStack stack_;
    FrameLists lists_;
    std::chrono::steady_clock::time_point start_;
    int64_t totalFrames_ = 0;
    int32_t framesWritten_ = 0;
    bool cancelled_ = false;
    bool released_ = false;
    VideoFrameYuv420 cover_;
    std::vector<uint8_t> rgba_;
    std::vector<uint8_t> nv12_;
    bool useGpuYuv_ = true;
    VideoFrameYuv420 yuv_;
    RgbaToYuvConverter scaler_;
    std::vector<int16_t> block_;
    ExportRenderedFrame rendered_;
    int64_t composeNs_ = 0, readNs_ = 0, convertNs_ = 0, vencNs_ = 0, amixNs_ = 0;
};

int ExportRun::run(std::chrono::steady_clock::time_point start)
{
    start_ = start;
    const int64_t span = exportSpanUs(c_.segments);
    totalFrames_ = exportFrameCount(span, c_.fps);
    SPDLOG_INFO("ExportPipeline: {} segment(s), totalSpan={}us ({} frames @ {}fps)", c_.segments.size(), span,
                totalFrames_, c_.fps);
    for (size_t i = 0; i < c_.segments.size(); ++i) {
        const ExportSegment &s = c_.segments[i];
        if (s.kind == kLayerKindText) {
            SPDLOG_INFO("  seg[{}] kind=Text content=\"{}\" timeline=[{}us,{}us) z={} pos=({:.2f},{:.2f}) pt={:.1f}", i,
                        s.text, s.startUs, s.endUs, s.zOrder, s.posXNorm, s.posYNorm, s.fontPointSize);
        } else {
            SPDLOG_INFO("  seg[{}] kind={} src={} src=[{}us,{}us) timeline=[{}us,{}us) z={}", i,
                        exportSegmentKindName(s.kind), s.sourcePath, s.sourceBeginUs, s.sourceEndUs,
                        s.startUs, s.endUs, s.zOrder);
            if (s.kind == kLayerKindVideo)
                SPDLOG_INFO("  seg[{}] rotation90Step={} userRotDeg={:.0f} mirror={} flip={}", i, s.rotation,
                            s.transform.rotationDeg, s.isMirror, s.isFlip);
        }
    }
    if (!c_.audioOnly) {
        if (const int rc = d_.renderer.init(c_.width, c_.height, c_.shaderDir); rc != 0) {
            SPDLOG_ERROR("ExportPipeline: renderer.init({}x{}) failed: {}", c_.width, c_.height, rc);
            return kRenderFail;
        }
    }
    if (!c_.renderOnly) {
        if (const int rc = output_.open(c_, c_.gopSize); rc != kExportOk) return rc;
    }
    if (wantsAudio()) audio_.begin(c_.renderOnly ? std::max(0, c_.rangeFirstFrame) : 0, span);
    if (!c_.coverPath.empty() && !c_.audioOnly && !c_.renderOnly)
        bakeCoverFrame(c_.coverPath, c_.width, c_.height, c_.canvasWidth, c_.canvasHeight, c_.fitMode, false, &cover_,
                       nullptr);

    int64_t first = 0, end = totalFrames_;
    if (c_.renderOnly) {
        first = std::max(0, c_.rangeFirstFrame);
        end = c_.rangeEndFrame < 0 ? totalFrames_ : std::min<int64_t>(c_.rangeEndFrame, totalFrames_);
    }
    for (int64_t i = first; i < end && !cancelled_; ++i)
        if (const int rc = frame(i); rc != kExportOk) return rc;

    if (!c_.renderOnly) {
        if (!c_.audioOnly) {
            const auto t0 = std::chrono::steady_clock::now();
            const int rc = output_.flushVideo();
            vencNs_ += elapsedNs(t0);
            if (rc < 0) {
                SPDLOG_ERROR("ExportPipeline: video encoder flush failed: {}", rc);
                return kEncoderFail;
            }
        }
        if (wantsAudio()) {
            if (const int rc = output_.flushAudio(); rc < 0) {
                SPDLOG_ERROR("ExportPipeline: audio encoder flush failed: {}", rc);
                return kAudioEncoderFail;
            }
        }
        if (output_.writeError() != 0) return kWriteFail;
        if (cancelled_) {
            // A cancelled export leaves nothing behind.
            output_.abandon();
        } else if (const int rc = output_.commit(); rc != kExportOk) {
            return rc;
        }
    }
    release();
    const int64_t fw = framesWritten_;
    const char *mode = c_.renderOnly ? (c_.rangeNv12 ? "render-only-nv12" : "render-only-yuv420p") : (useGpuYuv_ ? "gpu-nv12" : "sw-sws_scale");
    SPDLOG_INFO("ExportPipeline: phase breakdown ({}): decode={} compose={} readback={} (gl={} yuv={}) venc={} amix={}",
                mode, formatPhase(builder_.decodeNs(), fw), formatPhase(composeNs_, fw),
                formatPhase(readNs_ + convertNs_, fw), formatPhase(readNs_, fw), formatPhase(convertNs_, fw),
                formatPhase(vencNs_, fw), formatPhase(amixNs_, fw));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (cancelled_) {
        SPDLOG_INFO("ExportPipeline: cancelled after {:.2f}s ({} of {} frames written)", seconds, framesWritten_,
                    totalFrames_);
        return kCancelled;
    }
    SPDLOG_INFO("ExportPipeline: done in {:.2f}s ({} frames, output={})", seconds, framesWritten_, c_.outputPath);
    return kExportOk;
}

int ExportRun::frame(int64_t i)
{
    const int64_t t = exportFrameTimeUs(i, c_.fps);
    builder_.prepare(t, &lists_);
    if (!c_.audioOnly) {
        builder_.build(t, lists_, &stack_);
        if (const int rc = outputPicture(i); rc != kExportOk) return rc;
    }
    if (wantsAudio())
        if (const int rc = outputAudio(i, t, lists_); rc != kExportOk) return rc;

    if (c_.renderOnly) {
        if (!c_.audioOnly) ++framesWritten_;
        if (c_.frameSink && !c_.frameSink(std::move(rendered_))) {
            SPDLOG_INFO("ExportPipeline: frameSink returned false at frame {}; cancelling", i);
            cancelled_ = true;
        }
        rendered_ = ExportRenderedFrame{};
        return kExportOk;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (progress_ && !progress_(int32_t(i), int32_t(totalFrames_), elapsed)) {
        SPDLOG_INFO("ExportPipeline: progress callback returned false at frame {}; cancelling", i);
        cancelled_ = true;
    } else if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
        SPDLOG_INFO("ExportPipeline: cancel requested at frame {}; cancelling", i);
        cancelled_ = true;
    }
    return kExportOk;
}

int ExportRun::outputPicture(int64_t i)
{
    auto t0 = std::chrono::steady_clock::now();
    const int rc = d_.renderer.compose(stack_, builder_.plates());
    composeNs_ += elapsedNs(t0);
    if (rc != 0) {
        SPDLOG_ERROR("ExportPipeline: compositor.compose failed at frame {}: {}", i, rc);
        return kRenderFail;
    }
    if (c_.renderOnly && c_.rangeNv12) {
        // The encode sink puts the cover into packed frames itself.
        t0 = std::chrono::steady_clock::now();
        const int rr = d_.renderer.readNv12(&rendered_.nv12);
        readNs_ += elapsedNs(t0);
        if (rr != 0) {
            SPDLOG_ERROR("ExportPipeline: readNv12 (render-only) failed at frame {}: {}", i, rr);
            return kRenderFail;
        }
        rendered_.frameIndex = int32_t(i);
        rendered_.pixelKind = ExportPixelKind::PackedNv12;
        rendered_.width = c_.width;
        rendered_.height = c_.height;
        return kExportOk;
    }
    const int W = c_.width, H = c_.height;
    const int cw = (W + 1) / 2, ch = (H + 1) / 2;
    yuv_.width = W;
    yuv_.height = H;
    yuv_.strides = {W, cw, cw};
    testFailurePoint("export.frame");
    if (yuv_.planes[0].size() != size_t(W) * H) yuv_.planes[0].resize(size_t(W) * H);
    for (int p = 1; p < 3; ++p)
        if (yuv_.planes[p].size() != size_t(cw) * ch) yuv_.planes[p].resize(size_t(cw) * ch);
    // The renderer converts to 4:2:0 itself (BT.709, limited range, like the
    // scaler below) and hands back half the bytes of RGBA; only the chroma
    // pairs are split here. Without that conversion the RGBA picture goes
    // through the scaler.
    if (useGpuYuv_) {
        t0 = std::chrono::steady_clock::now();
        const int rr = d_.renderer.readNv12(&nv12_);
        readNs_ += elapsedNs(t0);
        if (rr == 0 && nv12_.size() >= size_t(W) * H + size_t(cw) * 2 * ch) {
            t0 = std::chrono::steady_clock::now();
            std::memcpy(yuv_.planes[0].data(), nv12_.data(), size_t(W) * H);
            const uint8_t *uv = nv12_.data() + size_t(W) * H;
            uint8_t *u = yuv_.planes[1].data();
            uint8_t *v = yuv_.planes[2].data();
            for (size_t k = 0, n = size_t(cw) * ch; k < n; ++k) {
                u[k] = uv[2 * k];
                v[k] = uv[2 * k + 1];
            }
        } else {
            SPDLOG_INFO("ExportPipeline: GPU 4:2:0 read-back unavailable ({}); converting RGBA on the CPU", rr);
            useGpuYuv_ = false;
        }
    }
    if (!useGpuYuv_) {
        t0 = std::chrono::steady_clock::now();
        if (const int rr = d_.renderer.readRgba(&rgba_); rr != 0) {
            SPDLOG_ERROR("ExportPipeline: readRgba failed at frame {}: {}", i, rr);
            return kRenderFail;
        }
        readNs_ += elapsedNs(t0);
        t0 = std::chrono::steady_clock::now();
        if (!scaler_.ready() &&
            !scaler_.init(W, H, RgbaToYuvConverter::Target::Yuv420P, RgbaToYuvConverter::Filter::Bilinear)) {
            SPDLOG_ERROR("ExportPipeline: sws_getContext failed at frame {}", i);
            return kRenderFail;
        }
        uint8_t *dst[4] = {yuv_.planes[0].data(), yuv_.planes[1].data(), yuv_.planes[2].data(), nullptr};
        const int dstStride[4] = {W, cw, cw, 0};
        if (const int rows = scaler_.convert(rgba_.data(), W * 4, dst, dstStride); rows != H) {
            SPDLOG_ERROR("ExportPipeline: sws_scale produced {} rows (want {})", rows, H);
            return kRenderFail;
        }
    }
    if (i < 2 && cover_.width == W && cover_.height == H) {
        yuv_.strides = cover_.strides;
        if (i == 0) {
            yuv_.planes = cover_.planes;
        } else {
            yuv_.planes = std::move(cover_.planes);
            cover_.width = 0;
        }
    }
    convertNs_ += elapsedNs(t0);
    if (c_.renderOnly) {
        rendered_.frameIndex = int32_t(i);
        rendered_.pixelKind = ExportPixelKind::PlanarYuv420;
        rendered_.width = W;
        rendered_.height = H;
        rendered_.planeY = std::move(yuv_.planes[0]);
        rendered_.planeU = std::move(yuv_.planes[1]);
        rendered_.planeV = std::move(yuv_.planes[2]);
        rendered_.strideY = yuv_.strides[0];
        rendered_.strideU = yuv_.strides[1];
        rendered_.strideV = yuv_.strides[2];
        yuv_.planes = {};
        return kExportOk;
    }
    t0 = std::chrono::steady_clock::now();
    const int er = output_.encodeVideo(i, yuv_.planes[0].data(), yuv_.planes[1].data(), yuv_.planes[2].data(),
                                       yuv_.strides[0], yuv_.strides[1], yuv_.strides[2]);
    vencNs_ += elapsedNs(t0);
    if (er < 0) {
        SPDLOG_ERROR("ExportPipeline: video encode failed at frame {}: {}", i, er);
        return kEncoderFail;
    }
    if (output_.writeError() != 0) return kWriteFail;
    ++framesWritten_;
    return kExportOk;
}

int ExportRun::outputAudio(int64_t i, int64_t t, const FrameLists &lists)
{
    const int32_t n = audio_.blockSize(i);
    if (n <= 0) return kExportOk;
    const auto t0 = std::chrono::steady_clock::now();
    audio_.mixBlock(t, n, builder_.working(), lists.videos, lists.active, &block_);
    int rc = 0;
    if (c_.renderOnly) {
        rendered_.audioSamples = block_;
        rendered_.audioStartSample = audio_.deliveredFrames();
        rendered_.audioFrameCount = n;
    } else {
        rc = output_.pushAudio(audio_.deliveredFrames(), block_.data(), n);
    }
    audio_.delivered(n);
    amixNs_ += elapsedNs(t0);
    if (output_.writeError() != 0) return kWriteFail;
    // Samples the encoder refused would be missing from a file reported as complete.
    if (rc < 0) {
        SPDLOG_ERROR("ExportPipeline: audio push failed at frame {}: {}", i, rc);
        return kAudioEncoderFail;
    }
    return kExportOk;
}

} // namespace

int ExportPipeline::run(const ExportConfig &config, const ProgressFn &progress, const std::atomic<bool> *cancel)
{
    const auto start = std::chrono::steady_clock::now();
    if (d_->ran) {
        SPDLOG_ERROR("ExportPipeline::run called twice on the same instance; construct a fresh ExportPipeline per "
                     "export");
        return kExportNotStarted;
    }
    d_->ran = true;
    // The private cache reads every source at full resolution; a proxy would
    // silently lower the export's quality, so it fails the export (the
    // process and the user's unsaved work stay).
    if (d_->cache.proxyResolver()) {
        SPDLOG_ERROR("ExportPipeline: private MediaSourceCache has a proxy resolver attached; this would substitute "
                     "1080p proxies for the original master. Refusing to export.");
        return kExportNotStarted;
    }
    d_->cache.setForceSoftwareDecode(config.forceSoftwareDecode);
    SPDLOG_INFO("ExportPipeline: decoder mode = {}",
                config.forceSoftwareDecode ? "sw (forced, byte-equal opt-in)" : "hwaccel try-list (D3D11VA -> sw fallback)");

    std::unordered_map<std::string, std::pair<int32_t, int32_t>> sizes;
    for (const auto &s : config.segments) {
        if (s.kind != kLayerKindVideo || s.sourcePath.empty() || sizes.count(s.sourcePath)) continue;
        std::pair<int32_t, int32_t> size{0, 0};
        MediaSourceReader reader;
        if (reader.open(s.sourcePath) == 0) {
            const auto &info = reader.info();
            if (info.hasVideo && info.width >= 1 && info.height >= 1) size = {info.width, info.height};
            reader.close();
        }
        sizes.emplace(s.sourcePath, size);
    }
    const ExportDimLookup lookup = [&sizes](const std::string &path) {
        const auto it = sizes.find(path);
        return it == sizes.end() ? std::pair<int32_t, int32_t>{0, 0} : it->second;
    };
    if (!detail::validateExportConfig(config, lookup)) return kExportNotStarted;

    ExportRun exportRun(*d_, config, progress, cancel);
    return exportRun.run(start);
}

} // namespace jx
