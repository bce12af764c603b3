#pragma once
// Measuring test tones: generation, RMS, the frequency of the strongest
// spectral peak (Hann-windowed FFT with parabolic interpolation) and the
// magnitude at one frequency. Header-only so benchmarks can use it too.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace jx::test {

inline constexpr double kTonePi = 3.14159265358979323846;

// Interleaved int16 sine on every channel.
inline std::vector<int16_t> makeTone(double hz, double amplitude, int64_t frames, int rate, int channels,
                                     int64_t firstFrame = 0) {
    std::vector<int16_t> out(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * kTonePi * hz * double(i + firstFrame) / rate);
        for (int c = 0; c < channels; ++c) out[size_t(i * channels + c)] = int16_t(std::lround(v));
    }
    return out;
}

// One channel of interleaved int16 as floats in -1..1.
inline std::vector<double> channelOf(const std::vector<int16_t> &interleaved, int channels, int channel = 0) {
    std::vector<double> out;
    out.reserve(interleaved.size() / size_t(channels));
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels)) out.push_back(interleaved[i] / 32768.0);
    return out;
}

inline double rmsOf(const std::vector<double> &x, size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, x.size());
    if (begin >= end) return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += x[i] * x[i];
    return std::sqrt(sum / double(end - begin));
}

inline void fftInPlace(std::vector<std::complex<double>> &a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kTonePi / double(len);
        const std::complex<double> wlen(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wlen;
            }
        }
    }
}

// Frequency (Hz) of the strongest peak above minHz.
inline double dominantFrequency(const std::vector<double> &x, int rate, double minHz = 20.0) {
    size_t n = 1;
    while (n < x.size() * 2) n <<= 1;  // zero-padded for a finer grid
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kTonePi * double(i) / double(x.size() - 1));
        a[i] = x[i] * w;
    }
    fftInPlace(a);
    const size_t first = std::max<size_t>(1, size_t(minHz * double(n) / rate));
    size_t best = first;
    for (size_t k = first; k < n / 2 - 1; ++k)
        if (std::abs(a[k]) > std::abs(a[best])) best = k;
    const double l = std::log(std::abs(a[best - 1]) + 1e-30), c = std::log(std::abs(a[best]) + 1e-30),
                 r = std::log(std::abs(a[best + 1]) + 1e-30);
    const double denom = l - 2.0 * c + r;
    const double shift = denom != 0.0 ? 0.5 * (l - r) / denom : 0.0;
    return (double(best) + shift) * rate / double(n);
}

// Amplitude of the component at hz (Goertzel over the whole span, Hann-windowed).
inline double amplitudeAt(const std::vector<double> &x, double hz, int rate, size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, x.size());
    if (begin >= end) return 0.0;
    const size_t n = end - begin;
    std::complex<double> acc(0.0);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kTonePi * double(i) / double(n - 1));
        acc += x[begin + i] * w * std::polar(1.0, -2.0 * kTonePi * hz * double(i) / rate);
        windowSum += w;
    }
    return 2.0 * std::abs(acc) / windowSum;
}

} // namespace jx::test
