#include "core/thumbs/PictogramGenerator.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/MediaSourceReader.h"
#include "core/thumbs/Pictogram.h"
#include "utils/TestFailureHook.h"

namespace jx {

void appendBlockPeaks(const int16_t *samples, int64_t frames, int channels, int sampleRate,
                      std::vector<int64_t> *peaks) {
    if (!samples || frames <= 0 || channels < 1 || sampleRate < 1 || !peaks) return;
    const int64_t values = (frames * kPictogramRate + sampleRate - 1) / sampleRate;
    for (int64_t k = 0; k < values; ++k) {
        const int64_t begin = k * sampleRate / kPictogramRate;
        const int64_t end = std::min(frames, (k + 1) * sampleRate / kPictogramRate);
        int64_t peak = 0;
        const int16_t *p = samples + begin * channels;
        const int16_t *e = samples + std::max(begin, end) * channels;
        for (; p < e; ++p) peak = std::max<int64_t>(peak, std::abs(int32_t(*p)));
        peaks->push_back(peak);
    }
}

double peakPercentile(const std::vector<int64_t> &peaks, double fraction) {
    if (peaks.empty()) return 0.0;
    std::vector<int64_t> sorted(peaks);
    std::sort(sorted.begin(), sorted.end());
    const int64_t n = int64_t(sorted.size());
    const int64_t k = std::clamp<int64_t>(int64_t(std::ceil(double(n) * fraction)), 1, n);
    return double(sorted[std::size_t(k - 1)]);
}

std::vector<float> normalizeLevels(const std::vector<int64_t> &peaks) {
    const std::size_t n = peaks.size();
    if (n == 0) return {};
    const int64_t largest = *std::max_element(peaks.begin(), peaks.end());
    if (largest == 0) return std::vector<float>(n, 0.0f);
    double reference = peakPercentile(peaks, 0.95);
    if (reference <= 0) reference = double(largest);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::pow(std::clamp(double(peaks[i]) / reference, 0.0, 1.0), 0.65);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double prev = v[i == 0 ? 0 : i - 1];
        const double next = v[i + 1 < n ? i + 1 : n - 1];
        out[i] = float(std::clamp(0.14 * prev + 0.72 * v[i] + 0.14 * next, 0.0, 1.0));
    }
    return out;
}

PictogramGenerator::Result PictogramGenerator::generate(const std::string &path,
                                                        const std::atomic<bool> *cancel) const {
    Result result;
    if (path.empty()) return result;
    MediaSourceReader reader;
    const int rc = reader.open(path);
    if (rc != 0) {
        SPDLOG_WARN("PictogramGenerator: open '{}' failed: {}", path, rc);
        return result;
    }
    const MediaSourceReader::Info info = reader.info();
    if (!info.hasAudio) {
        result.status = NoAudioStream;
        return result;
    }
    const int rate = info.sampleRate;
    const int channels = info.channels;
    if (rate < 1 || channels < 1) {
        SPDLOG_WARN("PictogramGenerator: bad source format rate={} ch={}", rate, channels);
        result.status = DecoderFailed;
        return result;
    }
    // The reader only changes the sample format here, never the rate or the
    // channel count, so block boundaries are the file's own sample frames.
    reader.setTargetAudioFormat(rate, channels);
    // Known length in sample frames, so the last block's zero padding is cut.
    const int64_t totalFrames = info.durationUs > 0 ? (info.durationUs * rate + 999999) / 1000000 : -1;

    std::vector<int64_t> peaks;
    AudioPcmS16 block;
    int64_t framesRead = 0;
    for (int64_t second = 0;; ++second) {
        if (cancel && cancel->load()) {
            result.status = Cancelled;
            return result;
        }
        if (totalFrames >= 0 && framesRead >= totalFrames) break;
        int status = 0;
        // One second per read: its start is a whole number of microseconds, so
        // consecutive reads continue without a seek.
        testFailurePoint("pictogram.decode");
        const int prc = reader.readAudioPcmAt(second * 1000000, rate, &block, &status);
        if (prc < 0) {
            SPDLOG_WARN("PictogramGenerator: decode of '{}' failed at {} s: {}", path, second, prc);
            result.status = DecodeFailed;
            return result;
        }
        if (status == 1) break;
        int64_t frames = std::min<int64_t>(rate, block.frameCount());
        if (totalFrames >= 0) frames = std::min(frames, totalFrames - framesRead);
        appendBlockPeaks(block.samples.data(), frames, channels, rate, &peaks);
        framesRead += frames;
    }
    result.durationUs = framesRead * 1000000 / rate;
    result.levels = normalizeLevels(peaks);
    result.rawPeaks.reserve(peaks.size());
    for (int64_t p : peaks) result.rawPeaks.push_back(float(p) / 32767.0f);
    result.status = Ok;
    return result;
}

} // namespace jx
