#include "render/ClipPlate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/gl/GlApi.h"
#include "utils/Log.h"

namespace jx {

namespace {

void clearSlot(ClipPlate &plate) {
    if (plate.fbo) glDeleteFramebuffers(1, &plate.fbo);
    if (plate.texture) glDeleteTextures(1, &plate.texture);
    plate = ClipPlate{};
}

// A side scaled under the cap: rounded, lowest bit cleared, at least 2.
int cappedEvenSide(float scale, int side) {
    const int v = static_cast<int>(std::lroundf(scale * float(side))) & ~1;
    return std::max(2, v);
}

} // namespace

int allocPlateGL(ClipPlate &plate, int w, int h) {
    if (w < 1 || h < 1) return -1;
    if (w > PlatePool::kMaxEdge || h > PlatePool::kMaxEdge) {
        SPDLOG_ERROR("PlatePool: refusing {}x{} (> {} edge cap)", w, h, PlatePool::kMaxEdge);
        return -2;
    }
    if (plate.texture == 0) glGenTextures(1, &plate.texture);
    glBindTexture(GL_TEXTURE_2D, plate.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (plate.fbo == 0) glGenFramebuffers(1, &plate.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, plate.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, plate.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        SPDLOG_ERROR("PlatePool: framebuffer incomplete at {}x{}", w, h);
        return -3;
    }
    plate.width = w;
    plate.height = h;
    plate.allocated = true;
    return 0;
}

PlatePool::~PlatePool() { releaseAll(); }

int PlatePool::init(int w, int h) {
    if (w <= 0 || h <= 0) return -1;
    int pw = w, ph = h;
    if (w > kMaxEdge || h > kMaxEdge) {
        const float s = std::min(float(kMaxEdge) / float(w), float(kMaxEdge) / float(h));
        pw = cappedEvenSide(s, w);
        ph = cappedEvenSide(s, h);
    }
    if (pw > kMaxEdge || ph > kMaxEdge) return -2;
    logicalWidth_ = w;
    logicalHeight_ = h;
    plateWidth_ = pw;
    plateHeight_ = ph;
    inUse_.fill(false);
    if (!sameSize())
        SPDLOG_INFO("PlatePool: logical canvas {}x{} -> plate allocation {}x{} (kMaxEdge={})", w, h, pw, ph, kMaxEdge);
    lazy_ = false;
    for (auto &plate : slots_) {
        if (int rc = allocPlateGL(plate, pw, ph); rc != 0) {
            releaseAll();
            return rc;
        }
    }
    return 0;
}

int PlatePool::initPreview(int lw, int lh, int pw, int ph) {
    if (lw <= 0 || lh <= 0 || pw <= 0 || ph <= 0) return -1;
    if (pw > kMaxEdge || ph > kMaxEdge) return -2;
    const double plateAspect = double(pw) / double(ph);
    const double canvasAspect = double(lw) / double(lh);
    if (std::fabs(plateAspect - canvasAspect) > 0.05)
        SPDLOG_WARN("PlatePool::initPreview: plate aspect {:.4f} diverges from canvas {:.4f} ({}x{} vs {}x{})",
                    plateAspect, canvasAspect, pw, ph, lw, lh);
    if (pw > lw || ph > lh)
        SPDLOG_WARN("PlatePool::initPreview: plate {}x{} exceeds logical canvas {}x{}", pw, ph, lw, lh);
    logicalWidth_ = lw;
    logicalHeight_ = lh;
    plateWidth_ = pw;
    plateHeight_ = ph;
    inUse_.fill(false);
    lazy_ = true;
    for (auto &plate : slots_) clearSlot(plate);
    if (!sameSize()) SPDLOG_INFO("PlatePool: preview logical {}x{} -> plate {}x{} (lazy alloc)", lw, lh, pw, ph);
    return 0;
}

void PlatePool::ensureSlots(int count) {
    if (!lazy_ || plateWidth_ <= 0 || plateHeight_ <= 0) return;
    for (int i = 0; i < std::min(count, kSlotCount); ++i) {
        if (slots_[std::size_t(i)].allocated) continue;
        if (int rc = allocPlateGL(slots_[std::size_t(i)], plateWidth_, plateHeight_); rc != 0) {
            SPDLOG_WARN("PlatePool: ensureSlots failed at slot {} ({}x{}) rc={}", i, plateWidth_, plateHeight_, rc);
            return;
        }
    }
}

int PlatePool::takeSlot(int i, ClipPlate **out, bool keepKey) {
    inUse_[std::size_t(i)] = true;
    if (!keepKey) slots_[std::size_t(i)].contentKey = 0;
    if (out) *out = &slots_[std::size_t(i)];
    return i;
}

int PlatePool::acquire(ClipPlate **out) {
    if (out) *out = nullptr;
    if (logicalWidth_ <= 0 || logicalHeight_ <= 0) return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        if (inUse_[std::size_t(i)]) continue;
        auto &plate = slots_[std::size_t(i)];
        if (plate.allocated) return takeSlot(i, out, false);
        if (!lazy_) continue;
        const int rc = allocPlateGL(plate, plateWidth_, plateHeight_);
        if (rc == 0) return takeSlot(i, out, false);
        SPDLOG_WARN("PlatePool: lazy alloc failed for slot {} rc={} ({}x{})", i, rc, plateWidth_, plateHeight_);
        lazyAllocFailed_ = true;
    }
    SPDLOG_WARN("PlatePool: all {} slots in use", kSlotCount);
    return -1;
}

int PlatePool::acquire(ClipPlate **out, uint64_t contentKey) {
    if (out) *out = nullptr;
    if (logicalWidth_ <= 0 || logicalHeight_ <= 0) return -1;
    if (contentKey != 0) {
        for (int i = 0; i < kSlotCount; ++i) {
            const auto &plate = slots_[std::size_t(i)];
            if (!inUse_[std::size_t(i)] && plate.allocated && plate.contentKey == contentKey)
                return takeSlot(i, out, true);
        }
    }
    return acquire(out);
}

void PlatePool::release(int slot) {
    if (slot >= 0 && slot < kSlotCount) inUse_[std::size_t(slot)] = false;
}

void PlatePool::releaseAll() {
    for (auto &plate : slots_) clearSlot(plate);
    inUse_.fill(false);
    logicalWidth_ = logicalHeight_ = plateWidth_ = plateHeight_ = 0;
    lazy_ = false;
}

bool PlatePool::takeLazyAllocFailure() { return std::exchange(lazyAllocFailed_, false); }

int PlatePool::toPlateLength(int v) const {
    if (v <= 0) return 0;
    if (logicalWidth_ == plateWidth_ || logicalWidth_ <= 0) return v;
    const float sx = float(plateWidth_) / float(logicalWidth_);
    return std::max(1, static_cast<int>(std::lroundf(sx * float(v))));
}

PixelRect PlatePool::toPlateRect(const PixelRect &r) const {
    if (sameSize() || logicalWidth_ <= 0 || logicalHeight_ <= 0) return r;
    const float sx = float(plateWidth_) / float(logicalWidth_);
    const float sy = float(plateHeight_) / float(logicalHeight_);
    return {static_cast<int32_t>(std::lroundf(float(r.x) * sx)), static_cast<int32_t>(std::lroundf(float(r.y) * sy)),
            std::max(1, static_cast<int>(std::lroundf(float(r.width) * sx))),
            std::max(1, static_cast<int>(std::lroundf(float(r.height) * sy)))};
}

void PlatePool::scaleXYToPlate(int *a, int *b) const {
    if (!a || !b || sameSize() || logicalWidth_ <= 0 || logicalHeight_ <= 0) return;
    const float sx = float(plateWidth_) / float(logicalWidth_);
    const float sy = float(plateHeight_) / float(logicalHeight_);
    if (*a > 0) *a = std::max(1, static_cast<int>(std::lroundf(sx * float(*a))));
    if (*b > 0) *b = std::max(1, static_cast<int>(std::lroundf(float(*b) * sy)));
}

} // namespace jx
