#pragma once
// Denoises one source file at one level in the background: fills the
// denoised-audio cache and keeps an AAC ".m4a" sidecar of the result, from
// which a later run refills the cache without running the suppressor.
//
// The job object lives on the GUI thread; the work runs on Qt's global pool.
// The runnable's results are queued to the job only while it is alive: the
// job's destructor withdraws it (under the shared state's lock) before the
// object goes, so a runnable outliving the destructor's 1000 ms wait posts
// nothing. The cache is shared, so it lives as long as the longest user.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <QObject>
#include <QString>

namespace jx::core::audio::denoise {

class AudioDenoiseCache;

class AudioDenoiseJob : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kChunkFrames = 9600;  // 200 ms at 48 kHz
    static constexpr int64_t kChunkUs = 200'000;
    static constexpr int kDestroyWaitMs = 1000;

    // `level` is already sanitised; an empty sidecar path writes no sidecar.
    AudioDenoiseJob(std::filesystem::path sourcePath, int32_t level, std::shared_ptr<AudioDenoiseCache> cache,
                    std::filesystem::path sidecarPath, QObject *parent = nullptr);
    ~AudioDenoiseJob() override;

    // Runs the job once on the global thread pool.
    void start();
    void cancel();

    struct Shared;

Q_SIGNALS:
    void started(QString sourceFile);
    void progress(QString sourceFile, int percent);
    void finished(QString sourceFile, bool ok);

private:
    std::filesystem::path source_;
    int32_t level_;
    std::shared_ptr<AudioDenoiseCache> cache_;
    std::filesystem::path sidecar_;
    std::shared_ptr<Shared> shared_;
    std::atomic<bool> started_{false};
};

} // namespace jx::core::audio::denoise
