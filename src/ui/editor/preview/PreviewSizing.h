#pragma once
// How large the preview renders: the resolution tier, the render size for a
// canvas shown in a viewport, the long edge decodes are capped to, and the
// small helpers around them (UHD tests, the size tolerance, a log limiter).
// Pure functions and plain records; any thread.

#include <cstdint>

#include "render/PixelRect.h"

namespace jx {

struct CompositionFrame;

// What the preview knows of the GPU: probed once per renderer. A software
// rasteriser is never strong; the plate-pool flag lowers the oversampling.
struct PreviewGpuProbe {
    bool probed = false;
    bool strongGpu = false;
    bool platePoolFailed = false;
    // Set by tests and the debug switch to force the answer.
    int forcedStrong = -1;  // -1 probe, 0 weak, 1 strong

    // Classifies the current context by its renderer string and reported memory.
    void probeOnce(const char *glRenderer, int64_t dedicatedVramBytes);
};

struct PreviewScale {
    int canvasWidth = 0, canvasHeight = 0;
    int previewWidth = 0, previewHeight = 0;

    bool scales() const;
    PixelRect scaleRect(PixelRect r) const;
    int scaleLength(int length) const;
};

float previewOversampleFactor(const PreviewGpuProbe *probe);
// Setting 1, 2, 3 give tiers 0, 1, 2; anything else is 1 for UHD content, else 2.
int previewResolutionTier(int setting, bool uhd);
PreviewScale computePreviewSize(int canvasW, int canvasH, int viewportW, int viewportH, int tier,
                                const PreviewGpuProbe *probe);
int previewMaxEdgeForViewport(int canvasW, int canvasH, int viewportW, int viewportH, int setting, bool uhd,
                              const PreviewGpuProbe *probe);
bool sizeDiffersBeyond(int w1, int h1, int w2, int h2, int tolerance);
bool isUhdSize(int width, int height);
bool hasUhdVideoOrPhotoLayer(const CompositionFrame &frame);

// One line per interval: shouldLog is true when unset or the interval passed.
struct LogRateLimiter {
    int64_t lastMs = 0;
    bool set = false;
    bool shouldLog(int64_t nowMs, int64_t intervalMs = 5000) const {
        return !set || nowMs < 0 || nowMs - lastMs >= intervalMs;
    }
    void mark(int64_t nowMs) {
        lastMs = nowMs;
        set = true;
    }
};

} // namespace jx
