#include "export/ExportEncodeSink.h"

#include <chrono>

#include "export/CoverBake.h"
#include "export/ExportOutput.h"
#include "export/ExportTimings.h"
#include "utils/Log.h"

namespace jx {

struct ExportEncodeSink::Impl {
    ExportOutput output{"ExportEncodeSink"};
    bool opened = false;
    bool audioOnly = false;
    bool hasAudio = false;
    int stickyError = 0;
    int32_t framesEncoded = 0;
    int32_t width = 0, height = 0, fps = 30;
    VideoFrameYuv420 cover; // width 0: no cover (or used up)
    int64_t videoNs = 0, audioNs = 0;

    int fail(int code)
    {
        stickyError = code;
        return code;
    }
};

ExportEncodeSink::ExportEncodeSink() : d_(std::make_unique<Impl>()) {}
ExportEncodeSink::~ExportEncodeSink() = default;

int32_t ExportEncodeSink::framesEncoded() const { return d_->framesEncoded; }
bool ExportEncodeSink::zeroCopyActive() const { return false; }

int ExportEncodeSink::open(const ExportConfig &c)
{
    if (d_->opened) {
        SPDLOG_ERROR("ExportEncodeSink::open called twice");
        return kExportNotStarted;
    }
    d_->opened = true;
    d_->width = c.width;
    d_->height = c.height;
    d_->fps = c.fps;
    d_->audioOnly = c.audioOnly;
    d_->hasAudio = c.includeAudio || c.audioOnly;
    // The sink leaves the keyframe interval to the encoder.
    if (const int rc = d_->output.open(c, 0); rc != kExportOk) return d_->fail(rc);
    if (!c.coverPath.empty() && !c.audioOnly)
        bakeCoverFrame(c.coverPath, c.width, c.height, c.canvasWidth, c.canvasHeight, c.fitMode, false, &d_->cover,
                       nullptr);
    return kExportOk;
}

int ExportEncodeSink::pushFrame(ExportRenderedFrame &f)
{
    Impl &d = *d_;
    if (!d.opened) return kExportNotStarted;
    if (d.stickyError != 0) return d.stickyError;
    if (d.output.writeError() != 0) return d.fail(kWriteFail);
    if (f.pixelKind == ExportPixelKind::PackedNv12) {
        // Only the GPU upload path takes packed frames, and it never survives
        // open on this build.
        SPDLOG_ERROR("ExportEncodeSink: cudaGraph.convert failed at frame {}: {}", f.frameIndex, -1);
        return d.fail(kRenderFail);
    }
    if (f.pixelKind == ExportPixelKind::PlanarYuv420) {
        if ((f.frameIndex == 0 || f.frameIndex == 1) && d.cover.width > 0 && f.width == d.cover.width &&
            f.height == d.cover.height) {
            f.strideY = d.cover.strides[0];
            f.strideU = d.cover.strides[1];
            f.strideV = d.cover.strides[2];
            if (f.frameIndex == 0) {
                f.planeY = d.cover.planes[0];
                f.planeU = d.cover.planes[1];
                f.planeV = d.cover.planes[2];
            } else {
                f.planeY = std::move(d.cover.planes[0]);
                f.planeU = std::move(d.cover.planes[1]);
                f.planeV = std::move(d.cover.planes[2]);
                d.cover.width = 0;
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = d.output.encodeVideo(f.frameIndex, f.planeY.data(), f.planeU.data(), f.planeV.data(), f.strideY,
                                            f.strideU, f.strideV);
        d.videoNs += elapsedNs(t0);
        if (rc < 0) {
            SPDLOG_ERROR("ExportEncodeSink: encodeYuv420 failed at frame {}: {}", f.frameIndex, rc);
            return d.fail(kEncoderFail);
        }
        if (d.output.writeError() != 0) return d.fail(kWriteFail);
        ++d.framesEncoded;
    }
    if (d.hasAudio && f.audioFrameCount > 0 && !f.audioSamples.empty()) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = d.output.pushAudio(f.audioStartSample, f.audioSamples.data(), f.audioFrameCount);
        d.audioNs += elapsedNs(t0);
        if (d.output.writeError() != 0) return d.fail(kWriteFail);
        // Samples the encoder refused would be silently missing from the file.
        if (rc < 0) {
            SPDLOG_ERROR("ExportEncodeSink: audio push failed at frame {}: {}", f.frameIndex, rc);
            return d.fail(kAudioEncoderFail);
        }
    }
    return kExportOk;
}

int ExportEncodeSink::flushAndClose()
{
    Impl &d = *d_;
    if (!d.opened) return kExportNotStarted;
    if (d.stickyError != 0) return d.stickyError;
    if (!d.audioOnly) {
        if (const int rc = d.output.flushVideo(); rc < 0) {
            SPDLOG_ERROR("ExportEncodeSink: video encoder flush failed: {}", rc);
            return d.fail(kEncoderFail);
        }
    }
    if (d.hasAudio) {
        if (const int rc = d.output.flushAudio(); rc < 0) {
            SPDLOG_ERROR("ExportEncodeSink: audio encoder flush failed: {}", rc);
            return d.fail(kAudioEncoderFail);
        }
    }
    if (d.output.writeError() != 0) return d.fail(kWriteFail);
    if (const int rc = d.output.commit(); rc != kExportOk) return d.fail(rc);
    SPDLOG_INFO("ExportEncodeSink: done. frames={} venc={} aenc={}", d.framesEncoded,
                formatPhase(d.videoNs, d.framesEncoded), formatPhase(d.audioNs, d.framesEncoded));
    return kExportOk;
}

} // namespace jx
