#include "render/PboRing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/gl/GlApi.h"
#include "utils/Log.h"

namespace jx {

struct PboRing::Impl {
    std::array<GLuint, kDepth> pbo{};
    int32_t sizeBytes = 0;
    int32_t head = 0;        // the buffer the next issue writes into
    int32_t issuedCount = 0; // successful issues since init, saturating at kDepth
    // Per buffer: holds an issued read not yet handed out, and its frame.
    std::array<bool, kDepth> held{};
    std::array<int64_t, kDepth> frame{-1, -1};

    bool ready() const { return sizeBytes > 0 && pbo[0] != 0; }
    void reset() { *this = Impl{}; }
};

namespace {

// Maps `slot` and copies up to width*height*bpp bytes of it into dst.
bool copyOut(const PboRing::Impl &ring, int slot, uint8_t *dst, int width, int height, int bytesPerPixel,
             const char *who) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, ring.pbo[std::size_t(slot)]);
    const int64_t wanted = int64_t(width) * height * bytesPerPixel;
    const int64_t length = std::min<int64_t>(ring.sizeBytes, wanted);
    const void *mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(length), GL_MAP_READ_BIT);
    if (!mapped) {
        const GLenum err = glGetError();
        SPDLOG_ERROR("PboRing::{}: glMapBufferRange failed (err=0x{:x})", who, err);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        return false;
    }
    std::memcpy(dst, mapped, std::size_t(length));
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return true;
}

bool argsOk(const uint8_t *dst, int width, int height, int bytesPerPixel) {
    return dst != nullptr && width > 0 && height > 0 && bytesPerPixel > 0;
}

} // namespace

PboRing::PboRing() : impl_(std::make_unique<Impl>()) {}

PboRing::~PboRing() {
    if (impl_ && impl_->pbo[0] != 0) {
        SPDLOG_WARN("PboRing destroyed without explicit shutdown(); leaking {} PBOs (likely a teardown ordering bug)",
                    kDepth);
    }
}

PboRing::PboRing(PboRing &&) noexcept = default;
PboRing &PboRing::operator=(PboRing &&) noexcept = default;

bool PboRing::init(int sizeBytes) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    if (impl_->ready()) {
        SPDLOG_WARN("PboRing::init called twice; shutting down first");
        shutdown();
    }
    if (sizeBytes <= 0) {
        SPDLOG_ERROR("PboRing::init: bad sizeBytes={}", sizeBytes);
        return false;
    }
    auto &r = *impl_;
    glGenBuffers(kDepth, r.pbo.data());
    for (int slot = 0; slot < kDepth; ++slot) {
        if (r.pbo[std::size_t(slot)] == 0) {
            SPDLOG_ERROR("PboRing::init: glGenBuffers returned 0 for slot {}", slot);
            for (GLuint &name : r.pbo) {
                if (name) glDeleteBuffers(1, &name);
            }
            r.reset();
            return false;
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pbo[std::size_t(slot)]);
        glBufferData(GL_PIXEL_PACK_BUFFER, sizeBytes, nullptr, GL_STREAM_READ);
        if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
            SPDLOG_ERROR("PboRing::init: glBufferData failed at slot {} (size={}, err=0x{:x})", slot, sizeBytes, err);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            shutdown();
            return false;
        }
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    r.sizeBytes = sizeBytes;
    r.head = 0;
    r.issuedCount = 0;
    r.held = {};
    r.frame = {-1, -1};
    return true;
}

bool PboRing::isReady() const { return impl_ && impl_->ready(); }

bool PboRing::issue(unsigned format, unsigned type, int width, int height, int packAlignment, int64_t frameIndex) {
    if (!isReady() || width <= 0 || height <= 0) return false;
    auto &r = *impl_;
    if (r.held[std::size_t(r.head)]) {
        // Writing over a read nobody took would lose that frame.
        SPDLOG_ERROR("PboRing::issue: buffer {} still holds frame {}", r.head, r.frame[std::size_t(r.head)]);
        return false;
    }
    // An error some earlier, unrelated call left pending would otherwise be
    // taken for this read's and switch the read-back off for the whole run.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint savedAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pbo[std::size_t(r.head)]);
    glReadPixels(0, 0, width, height, GLenum(format), GLenum(type), nullptr);
    const GLenum err = glGetError();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment);
    if (err != GL_NO_ERROR) {
        SPDLOG_ERROR("PboRing::issue: glReadPixels GL error 0x{:x}", err);
        return false;
    }
    r.held[std::size_t(r.head)] = true;
    r.frame[std::size_t(r.head)] = frameIndex;
    r.head = (r.head + 1) % kDepth;
    r.issuedCount = std::min(r.issuedCount + 1, kDepth);
    return true;
}

bool PboRing::canConsume() const { return isReady() && impl_->held[std::size_t(impl_->head)]; }

bool PboRing::consume(uint8_t *dst, int width, int height, int bytesPerPixel, int64_t *frameIndex) {
    if (!canConsume() || !argsOk(dst, width, height, bytesPerPixel)) return false;
    auto &r = *impl_;
    if (!copyOut(r, r.head, dst, width, height, bytesPerPixel, "consume")) return false;
    r.held[std::size_t(r.head)] = false;
    if (frameIndex) *frameIndex = r.frame[std::size_t(r.head)];
    return true;
}

bool PboRing::hasPending() const {
    if (!isReady()) return false;
    const int newest = (impl_->head + kDepth - 1) % kDepth;
    return impl_->held[std::size_t(newest)] || impl_->held[std::size_t(impl_->head)];
}

int64_t PboRing::pendingIndex() const {
    if (!hasPending()) return -1;
    // The older one goes first when both are still held.
    const int slot = impl_->held[std::size_t(impl_->head)] ? impl_->head : (impl_->head + kDepth - 1) % kDepth;
    return impl_->frame[std::size_t(slot)];
}

bool PboRing::drain(uint8_t *dst, int width, int height, int bytesPerPixel, int64_t *frameIndex) {
    if (!hasPending() || !argsOk(dst, width, height, bytesPerPixel)) return false;
    auto &r = *impl_;
    const int slot = r.held[std::size_t(r.head)] ? r.head : (r.head + kDepth - 1) % kDepth;
    if (!copyOut(r, slot, dst, width, height, bytesPerPixel, "drain")) return false;
    r.held[std::size_t(slot)] = false;
    if (frameIndex) *frameIndex = r.frame[std::size_t(slot)];
    return true;
}

void PboRing::shutdown() {
    if (!impl_) return;
    for (GLuint &name : impl_->pbo) {
        if (name) glDeleteBuffers(1, &name);
        name = 0;
    }
    impl_->reset();
}

int PboRing::sizeBytes() const { return impl_ ? impl_->sizeBytes : 0; }
int PboRing::head() const { return impl_ ? impl_->head : 0; }
int PboRing::issuedCount() const { return impl_ ? impl_->issuedCount : 0; }

} // namespace jx
