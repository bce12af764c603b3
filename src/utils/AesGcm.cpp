#include "utils/AesGcm.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "utils/Log.h"

namespace jx {

namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Sets up an AES-256-GCM context with a 12-byte nonce; null on failure.
CipherCtx makeGcm(const std::uint8_t *key, const std::uint8_t *nonce, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return nullptr;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kGcmNonceSize), nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key, nonce, encrypt ? 1 : 0) != 1)
        return nullptr;
    return ctx;
}

// EVP_CipherUpdate takes int lengths; payloads above 1 GiB go in slices.
bool updateAll(EVP_CIPHER_CTX *ctx, const std::uint8_t *in, std::size_t size, std::uint8_t *out,
               std::size_t &written) {
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    written = 0;
    for (std::size_t offset = 0; offset < size; offset += kSlice) {
        int n = 0;
        const int len = int(std::min(kSlice, size - offset));
        if (EVP_CipherUpdate(ctx, out + written, &n, in + offset, len) != 1) return false;
        written += std::size_t(n);
    }
    return true;
}

unsigned long lastOpenSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code;
}

} // namespace

bool randomBytes(std::uint8_t *out, std::size_t size) {
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    for (std::size_t offset = 0; offset < size; offset += kSlice) {
        if (RAND_bytes(out + offset, int(std::min(kSlice, size - offset))) != 1) return false;
    }
    return true;
}

std::string randomHex(std::size_t byteCount) {
    ByteVector bytes(byteCount);
    if (!randomBytes(bytes.data(), bytes.size())) {
        // Uniqueness, not secrecy, is what callers need: fall back to the clock.
        const auto t = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(t >> (8 * (i % 8)));
    }
    static const char *digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::optional<ByteVector> aes256GcmDecrypt(const ByteVector &cipher, const std::uint8_t *key,
                                           const std::uint8_t *nonce, const std::uint8_t *tag) {
    CipherCtx ctx = makeGcm(key, nonce, false);
    if (!ctx) {
        lastOpenSslError();
        SPDLOG_WARN("aes256GcmDecrypt: EVP setup failed");
        return std::nullopt;
    }
    ByteVector plain(cipher.size());
    std::size_t written = 0;
    bool ok = updateAll(ctx.get(), cipher.data(), cipher.size(), plain.data(), written);
    // The tag is set before the final call, which fails when it does not verify.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize),
                                   const_cast<std::uint8_t *>(tag)) == 1;
    int finalLen = 0;
    ok = ok && EVP_CipherFinal_ex(ctx.get(), plain.data() + written, &finalLen) == 1;
    if (!ok) {
        SPDLOG_WARN("aes256GcmDecrypt: tag verification failed (cipher {}B, status 0x{:08x})", cipher.size(),
                    lastOpenSslError() & 0xffffffffu);
        return std::nullopt;
    }
    plain.resize(written + std::size_t(finalLen));
    return plain;
}

std::optional<ByteVector> aes256GcmEncryptPacked(const ByteVector &plain, const std::uint8_t *key) {
    ByteVector packed(plain.size() + kGcmPackedOverhead);
    if (!randomBytes(packed.data(), kGcmNonceSize)) {
        lastOpenSslError();
        SPDLOG_WARN("aes256GcmEncryptPacked: RAND_bytes failed");
        return std::nullopt;
    }
    CipherCtx ctx = makeGcm(key, packed.data(), true);
    if (!ctx) {
        lastOpenSslError();
        SPDLOG_WARN("aes256GcmEncryptPacked: EVP setup failed");
        return std::nullopt;
    }
    std::size_t written = 0;
    int finalLen = 0;
    const bool ok = updateAll(ctx.get(), plain.data(), plain.size(), packed.data() + kGcmNonceSize, written) &&
                    EVP_CipherFinal_ex(ctx.get(), packed.data() + kGcmNonceSize + written, &finalLen) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize),
                                        packed.data() + kGcmNonceSize + plain.size()) == 1;
    if (!ok) {
        SPDLOG_WARN("aes256GcmEncryptPacked: encrypt failed (plain {}B, status 0x{:08x})", plain.size(),
                    lastOpenSslError() & 0xffffffffu);
        return std::nullopt;
    }
    written += std::size_t(finalLen);
    if (written != plain.size()) {
        SPDLOG_WARN("aes256GcmEncryptPacked: short write ({}B for {}B plaintext)", written, plain.size());
        return std::nullopt;
    }
    return packed;
}

} // namespace jx
