#pragma once
// A waveform series that may be absent: "no series known" and "a file that
// gave no sound" (present, empty) are different answers.

#include <cstdint>
#include <utility>
#include <vector>

namespace jx {

// Values per second of audio in every waveform series.
inline constexpr int kPictogramRate = 480;

struct Pictogram {
    std::vector<float> values;
    bool present = false;

    static Pictogram absent() { return {}; }
    static Pictogram of(std::vector<float> v) { return {std::move(v), true}; }
};

// The part of a series that covers [startUs, startUs + durationUs): a view
// (first value, count) into the caller's series; (nullptr, 0) when empty.
std::pair<const float *, std::size_t> pictogramWindow(const std::vector<float> &series, int64_t startUs,
                                                      int64_t durationUs);

} // namespace jx
