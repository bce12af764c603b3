#include "core/audio/VoiceRecorder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "core/audio/AacFileWriter.h"
#include "core/audio/CaptureRing.h"
#include "utils/Log.h"

namespace jx::core::audio {

namespace fs = std::filesystem;

VoiceRecorder::VoiceRecorder(QObject *parent) : QObject(parent) {}

VoiceRecorder::~VoiceRecorder() { abort(); }

int VoiceRecorder::prepare(const fs::path &outputPath) {
    if (!AudioCaptureDevice::hasInputDevice()) {
        SPDLOG_WARN("VoiceRecorder::prepare: no microphone device enumerated");
        return -1;
    }
    capture_.close();
    stopEncodeTimer();
    output_ = outputPath;
    ring_ = std::make_unique<CaptureRing>(kRingSamples);
    writer_ = std::make_unique<AacFileWriter>();
    stopRequested_.store(false);
    abortStarted_.store(false);
    recording_.store(false);
    takeFinished_ = false;

    AacFileWriter::Step failed = AacFileWriter::Step::None;
    const int rc = writer_->open(outputPath.string(), "mp4", &failed);
    if (rc != 0) {
        switch (failed) {
        case AacFileWriter::Step::EncoderOpen:
            SPDLOG_ERROR("VoiceRecorder::prepare: encoder open failed: {}", rc);
            break;
        case AacFileWriter::Step::MuxerInit:
            SPDLOG_ERROR("VoiceRecorder::prepare: muxer.init failed: {}", rc);
            break;
        case AacFileWriter::Step::AddStream:
            SPDLOG_ERROR("VoiceRecorder::prepare: muxer.addStream failed");
            break;
        default:
            SPDLOG_ERROR("VoiceRecorder::prepare: muxer.open failed: {}", rc);
            break;
        }
        writer_.reset();
        return rc;
    }

    CaptureRing *ring = ring_.get();
    const int openRc = capture_.open({}, [ring](const int16_t *samples, int32_t frames) {
        if (frames > 0) ring->write(samples, size_t(frames) * AudioCaptureDevice::kChannels);
    });
    if (openRc != 0) {
        SPDLOG_ERROR("VoiceRecorder::prepare: capture device open failed");
        writer_.reset();  // the file keeps its header
        ring_.reset();
        return openRc;
    }
    scratch_.assign(kScratchSamples, 0);

    encodeTimer_ = new QTimer(this);
    connect(encodeTimer_, &QTimer::timeout, this, &VoiceRecorder::encodeLoop);
    encodeTimer_->start(kEncodeIntervalMs);
    SPDLOG_INFO("VoiceRecorder::prepare: ready, output='{}'", outputPath.string());
    return 0;
}

void VoiceRecorder::startCapture() {
    recording_.store(true, std::memory_order_release);
    capture_.start();
}

void VoiceRecorder::encodeLoop() {
    if (!recording_.load(std::memory_order_acquire)) return;
    if (!ring_ || !writer_) return;
    const size_t got = ring_->read(scratch_.data(), scratch_.size());
    if (got > 0)
        writer_->push(scratch_.data(), int32_t(got / AudioCaptureDevice::kChannels),
                      "VoiceRecorder::encodeLoop: writePacket failed");
}

void VoiceRecorder::stop(StopCallback callback) {
    if (stopRequested_.exchange(true)) return;
    recording_.store(false, std::memory_order_release);
    capture_.close();
    runStop(std::move(callback));
}

void VoiceRecorder::runStop(StopCallback callback) {
    VoiceRecordResult result;
    if (ring_ && writer_) {
        std::vector<int16_t> tail(kRingSamples);
        const size_t got = ring_->read(tail.data(), tail.size());
        if (got > 0)
            writer_->push(tail.data(), int32_t(got / AudioCaptureDevice::kChannels),
                          "VoiceRecorder::runStop: tail writePacket failed");
    }
    if (writer_ && writer_->isOpen()) {
        int flushRc = 0, closeRc = 0;
        const int64_t frames = writer_->framesPushed();
        writer_->finish("VoiceRecorder::runStop: flush writePacket failed", &flushRc, &closeRc);
        const bool writeFailed = writer_->writeFailed();
        if (flushRc != 0 || closeRc != 0 || writeFailed) {
            result.error = writeFailed ? "mid-recording write failed" : "encode flush or mux close failed";
            SPDLOG_ERROR("VoiceRecorder::runStop: flushRc={} closeRc={} writeFailed={}", flushRc, closeRc,
                         writeFailed);
        } else {
            result.success = true;
            result.outputPath = output_;
            result.durationUs = frames * 1'000'000 / AudioCaptureDevice::kSampleRate;
        }
        takeFinished_ = true;
    } else {
        result.error = "recorder was not prepared";
    }
    releaseTake();
    if (callback)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback = std::move(callback), result] { callback(result); },
            Qt::QueuedConnection);
    stopEncodeTimer();
}

void VoiceRecorder::abort() {
    if (abortStarted_.exchange(true)) return;
    stopRequested_.store(true);
    recording_.store(false, std::memory_order_release);
    capture_.close();
    stopEncodeTimer();
    releaseTake();
    if (!takeFinished_ && !output_.empty()) {
        std::error_code ec;
        fs::remove(output_, ec);
    }
}

void VoiceRecorder::stopEncodeTimer() {
    if (!encodeTimer_) return;
    encodeTimer_->stop();
    encodeTimer_->deleteLater();
    encodeTimer_ = nullptr;
}

void VoiceRecorder::releaseTake() {
    if (writer_) writer_->release();  // closes an unfinished file without a trailer
    writer_.reset();
    ring_.reset();
}

} // namespace jx::core::audio
