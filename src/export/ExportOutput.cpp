#include "export/ExportOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "av/HwDevicePool.h"
#include "export/CoverBake.h"
#include "utils/Log.h"

namespace jx {

namespace fs = std::filesystem;

bool zeroCopyDisabledByEnv(const char *value)
{
    if (!value) return false;
    std::string v(value);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return v == "0" || v == "false" || v == "off" || v == "no";
}

namespace {

// The GPU route (NV12 converted by a shader, uploaded into CUDA frames, fed
// to NVENC) is refused early, in this order, so the software path starts
// without a failed GPU allocation. This build carries no CUDA upload graph,
// so a machine that passes every check still falls back to software.
void decideZeroCopy(const ExportConfig &c, bool sink)
{
    const char *env = std::getenv("JX_EXPORT_ZERO_COPY");
    if (zeroCopyDisabledByEnv(env)) {
        if (!sink) SPDLOG_INFO("ExportPipeline: zero-copy CUDA NVENC disabled via env JX_EXPORT_ZERO_COPY={}", env);
        return;
    }
    if (std::find(c.encoderChain.begin(), c.encoderChain.end(), "h264_nvenc") == c.encoderChain.end()) {
        if (!sink) SPDLOG_DEBUG("ExportPipeline: zero-copy CUDA NVENC skipped (h264_nvenc not in codec preference chain)");
        return;
    }
    const bool cudaInput = c.cudaZeroCopyInput;
    const bool cudaDevice = cudaInput && av::sharedDevice(AV_HWDEVICE_TYPE_CUDA) != nullptr;
    if (!cudaInput || !cudaDevice) {
        if (!sink)
            SPDLOG_INFO("ExportPipeline: zero-copy CUDA NVENC unavailable (cuda_input={} cuda_dev={}); using sw "
                        "sws_scale path",
                        cudaInput, cudaDevice);
        return;
    }
    if (sink) {
        SPDLOG_WARN("ExportEncodeSink: CUDA graph init failed ({}); using sw path", AVERROR(ENOSYS));
    } else {
        SPDLOG_WARN("ExportPipeline: zero-copy CUDA graph init failed ({}); falling back to sw sws_scale for this run",
                    AVERROR(ENOSYS));
    }
}

} // namespace

ExportOutput::ExportOutput(const char *logTag) : tag_(logTag)
{
    videoCallback_ = [this](AVPacket *p) { writePacket(p, videoStream_, venc_.codecContext(), "video"); };
    audioCallback_ = [this](AVPacket *p) { writePacket(p, audioStream_, aenc_.codecContext(), "audio"); };
}

ExportOutput::~ExportOutput()
{
    if (!committed_) abandon();
}

std::string ExportOutput::temporarySibling(const std::string &outputPath)
{
    const fs::path p = fs::path(outputPath);
    const std::string name = "." + p.stem().string() + ".exporting" + p.extension().string();
    return (p.parent_path() / fs::path(name)).string();
}

void ExportOutput::writePacket(AVPacket *packet, int streamIndex, AVCodecContext *codec, const char *kind)
{
    if (writeError_ != 0 || !packet || !codec) return;
    packet->stream_index = streamIndex;
    // Every picture lasts one frame; without a duration the container's edit
    // list ends at the last picture's start and players drop that picture.
    if (packet->duration <= 0 && streamIndex == videoStream_) packet->duration = 1;
    av_packet_rescale_ts(packet, codec->time_base, muxer_.streamTimeBase(streamIndex));
    const int rc = muxer_.writePacket(packet);
    if (rc < 0) {
        SPDLOG_ERROR("{}: mux write ({}) failed: {}", tag_, kind, rc);
        writeError_ = rc;
    }
}

int ExportOutput::open(const ExportConfig &c, int32_t gopSize)
{
    const bool sink = std::string(tag_) == "ExportEncodeSink";
    finalPath_ = c.outputPath;
    tempPath_ = temporarySibling(c.outputPath);
    std::error_code ec;
    fs::remove(fs::path(tempPath_), ec); // a leftover of a crashed export
    // The container follows the final name's extension.
    std::string hint;
    const std::string ext = fs::path(c.outputPath).extension().string();
    if (!ext.empty()) {
        if (const AVOutputFormat *f = av_guess_format(nullptr, c.outputPath.c_str(), nullptr)) hint = f->name;
    }
    if (const int rc = muxer_.init(tempPath_, hint); rc < 0) {
        SPDLOG_ERROR("{}: muxer.init({}) failed: {}", tag_, c.outputPath, rc);
        return kContainerFail;
    }
    if (AVFormatContext *fmt = muxer_.formatContext(); fmt && fmt->priv_data &&
                                                       (std::string(fmt->oformat->name).find("mp4") != std::string::npos ||
                                                        std::string(fmt->oformat->name).find("mov") != std::string::npos)) {
        // The index goes in front of the media so that players can start
        // before the whole file has arrived.
        av_opt_set(fmt->priv_data, "movflags", "+faststart", 0);
    }
    if (!c.audioOnly) {
        AVVideoEncoder::Config vc;
        vc.width = c.width;
        vc.height = c.height;
        vc.fps = c.fps;
        vc.bitRate = c.videoBitRate;
        vc.gopSize = gopSize;
        vc.maxBFrames = 0;
        vc.constrainPeak = true;
        venc_.setConfig(vc);
        decideZeroCopy(c, sink);
        const int rc = c.encoderChain.empty() ? venc_.openDefaultChain() : venc_.open(c.encoderChain);
        if (rc < 0 || !venc_.isOpen()) {
            SPDLOG_ERROR("{}: venc.open failed: {}", tag_, rc);
            return kEncoderFail;
        }
        if (sink) {
            SPDLOG_INFO("{}: video encoder={} ({}x{}@{}fps, {}bps)", tag_, venc_.codecName(), c.width, c.height, c.fps,
                        c.videoBitRate);
        } else {
            SPDLOG_INFO("{}: video encoder = {} ({}x{}@{}fps, {} bps)", tag_, venc_.codecName(), c.width, c.height,
                        c.fps, c.videoBitRate);
        }
        // Pictures are converted with BT.709 into limited range; say so in the
        // container, so players do not guess BT.601 for small sizes.
        AVCodecContext *ctx = venc_.codecContext();
        ctx->color_primaries = AVCOL_PRI_BT709;
        ctx->color_trc = AVCOL_TRC_BT709;
        ctx->colorspace = AVCOL_SPC_BT709;
        ctx->color_range = AVCOL_RANGE_MPEG;
        videoStream_ = muxer_.addStream(ctx);
        if (videoStream_ < 0) return kContainerFail;
    }
    if (c.includeAudio || c.audioOnly) {
        AVAudioEncoder::Config ac;
        ac.sampleRate = c.audioSampleRate;
        ac.channels = c.audioChannels;
        ac.bitRate = c.audioBitRate;
        ac.codec = c.audioOnly ? AVAudioEncoder::Codec::MP3 : AVAudioEncoder::Codec::AAC;
        aenc_.setConfig(ac);
        if (const int rc = aenc_.open(); rc < 0) {
            SPDLOG_ERROR("{}: aenc.open failed: {}", tag_, rc);
            return kAudioEncoderFail;
        }
        audioStream_ = muxer_.addStream(aenc_.codecContext());
        if (audioStream_ < 0) return kContainerFail;
    }
    if (!c.audioOnly) {
        std::vector<uint8_t> jpeg;
        if (!c.coverPath.empty()) {
            encodeCoverArtJpeg(c.coverPath, c.width, c.height, c.canvasWidth, c.canvasHeight, c.fitMode, &jpeg);
        } else {
            jpeg = c.coverJpeg;
        }
        if (!jpeg.empty()) muxer_.addCoverArt(jpeg, c.width, c.height); // a refusal only costs the cover art
    }
    if (const int rc = muxer_.open(); rc < 0) {
        SPDLOG_ERROR("{}: muxer.open failed: {}", tag_, rc);
        return kContainerFail;
    }
    return kExportOk;
}

int ExportOutput::encodeVideo(int64_t pts, const uint8_t *y, const uint8_t *u, const uint8_t *v, int strideY,
                              int strideU, int strideV)
{
    return venc_.encodeYuv420(pts, y, u, v, strideY, strideU, strideV, videoCallback_);
}

int ExportOutput::pushAudio(int64_t position, const int16_t *samples, int frames)
{
    return aenc_.pushSamples(position, samples, frames, audioCallback_);
}

int ExportOutput::flushVideo() { return venc_.isOpen() ? venc_.flush(videoCallback_) : 0; }

int ExportOutput::flushAudio() { return aenc_.isOpen() ? aenc_.flush(audioCallback_) : 0; }

int ExportOutput::commit()
{
    if (const int rc = muxer_.close(); rc < 0) {
        SPDLOG_ERROR("{}: muxer.close (trailer) failed: {}", tag_, rc);
        removeTemporary();
        return kWriteFail;
    }
    std::error_code ec;
    fs::rename(fs::path(tempPath_), fs::path(finalPath_), ec);
    if (ec) {
        SPDLOG_ERROR("{}: moving the finished file to '{}' failed: {}", tag_, finalPath_, ec.message());
        removeTemporary();
        return kWriteFail;
    }
    committed_ = true;
    return kExportOk;
}

void ExportOutput::abandon()
{
    if (committed_ || tempPath_.empty()) return;
    const PacketCallback drop = [](AVPacket *) {};
    if (venc_.isOpen()) venc_.flush(drop);
    if (aenc_.isOpen()) aenc_.flush(drop);
    muxer_.close();
    removeTemporary();
}

void ExportOutput::removeTemporary()
{
    if (tempPath_.empty()) return;
    std::error_code ec;
    fs::remove(fs::path(tempPath_), ec);
}

} // namespace jx
