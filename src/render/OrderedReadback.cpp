#include "render/OrderedReadback.h"

#include <algorithm>
#include <cstring>

#include "render/gl/GlApi.h"
#include "utils/Log.h"

namespace jx {

namespace {

std::size_t planeBytes(const ReadbackPlane &p) {
    return std::size_t(p.width) * std::size_t(p.height) * std::size_t(p.bytesPerPixel);
}

// GL hands the bottom row over first; callers want the top row first.
void flipRows(const ReadbackPlane &p, uint8_t *dst, std::vector<uint8_t> &scratch) {
    const std::size_t row = std::size_t(p.width) * std::size_t(p.bytesPerPixel);
    if (scratch.size() < row) scratch.resize(row);
    for (int i = 0; i < p.height / 2; ++i) {
        uint8_t *a = dst + std::size_t(i) * row;
        uint8_t *b = dst + std::size_t(p.height - 1 - i) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

} // namespace

void readFramebufferNow(const ReadbackPlane &p, uint8_t *dst, std::vector<uint8_t> &rowScratch) {
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GLenum(p.format), GL_UNSIGNED_BYTE, dst);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    flipRows(p, dst, rowScratch);
}

OrderedReadback::OrderedReadback(std::string who) : who_(std::move(who)) {}

OrderedReadback::~OrderedReadback() = default;

bool OrderedReadback::configure(std::vector<ReadbackPlane> planes, bool useRings) {
    shutdown();
    planes_ = std::move(planes);
    offsets_.clear();
    frameBytes_ = 0;
    std::size_t widestRow = 0;
    for (const auto &p : planes_) {
        offsets_.push_back(frameBytes_);
        frameBytes_ += planeBytes(p);
        widestRow = std::max(widestRow, std::size_t(p.width) * std::size_t(p.bytesPerPixel));
    }
    rowScratch_.assign(widestRow, 0);
    rings_.clear();
    rings_.resize(planes_.size());
    ringsOn_ = false;
    if (!useRings) return false;
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        if (!rings_[i].init(int(planeBytes(planes_[i])))) {
            SPDLOG_WARN("{}: PBO ring init failed for plane {}; reading synchronously", who_, i);
            for (auto &ring : rings_) ring.shutdown();
            return false;
        }
    }
    ringsOn_ = true;
    return true;
}

void OrderedReadback::shutdown() {
    for (auto &ring : rings_) ring.shutdown();
    ringsOn_ = false;
    heldIndex_ = -1;
    held_.clear();
    held_.shrink_to_fit();
}

void OrderedReadback::flipAll(uint8_t *dst) {
    for (std::size_t i = 0; i < planes_.size(); ++i) flipRows(planes_[i], dst + offsets_[i], rowScratch_);
}

void OrderedReadback::readNow(std::vector<uint8_t> &out) {
    out.resize(frameBytes_);
    for (std::size_t i = 0; i < planes_.size(); ++i) readFramebufferNow(planes_[i], out.data() + offsets_[i], rowScratch_);
}

bool OrderedReadback::ringsHavePending() const {
    return std::any_of(rings_.begin(), rings_.end(), [](const PboRing &r) { return r.hasPending(); });
}

bool OrderedReadback::drainRings(uint8_t *dst, int64_t *index) {
    int64_t first = -1;
    bool ok = true;
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        const auto &p = planes_[i];
        int64_t got = -1;
        if (!rings_[i].drain(dst + offsets_[i], p.width, p.height, p.bytesPerPixel, &got)) {
            ok = false;
            continue;
        }
        if (i == 0) first = got;
        else if (got != first) ok = false;  // planes out of step: the picture is not one frame
    }
    if (ok) flipAll(dst);
    *index = first;
    return ok;
}

void OrderedReadback::stopRings() {
    for (auto &ring : rings_) ring.shutdown();
    ringsOn_ = false;
}

int OrderedReadback::read(std::vector<uint8_t> &out, int64_t frameIndex, int64_t *delivered) {
    int64_t none = -1;
    if (!delivered) delivered = &none;
    *delivered = -1;
    out.resize(frameBytes_);
    if (!ringsOn_) {
        if (heldIndex_ < 0) {
            readNow(out);
            *delivered = frameIndex;
            return 0;
        }
        // Keep the delay a failed ring left: hand over the held frame, hold this one.
        std::swap(out, held_);
        *delivered = heldIndex_;
        readNow(held_);
        heldIndex_ = frameIndex;
        return 0;
    }
    const bool hadPending = ringsHavePending();
    bool issued = true;
    for (std::size_t i = 0; i < planes_.size() && issued; ++i) {
        const auto &p = planes_[i];
        glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
        issued = rings_[i].issue(p.format, GL_UNSIGNED_BYTE, p.width, p.height, 1, frameIndex);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (!issued) {
        SPDLOG_WARN("{}: PBO issue failed; disabling PBO for the rest of this run", who_);
        int rc = 0;
        if (hadPending) {
            // The previous frame still sits in the rings: it goes first, and
            // the picture just drawn waits in the held copy.
            int64_t got = -1;
            if (!drainRings(out.data(), &got)) {
                SPDLOG_ERROR("{}: frame {} lost: its read-back could not be taken from the ring", who_, got);
                rc = -5;
            } else {
                *delivered = got;
            }
            stopRings();
            held_.resize(frameBytes_);
            readNow(held_);
            heldIndex_ = frameIndex;
            return rc;
        }
        stopRings();
        readNow(out);
        *delivered = frameIndex;
        return 0;
    }
    if (!rings_[0].canConsume()) return 0;  // the first frame is still on its way
    int64_t first = -1;
    bool ok = true;
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        const auto &p = planes_[i];
        int64_t got = -1;
        if (!rings_[i].consume(out.data() + offsets_[i], p.width, p.height, p.bytesPerPixel, &got)) ok = false;
        if (i == 0) first = got;
        else if (got != first) ok = false;
    }
    if (ok) {
        flipAll(out.data());
        *delivered = first;
        return 0;
    }
    SPDLOG_WARN("{}: PBO consume failed; disabling PBO for the rest of this run", who_);
    SPDLOG_ERROR("{}: frame {} lost: its read-back could not be taken from the ring", who_, frameIndex - 1);
    // The picture just drawn is still on the canvas: hold it so the order holds.
    stopRings();
    held_.resize(frameBytes_);
    readNow(held_);
    heldIndex_ = frameIndex;
    return -5;
}

int OrderedReadback::drain(std::vector<uint8_t> &out, int64_t *delivered) {
    int64_t none = -1;
    if (!delivered) delivered = &none;
    *delivered = -1;
    if (ringsOn_ && ringsHavePending()) {
        out.resize(frameBytes_);
        int64_t got = -1;
        if (!drainRings(out.data(), &got)) {
            SPDLOG_ERROR("{}: frame {} lost: its read-back could not be taken from the ring", who_, got);
            stopRings();
            return -5;
        }
        *delivered = got;
        return 0;
    }
    if (heldIndex_ >= 0) {
        std::swap(out, held_);
        *delivered = heldIndex_;
        heldIndex_ = -1;
    }
    return 0;
}

} // namespace jx
