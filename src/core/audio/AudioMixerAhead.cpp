// AudioMixer, the mix-ahead half: the thread that renders blocks ahead of the
// device into the ring, the device callback that copies them out and advances
// the clock, and the flush that a seek makes.
//
// The callback (consumer) never waits: it takes no lock, allocates nothing,
// renders nothing and wakes no thread. The serial protocol with the GUI thread (flusher):
//   flusher: serial += 1; wait until consumerBusy is false; re-base the clock;
//            store the producer's base, then flushedSerial (release); wake.
//   consumer: consumerBusy = true; read the clock and serial; copy only
//            blocks of that serial; advance the clock by what it copied;
//            consumerBusy = false.
// Both sides use sequentially consistent accesses on serial and consumerBusy,
// so either the consumer sees the new serial (and drops old blocks) or the
// flusher waits until its copy and advance are done before it re-bases.

#include <algorithm>
#include <cstring>
#include <exception>

#include <SDL.h>

#include "core/audio/AudioMixer.h"
#include "core/audio/AudioMixerState.h"
#include "utils/Log.h"

namespace jx {

using core::audio::MixAheadRing;

void AudioMixer::wakeMixAhead() { d_->wakeSignal.release(); }

void AudioMixer::waitForCallbackCopy() const {
    while (d_->consumerBusy.load()) std::this_thread::yield();
}

void AudioMixer::flushAhead(const int64_t *seekUs) {
    State &d = *d_;
    d.serial.fetch_add(1);
    waitForCallbackCopy();
    if (seekUs) {
        const int64_t timeUs = *seekUs;
        const bool wasFallback = fallbackActive_.exchange(false);
        const int64_t now = steadyNowUs();
        devicePositionUs_.store(timeUs);
        positionRemainder_.store(0, std::memory_order_relaxed);
        lastPositionUpdateUs_.store(now);
        reportedPositionUs_.store(timeUs);
        fallbackAnchorPositionUs_.store(timeUs);
        fallbackAnchorTimeUs_.store(now);
        if (wasFallback) fallbackActive_.store(true);
    }
    d.flushBaseUs.store(devicePositionUs_.load(), std::memory_order_relaxed);
    d.flushBaseRemainder.store(positionRemainder_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    d.flushedSerial.store(d.serial.load(), std::memory_order_release);
    wakeMixAhead();
}

// Called by openOutputDevice with the new device still paused (and any old
// one closed), so no callback reads the ring while it is replaced.
void AudioMixer::startMixAhead(int32_t rate, int32_t channels) {
    stopMixAhead();
    d_->ring.reset();
    if (rate <= 0 || channels <= 0) return;
    d_->ring = std::make_unique<MixAheadRing>(kRingSlots, kBufferFrames, channels);
    d_->ringRate = rate;
    d_->blockOffset = 0;
    d_->primedSerial = ~uint64_t(0);
    flushAhead(nullptr);  // the producer starts where the clock stands
    // A pass that throws past its own guard leaves the ring empty: silence,
    // and the clock moves to the wall clock as for a stalled device.
    d_->mixAhead = WorkerThread("audio-mixahead", [this](std::stop_token stop) { mixAheadLoop(std::move(stop)); });
}

void AudioMixer::stopMixAhead() {
    if (d_->mixAhead.joinable()) {
        d_->mixAhead.requestStop();
        wakeMixAhead();
        d_->mixAhead.join();
    }
}

void AudioMixer::mixAheadLoop(std::stop_token stop) {
    // The mix moved here from the device thread, so it runs at the priority
    // SDL gives that thread: on a busy machine a lower one let the ring run
    // dry now and then. Without the right (no privilege, no rtkit) it stays
    // at normal priority.
    if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) != 0)
        SPDLOG_DEBUG("AudioMixer: mix-ahead thread keeps normal priority: {}", SDL_GetError());
    mixAheadPasses(stop);
}

void AudioMixer::mixAheadPasses(const std::stop_token &stop) {
    State &d = *d_;
    MixAheadRing &ring = *d.ring;
    const int32_t rate = d.ringRate;
    const int32_t channels = ring.channels();
    const int32_t frames = ring.framesPerBlock();
    uint64_t serial = ~uint64_t(0);
    int64_t baseUs = 0, baseRemainder = 0, framesSinceBase = 0;
    uint64_t freshFrom = 0;  // ring write count when this serial began
    uint64_t gapsLogged = d.callbackGaps.load(std::memory_order_relaxed);
    // Half a block: the lead never falls by more than one block between refills.
    const auto refillPeriod = std::chrono::microseconds(int64_t(frames) * 500'000 / rate);

    // A failing pass must not end playback: it is logged once and its block is
    // silence, so the device and the clock go on.
    const auto failed = [&](const char *what) {
        if (!d.failureLogged.exchange(true)) SPDLOG_ERROR("AudioMixer: mix pass failed: {}; playing silence", what);
    };

    while (!stop.stop_requested()) {
        const uint64_t s = d.flushedSerial.load(std::memory_order_acquire);
        if (s != serial) {
            serial = s;
            baseUs = d.flushBaseUs.load(std::memory_order_relaxed);
            baseRemainder = d.flushBaseRemainder.load(std::memory_order_relaxed);
            framesSinceBase = 0;
            freshFrom = ring.written();
        }
        if (const uint64_t gaps = d.callbackGaps.load(std::memory_order_relaxed); gaps != gapsLogged) {
            gapsLogged = gaps;
            SPDLOG_TRACE("[{}] callbackGap gapUs={}", "sampleAudioForDevice", d.lastGapUs.load());
        }

        const uint64_t fresh = ring.written() - std::max(ring.readCount(), freshFrom);
        const uint64_t lead = uint64_t(playing_.load() ? kAheadBlocks : kPausedAheadBlocks);
        MixAheadRing::Block *block = fresh < lead ? ring.writable() : nullptr;
        if (!block) {
            // Requests that came meanwhile are all answered by the next look at the state.
            if (d.wakeSignal.try_acquire_for(refillPeriod))
                while (d.wakeSignal.try_acquire()) {
                }
            continue;
        }
        // The clock counts whole frames with a carried rest; the blocks start
        // exactly where the clock will stand when the callback reaches them.
        const int64_t t = baseUs + (framesSinceBase * 1'000'000 + baseRemainder) / rate;
        try {
            renderBlock(t, frames, rate, channels, false, &block->samples);
        } catch (const std::exception &e) {
            failed(e.what());
            block->samples.assign(size_t(frames) * size_t(channels), 0);
        } catch (...) {
            failed("unknown exception");
            block->samples.assign(size_t(frames) * size_t(channels), 0);
        }
        block->serial = serial;
        block->frames = frames;
        d.blocksMixed.fetch_add(1, std::memory_order_relaxed);
        // A seek during the pass: render again for it rather than publish a block the callback would drop.
        if (d.flushedSerial.load(std::memory_order_acquire) != serial) continue;
        ring.publish();
        framesSinceBase += frames;
    }
}

void AudioMixer::sampleAudioForDevice(uint8_t *dst, int32_t len) {
    if (!dst || len <= 0) return;
    State &d = *d_;
    d.consumerBusy.store(true);
    d.callbacks.fetch_add(1, std::memory_order_relaxed);
    const int64_t startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
    const int64_t now = startNs / 1000;
    if (d.lastCallUs > 0 && now - d.lastCallUs > kCallbackGapLogUs) {
        d.lastGapUs.store(now - d.lastCallUs, std::memory_order_relaxed);
        d.callbackGaps.fetch_add(1, std::memory_order_relaxed);  // logged by the mix-ahead thread
    }
    d.lastCallUs = now;

    MixAheadRing *ring = d.ring.get();
    const int32_t channels = ring ? ring->channels() : 0;
    const int32_t frames = channels > 0 ? len / (2 * channels) : 0;
    int32_t filled = 0;
    auto *out = reinterpret_cast<int16_t *>(dst);  // SDL hands out buffers aligned for any sample format
    if (ring && frames > 0) {
        if (hold_.load()) {
            // Held: the clock stands and nothing is consumed, so the ring
            // resumes exactly where the clock is when the hold ends.
            lastCallbackUs_.store(now);
        } else {
            const int64_t t0 = devicePositionUs_.load();
            const uint64_t serial = d.serial.load();
            while (filled < frames) {
                MixAheadRing::Block *block = ring->front();
                if (!block) break;
                if (block->serial != serial) {
                    ring->pop();
                    d.blockOffset = 0;
                    d.staleBlocks.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                const int32_t n = std::min(frames - filled, block->frames - d.blockOffset);
                std::memcpy(out + size_t(filled) * size_t(channels),
                            block->samples.data() + size_t(d.blockOffset) * size_t(channels),
                            size_t(n) * size_t(channels) * sizeof(int16_t));
                filled += n;
                d.blockOffset += n;
                if (d.blockOffset >= block->frames) {
                    ring->pop();
                    d.blockOffset = 0;
                }
            }
            if (filled > 0) {
                fadeDelivered(out, filled, channels);
                advancePosition(t0, filled, d.ringRate);
                lastCallbackUs_.store(now);
                d.primedSerial = serial;
            }
            // Short after this serial has sounded: the producer is late. Before
            // its first block (a seek, a start) the silence is the expected wait.
            if (filled < frames && d.primedSerial == serial && playing_.load())
                d.lateBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
    const size_t bytes = size_t(filled) * size_t(channels) * sizeof(int16_t);
    if (bytes < size_t(len)) std::memset(dst + bytes, 0, size_t(len) - bytes);
    d.consumerBusy.store(false);
    if (d.callbackTimer)
        d.callbackTimer(d.callbackTimerContext, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                         .count() -
                                                     startNs);
}

void AudioMixer::setCallbackTimer(CallbackTimer timer, void *context) {
    d_->callbackTimer = timer;
    d_->callbackTimerContext = context;
}

AudioMixer::DeviceStats AudioMixer::deviceStats() const {
    DeviceStats s;
    s.callbacks = d_->callbacks.load(std::memory_order_relaxed);
    s.lateBlocks = d_->lateBlocks.load(std::memory_order_relaxed);
    s.staleBlocks = d_->staleBlocks.load(std::memory_order_relaxed);
    s.blocksMixed = d_->blocksMixed.load(std::memory_order_relaxed);
    return s;
}

} // namespace jx
