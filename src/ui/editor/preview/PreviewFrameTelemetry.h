#pragma once
// Per-frame timing of the preview renderer: the phases of every rendered
// frame (preparation, plate preparation, plate bake, composition) summed over
// windows of 120 frames, a duration histogram around the 60 fps budget, and
// one info line per completed window. Render thread only; a few clock reads
// and additions per frame.

#include <array>
#include <chrono>
#include <cstdint>

#include "utils/Log.h"

namespace jx {

struct PreviewFrameTelemetry {
    static constexpr int kWindow = 120;
    static constexpr int64_t kBudgetNs = 16'666'667;  // one 60 Hz refresh

    // Stamps from the steady clock in nanoseconds, written by the renderer.
    int64_t frameStart = 0;
    int64_t prepEnd = 0;
    int64_t platePrepEnd = 0;
    int64_t plateBakeEnd = 0;

    int64_t prepSum = 0, prepCount = 0;
    int64_t platePrepSum = 0, platePrepCount = 0;
    int64_t plateBakeSum = 0, plateBakeCount = 0;
    int64_t composeSum = 0, composeCount = 0;
    int64_t totalSum = 0, frames = 0;
    // <= 8.3 ms | <= 16.7 | <= 25 | <= 33.3 | above
    std::array<int64_t, 5> bins{};
    int64_t overBudget = 0;
    int32_t windowCount = 0;

    static int64_t nowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void recordFrame() { recordFrameAt(nowNs()); }

    // The end of one blitted frame at `now`; logs and resets after the 120th.
    void recordFrameAt(int64_t now) {
        addPhase(prepEnd - frameStart, prepSum, prepCount);
        addPhase(platePrepEnd - prepEnd, platePrepSum, platePrepCount);
        addPhase(plateBakeEnd - platePrepEnd, plateBakeSum, plateBakeCount);
        addPhase(now - plateBakeEnd, composeSum, composeCount);
        const int64_t a = now - frameStart;
        totalSum += a;
        frames += 1;
        if (a <= 8'333'333) {
            bins[0] += 1;
        } else if (a <= kBudgetNs) {
            bins[1] += 1;
        } else {
            overBudget += 1;
            if (a <= 25'000'000) bins[2] += 1;
            else if (a <= 33'333'334) bins[3] += 1;
            else bins[4] += 1;
        }
        if (++windowCount >= kWindow) {
            logSummary(a);
            resetWindow();
        }
    }

    void logSummary(int64_t lastNs) const {
        SPDLOG_INFO("[RENDER-TELEMETRY] frames={} total_avg={:.2f}ms (prep={:.2f} platePrep={:.2f} plateBake={:.2f} "
                    "compose={:.2f}) overBudget={}/{} hist[<=8.3|<=16.7|<=25|<=33.3|>33.3]={}|{}|{}|{}|{} "
                    "last={:.2f}ms",
                    frames, avgMs(totalSum, frames), avgMs(prepSum, prepCount), avgMs(platePrepSum, platePrepCount),
                    avgMs(plateBakeSum, plateBakeCount), avgMs(composeSum, composeCount), overBudget, frames,
                    bins[0], bins[1], bins[2], bins[3], bins[4], double(lastNs) / 1'000'000.0);
    }

private:
    static void addPhase(int64_t d, int64_t &sum, int64_t &count) {
        if (d < 0) return;  // a phase this frame never reached
        sum += d;
        count += 1;
    }
    static double avgMs(int64_t sum, int64_t count) {
        return count == 0 ? 0.0 : double(sum) / double(count) / 1'000'000.0;
    }
    void resetWindow() {
        prepSum = prepCount = platePrepSum = platePrepCount = 0;
        plateBakeSum = plateBakeCount = composeSum = composeCount = 0;
        totalSum = frames = overBudget = 0;
        bins = {};
        windowCount = 0;
    }
};

} // namespace jx
