#pragma once
// The export's drawing surface: an offscreen renderer with its private GL
// context, the compositor drawing a LayerStack into it, and the read-back of
// the composed canvas. A unit of its own so that the compositor's headers stay
// out of the export's project-facing code.
//
// Threading: prepare() on the application thread (or init() on it); then one
// thread calls init, compose, readRgba and shutdown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/FramePlates.h"

namespace jx {

class ExportRenderTarget {
public:
    ExportRenderTarget();
    ~ExportRenderTarget();
    ExportRenderTarget(const ExportRenderTarget &) = delete;
    ExportRenderTarget &operator=(const ExportRenderTarget &) = delete;

    int prepare();
    int init(int width, int height, const std::string &shaderDir);
    // Paints the transition's plates when wanted (both or neither end up in
    // the stack), draws the stack and returns the frame's plates to the pool;
    // 0 or the compositor's code.
    int compose(LayerStack &stack, const FramePlates &plates = {});
    // The picture just composed as RGBA, width * height * 4 bytes, rows top first.
    int readRgba(std::vector<uint8_t> *out);
    // The picture just composed as packed NV12 (limited-range BT.709).
    int readNv12(std::vector<uint8_t> *out);
    void shutdown();

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace jx
