#pragma once
// Two pixel-pack buffers that let a read-back of frame N run on the GPU while
// the CPU copies frame N - 1 out of the other buffer.
//
// Each issued read carries the index of the frame it holds, and each buffer
// is handed out at most once: consume() delivers the older buffer, drain()
// the newest one still held. A caller that issues frames 0..N-1, consumes
// after every issue and drains once at the end receives every frame exactly
// once, in order, never a repeat of the first or a loss of the last.
//
// Threading: every call but the destructor runs on the thread whose GL
// context owns the buffers, with that context current. Nothing is locked.

#include <cstdint>
#include <memory>

namespace jx {

class PboRing {
public:
    static constexpr int kDepth = 2;

    PboRing();
    // Never calls OpenGL; warns when the buffers were not shut down.
    ~PboRing();
    PboRing(PboRing &&) noexcept;
    PboRing &operator=(PboRing &&) noexcept;
    PboRing(const PboRing &) = delete;
    PboRing &operator=(const PboRing &) = delete;

    // Creates both buffers of sizeBytes each (a ready ring is shut down first).
    bool init(int sizeBytes);
    bool isReady() const;
    // Reads (0, 0, width, height) of the bound read framebuffer into the head
    // buffer without waiting, tagged with frameIndex. False on a GL error
    // (errors left pending by earlier calls are cleared first and do not count).
    bool issue(unsigned format, unsigned type, int width, int height, int packAlignment, int64_t frameIndex = -1);
    // The older buffer holds an issued read not yet handed out.
    bool canConsume() const;
    // Copies the older buffer (min(sizeBytes, w*h*bpp) bytes) into dst and
    // marks it handed out; *frameIndex (may be null) receives its tag.
    bool consume(uint8_t *dst, int width, int height, int bytesPerPixel, int64_t *frameIndex = nullptr);
    // The newest issued read not yet handed out, if any.
    bool hasPending() const;
    int64_t pendingIndex() const;
    // Copies it into dst and marks it handed out.
    bool drain(uint8_t *dst, int width, int height, int bytesPerPixel, int64_t *frameIndex = nullptr);
    // Deletes the buffers; harmless on an empty ring.
    void shutdown();

    int sizeBytes() const;
    int head() const;
    int issuedCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace jx
