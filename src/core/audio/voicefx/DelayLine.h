#pragma once
// Fixed-capacity float delay line with linear interpolation, the building
// block of every delay of the voice effects. The write pointer steps
// backwards; a read uses the pointer's position after the last write, so in
// read-then-write order a delay of 1 returns the previous input and in
// write-then-read order the current one. Memory is inline: nothing allocates
// while processing.

#include <array>
#include <cmath>
#include <cstddef>

namespace jx::voicefx {

template <size_t Capacity>
class DelayLine {
public:
    static constexpr size_t kCapacity = Capacity;

    void init() {
        buf_.fill(0.0f);
        write_ = 0;
        intDelay_ = 1;
        fraction_ = 0.0f;
    }

    // Integer part and fraction of d; an integer part outside the line is
    // clamped to the longest delay (clamped, never wrapped).
    void setDelay(float d) {
        const float whole = std::trunc(d);
        if (!(whole >= 0.0f) || whole > float(Capacity - 1)) {
            intDelay_ = Capacity - 1;
            fraction_ = 0.0f;
            return;
        }
        intDelay_ = size_t(whole);
        fraction_ = d - whole;
    }

    float read() const {
        const float a = buf_[(write_ + intDelay_) % Capacity];
        const float b = buf_[(write_ + intDelay_ + 1) % Capacity];
        return a + (b - a) * fraction_;
    }

    void write(float x) {
        buf_[write_] = x;
        write_ = (write_ + Capacity - 1) % Capacity;
    }

    size_t integerDelay() const { return intDelay_; }
    float fractionalDelay() const { return fraction_; }

private:
    std::array<float, Capacity> buf_{};
    size_t write_ = 0;
    size_t intDelay_ = 1;
    float fraction_ = 0.0f;
};

} // namespace jx::voicefx
