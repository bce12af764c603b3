#include "core/audio/AacFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "av/AVAudioEncoder.h"
#include "av/AVMuxer.h"
#include "utils/Log.h"

namespace jx::core::audio {

AacFileWriter::AacFileWriter() = default;

AacFileWriter::~AacFileWriter() { release(); }

int AacFileWriter::open(const std::string &path, const std::string &format, Step *failed) {
    release();
    framesPushed_ = 0;
    writeFailed_ = false;
    auto fail = [&](Step step, int rc) {
        if (failed) *failed = step;
        release();
        return rc;
    };
    encoder_ = std::make_unique<AVAudioEncoder>();
    AVAudioEncoder::Config config;
    config.sampleRate = kSampleRate;
    config.channels = kChannels;
    config.bitRate = kBitRate;
    config.codec = AVAudioEncoder::Codec::AAC;
    encoder_->setConfig(config);
    if (const int rc = encoder_->open(); rc != 0) return fail(Step::EncoderOpen, rc);
    muxer_ = std::make_unique<AVMuxer>();
    if (const int rc = muxer_->init(path, format); rc != 0) return fail(Step::MuxerInit, rc);
    streamIndex_ = muxer_->addStream(encoder_->codecContext());
    if (streamIndex_ < 0) return fail(Step::AddStream, -1);
    if (const int rc = muxer_->open(); rc != 0) return fail(Step::MuxerOpen, rc);
    if (failed) *failed = Step::None;
    return 0;
}

bool AacFileWriter::isOpen() const { return encoder_ && muxer_ && muxer_->isOpen(); }

namespace {

PacketCallback writerOf(AVMuxer &muxer, int streamIndex, bool &writeFailed, const char *writeError) {
    return [&muxer, streamIndex, &writeFailed, writeError](AVPacket *packet) {
        packet->stream_index = streamIndex;
        av_packet_rescale_ts(packet, AVRational{1, AacFileWriter::kSampleRate}, muxer.streamTimeBase(streamIndex));
        if (muxer.writePacket(packet) != 0) {
            SPDLOG_ERROR("{}", writeError);
            writeFailed = true;
        }
    };
}

} // namespace

int AacFileWriter::push(const int16_t *samples, int32_t frames, const char *writeError) {
    if (!isOpen()) return -22;
    if (frames <= 0) return 0;
    const int rc = encoder_->pushSamples(framesPushed_, samples, frames,
                                         writerOf(*muxer_, streamIndex_, writeFailed_, writeError));
    if (rc >= 0) framesPushed_ += frames;
    return rc;
}

void AacFileWriter::finish(const char *writeError, int *flushRc, int *closeRc) {
    int flushCode = -22, closeCode = -22;
    if (isOpen()) {
        flushCode = encoder_->flush(writerOf(*muxer_, streamIndex_, writeFailed_, writeError));
        closeCode = muxer_->close();
    }
    if (flushRc) *flushRc = flushCode;
    if (closeRc) *closeRc = closeCode;
    release();
}

void AacFileWriter::release() {
    if (encoder_) encoder_->close();
    encoder_.reset();
    muxer_.reset();
    streamIndex_ = -1;
}

} // namespace jx::core::audio
