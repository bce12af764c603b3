#include "core/audio/denoise/AudioDenoiseJob.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include "core/MediaSourceReader.h"
#include "core/audio/AacFileWriter.h"
#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/denoise/AudioDenoiseModelLocator.h"
#include "core/audio/denoise/DeepFilterDenoiser.h"
#include "utils/Log.h"
#include "utils/WorkerThread.h"

namespace jx::core::audio::denoise {

namespace fs = std::filesystem;

// Shared by the job and its runnable; strings are copies, the cache is shared.
struct AudioDenoiseJob::Shared {
    std::mutex receiverMutex;
    AudioDenoiseJob *receiver = nullptr;  // guarded by receiverMutex; null once the job is going away
    fs::path source;
    int32_t level = 1;
    std::shared_ptr<AudioDenoiseCache> cache;
    fs::path sidecar;
    std::atomic<bool> cancel{false};
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false; // guarded by doneMutex; the runnable's last act
    QString sourceFile;

    void markDone() {
        std::lock_guard lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    }
    bool waitDone(std::chrono::milliseconds timeout) {
        std::unique_lock lock(doneMutex);
        return doneChanged.wait_for(lock, timeout, [this] { return done; });
    }

    // Queues a signal onto the job's thread, only while the job is alive;
    // Qt drops calls still queued when it is destroyed.
    template <class Emit> void post(Emit emit) {
        std::lock_guard lock(receiverMutex);
        if (!receiver) return;
        QMetaObject::invokeMethod(receiver, [job = receiver, emit] { emit(job); }, Qt::QueuedConnection);
    }
    void postFinished(bool ok) {
        post([file = sourceFile, ok](AudioDenoiseJob *job) { Q_EMIT job->finished(file, ok); });
    }
    void postProgress(int percent) {
        post([file = sourceFile, percent](AudioDenoiseJob *job) { Q_EMIT job->progress(file, percent); });
    }
};

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kChannels = 2;

using Shared = AudioDenoiseJob::Shared;

bool openSource(Shared &s, MediaSourceReader &reader, int64_t &durationUs) {
    reader.setTargetAudioFormat(kRate, kChannels);
    if (reader.open(s.source.string()) != 0) {
        SPDLOG_ERROR("AudioDenoiseJob: MediaSourceReader::open failed for '{}'", s.source.string());
        s.postFinished(false);
        return false;
    }
    const MediaSourceReader::Info info = reader.info();
    if (!info.hasAudio) {
        SPDLOG_WARN("AudioDenoiseJob: source '{}' has no audio stream; nothing to denoise.", s.source.string());
        s.postFinished(false);
        return false;
    }
    durationUs = std::max<int64_t>(0, info.durationUs);
    return true;
}

bool streamChunks(Shared &s, MediaSourceReader &reader, DeepFilterDenoiser &denoiser,
                  AudioDenoiseCache::Writer &writer, int64_t durationUs) {
    int64_t position = 0;
    int lastPercent = -1;
    const auto fail = [&] {
        writer.discard();
        s.postFinished(false);
        return false;
    };
    for (;;) {
        if (s.cancel.load()) {
            SPDLOG_INFO("AudioDenoiseJob: canceled for {}", s.source.string());
            return fail();
        }
        AudioPcmS16 block;
        int status = 0;
        const int rc = reader.readAudioPcmAt(position, AudioDenoiseJob::kChunkFrames, &block, &status);
        if (rc < 0 || status == 2) {
            SPDLOG_ERROR("AudioDenoiseJob: read error rc={} at currentUs={}", rc, position);
            return fail();
        }
        if (block.channels > 0 && block.frameCount() > 0) {
            AudioPcmS16 denoised;
            if (!denoiser.process(block, denoised)) {
                SPDLOG_ERROR("AudioDenoiseJob: denoiser rejected chunk at {}", position);
                return fail();
            }
            if (!writer.append(denoised)) return fail();
        }
        if (status == 1) return true;
        position += AudioDenoiseJob::kChunkUs;
        if (durationUs > 0) {
            const int percent = int(std::min<int64_t>(99, position * 100 / durationUs));
            if (percent != lastPercent) {
                s.postProgress(percent);
                lastPercent = percent;
            }
        }
    }
}

void writeSidecarM4a(const fs::path &cacheFile, const fs::path &sidecar) {
    std::error_code ec;
    fs::create_directories(sidecar.parent_path(), ec);
    if (ec) {
        SPDLOG_WARN("AudioDenoiseJob: cannot create Denoise/ dir '{}': {}", sidecar.parent_path().string(),
                    ec.message());
        return;
    }
    std::ifstream in(cacheFile, std::ios::binary | std::ios::ate);
    if (!in.is_open()) {
        SPDLOG_WARN("AudioDenoiseJob: cannot open PCM cache '{}' for .m4a encoding", cacheFile.string());
        return;
    }
    const int64_t size = int64_t(in.tellg());
    in.seekg(0);
    if (size / 4 <= 0) {
        SPDLOG_WARN("AudioDenoiseJob: PCM cache '{}' is empty; skipping .m4a", cacheFile.string());
        return;
    }
    const std::string partial = sidecar.string() + ".partial";
    AacFileWriter out;
    AacFileWriter::Step failedStep = AacFileWriter::Step::None;
    if (out.open(partial, "ipod", &failedStep) != 0) {
        switch (failedStep) {
        case AacFileWriter::Step::EncoderOpen:
            SPDLOG_WARN("AudioDenoiseJob: AVAudioEncoder::open failed for '{}'", sidecar.string());
            break;
        case AacFileWriter::Step::MuxerInit:
            SPDLOG_WARN("AudioDenoiseJob: AVMuxer::init failed for '{}'", partial);
            break;
        case AacFileWriter::Step::AddStream:
            SPDLOG_WARN("AudioDenoiseJob: AVMuxer::addStream failed for '{}'", partial);
            break;
        default:
            SPDLOG_WARN("AudioDenoiseJob: AVMuxer::open failed for '{}'", partial);
            break;
        }
        fs::remove(partial, ec);
        return;
    }
    static const char *kWriteError = "AudioDenoiseJob: .m4a packet write failed";
    bool ok = true;
    std::vector<char> bytes(16384);
    while (ok && in.good()) {
        in.read(bytes.data(), std::streamsize(bytes.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        const int32_t frames = int32_t(got / 4);
        if (out.push(reinterpret_cast<const int16_t *>(bytes.data()), frames, kWriteError) < 0) ok = false;
        ok = ok && !out.writeFailed();
    }
    int flushRc = 0, closeRc = 0;
    if (ok) {
        out.finish(kWriteError, &flushRc, &closeRc);
        ok = !out.writeFailed() && closeRc == 0;
    } else {
        out.release();
    }
    if (ok) {
        fs::rename(partial, sidecar, ec);
        if (!ec) {
            SPDLOG_INFO("AudioDenoiseJob: .m4a sidecar written '{}'", sidecar.string());
            return;
        }
        SPDLOG_WARN("AudioDenoiseJob: rename '{}' -> '{}' failed: {}", partial, sidecar.string(), ec.message());
    } else {
        SPDLOG_WARN("AudioDenoiseJob: .m4a encode failed for '{}'; removing partial", partial);
    }
    fs::remove(partial, ec);
}

bool finalizeAndFinish(Shared &s, DeepFilterDenoiser &denoiser, AudioDenoiseCache::Writer &writer) {
    AudioPcmS16 tail;
    if (!denoiser.flush(tail)) {
        SPDLOG_WARN("AudioDenoiseJob: flush reported failure (tail discarded) for {}", s.source.string());
        tail = AudioPcmS16{};
    }
    if (!writer.append(tail)) {
        writer.discard();
        s.postFinished(false);
        return false;
    }
    if (!writer.finish()) {
        s.postFinished(false);
        return false;
    }
    if (!s.sidecar.empty()) writeSidecarM4a(s.cache->cachePathFor(s.source.string(), s.level), s.sidecar);
    s.postProgress(100);
    s.postFinished(true);
    return true;
}

// The fast path: the cache refilled from an earlier run's sidecar, no denoising.
bool tryDecodeSidecarM4a(Shared &s) {
    std::error_code ec;
    if (s.sidecar.empty() || !fs::exists(s.sidecar, ec)) return false;
    auto writer = s.cache->openWriter(s.source.string(), s.level);
    if (!writer) {
        SPDLOG_WARN("AudioDenoiseJob: sidecar fast-path: cache writer open failed; falling back to AI denoise for '{}'",
                    s.source.string());
        return false;
    }
    MediaSourceReader reader;
    reader.setTargetAudioFormat(kRate, kChannels);
    if (reader.open(s.sidecar.string()) != 0) {
        SPDLOG_WARN("AudioDenoiseJob: sidecar fast-path: cannot open '{}'; falling back to AI denoise",
                    s.sidecar.string());
        return false;
    }
    int64_t position = 0;
    bool end = false;
    for (;;) {
        if (s.cancel.load()) {
            writer->discard();
            return false;
        }
        if (end) {
            if (!writer->finish()) return false;
            SPDLOG_INFO("AudioDenoiseJob: sidecar fast-path done for '{}' (skipped AI denoise)", s.source.string());
            s.postProgress(100);
            s.postFinished(true);
            return true;
        }
        AudioPcmS16 block;
        int status = 0;
        const int rc = reader.readAudioPcmAt(position, AudioDenoiseJob::kChunkFrames, &block, &status);
        if (rc < 0 || status == 2) {
            SPDLOG_WARN("AudioDenoiseJob: sidecar fast-path: read error rc={} at {}us; falling back", rc, position);
            writer->discard();
            return false;
        }
        if (block.channels > 0 && block.frameCount() > 0) {
            if (!writer->append(block)) {
                writer->discard();
                return false;
            }
            position += block.frameCount() * 1'000'000 / kRate;
        }
        if (status == 1) end = true;
    }
}

void runImpl(Shared &s) {
    s.post([file = s.sourceFile](AudioDenoiseJob *job) { Q_EMIT job->started(file); });
    if (tryDecodeSidecarM4a(s)) return;
    const fs::path model = findDfn3ModelTarball();
    if (model.empty()) {
        SPDLOG_ERROR("AudioDenoiseJob: model not located; aborting for {}", s.source.string());
        s.postFinished(false);
        return;
    }
    DeepFilterDenoiser denoiser(model.string(), s.level);
    if (!denoiser.isModelLoaded()) {
        SPDLOG_ERROR("AudioDenoiseJob: denoiser failed to load model '{}'; aborting", model.string());
        s.postFinished(false);
        return;
    }
    MediaSourceReader reader;
    int64_t durationUs = 0;
    if (!openSource(s, reader, durationUs)) return;
    auto writer = s.cache->openWriter(s.source.string(), s.level);
    if (!writer) {
        SPDLOG_ERROR("AudioDenoiseJob: cache writer open failed for '{}'", s.source.string());
        s.postFinished(false);
        return;
    }
    if (streamChunks(s, reader, denoiser, *writer, durationUs)) finalizeAndFinish(s, denoiser, *writer);
}

class JobRunnable : public QRunnable {
public:
    explicit JobRunnable(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { setAutoDelete(true); }
    void run() override {
        if (runGuarded("AudioDenoiseJob", [this] { runImpl(*shared_); })) {
            SPDLOG_ERROR("AudioDenoiseJob: unexpected failure for {}", shared_->source.string());
            shared_->postFinished(false);
        }
        shared_->markDone();
    }

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace

AudioDenoiseJob::AudioDenoiseJob(fs::path sourcePath, int32_t level, std::shared_ptr<AudioDenoiseCache> cache,
                                 fs::path sidecarPath, QObject *parent)
    : QObject(parent), source_(std::move(sourcePath)), level_(level), cache_(std::move(cache)),
      sidecar_(std::move(sidecarPath)) {}

AudioDenoiseJob::~AudioDenoiseJob() {
    if (!shared_) return;
    shared_->cancel.store(true);
    if (!shared_->waitDone(std::chrono::milliseconds(kDestroyWaitMs)))
        SPDLOG_WARN("AudioDenoiseJob: worker for '{}' still running after {} ms; its results will be dropped",
                    source_.string(), kDestroyWaitMs);
    std::lock_guard lock(shared_->receiverMutex);
    shared_->receiver = nullptr;
}

void AudioDenoiseJob::start() {
    const QString file = QString::fromStdString(source_.string());
    if (!cache_) {
        SPDLOG_ERROR("AudioDenoiseJob::start: null cache pointer");
        Q_EMIT finished(file, false);
        return;
    }
    if (started_.exchange(true)) return;
    auto shared = std::make_shared<Shared>();
    shared->receiver = this;
    shared->source = source_;
    shared->level = level_;
    shared->cache = cache_;
    shared->sidecar = sidecar_;
    shared->sourceFile = file;
    shared_ = shared;
    QThreadPool::globalInstance()->start(new JobRunnable(std::move(shared)), 0);
}

void AudioDenoiseJob::cancel() {
    if (shared_) shared_->cancel.store(true);
}

} // namespace jx::core::audio::denoise
