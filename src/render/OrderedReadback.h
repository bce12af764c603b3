#pragma once
// Reads one picture back from the GPU, stored in one or more framebuffers
// (RGBA: one; NV12: the luma and the chroma plane), into one byte buffer with
// the planes one after another and every plane's rows top first.
//
// The pipelined read overlaps the GPU copy of frame N with the CPU copy of
// frame N - 1 through one PboRing per plane, and says which frame it
// delivered: nothing for the first frame, then each earlier frame in turn,
// and drain() hands over the last one. Without rings (switched off, or after
// a ring failure) it reads synchronously; after a failure it keeps the same
// one-frame delay through a held copy, so the sequence a caller receives is
// never reordered, repeated or cut short.
//
// Threading: the owner's GL thread with its context current; nothing locked.

#include <cstdint>
#include <string>
#include <vector>

#include "render/PboRing.h"

namespace jx {

struct ReadbackPlane {
    uint32_t fbo = 0;
    unsigned format = 0;    // GL_RGBA, GL_RED, GL_RG
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;  // of GL_UNSIGNED_BYTE channels
};

// Reads a plane synchronously into dst, rows top first; rowScratch is grown
// to one row as needed. Leaves framebuffer 0 bound.
void readFramebufferNow(const ReadbackPlane &plane, uint8_t *dst, std::vector<uint8_t> &rowScratch);

class OrderedReadback {
public:
    // who names the reading operation in log lines ("OffscreenRenderer::readRgba").
    explicit OrderedReadback(std::string who);
    ~OrderedReadback();
    OrderedReadback(const OrderedReadback &) = delete;
    OrderedReadback &operator=(const OrderedReadback &) = delete;

    // Sets the planes and, with useRings, creates a ring per plane; a ring
    // that cannot be created leaves every plane synchronous. True when the
    // rings are engaged.
    bool configure(std::vector<ReadbackPlane> planes, bool useRings);
    // Total bytes of one picture.
    std::size_t frameBytes() const { return frameBytes_; }
    bool ringsEngaged() const { return ringsOn_; }

    // The picture now in the framebuffers, synchronously; leaves the ring and
    // any held frame alone. out is resized to frameBytes().
    void readNow(std::vector<uint8_t> &out);
    // Starts reading the picture now in the framebuffers as frame frameIndex
    // and delivers the oldest frame ready: *delivered is its index, or -1 with
    // out untouched. 0, or -5 when a frame held in a ring was lost (logged).
    int read(std::vector<uint8_t> &out, int64_t frameIndex, int64_t *delivered);
    // Delivers the frame still in flight after the last read, if any.
    int drain(std::vector<uint8_t> &out, int64_t *delivered);
    // Deletes the rings and forgets any held frame (context current).
    void shutdown();

private:
    void flipAll(uint8_t *dst);
    // Switches to synchronous reads; frames in the rings must be taken first.
    void stopRings();
    bool ringsHavePending() const;
    // Takes the oldest pending frame of every ring into dst.
    bool drainRings(uint8_t *dst, int64_t *index);

    std::string who_;
    std::vector<ReadbackPlane> planes_;
    std::vector<std::size_t> offsets_;
    std::vector<PboRing> rings_;
    std::size_t frameBytes_ = 0;
    bool ringsOn_ = false;
    std::vector<uint8_t> held_;    // a frame read but not yet delivered
    int64_t heldIndex_ = -1;       // -1: none held
    std::vector<uint8_t> rowScratch_;
};

} // namespace jx
