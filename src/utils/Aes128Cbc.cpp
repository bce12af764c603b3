#include "utils/Aes128Cbc.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <openssl/evp.h>

#include "utils/Log.h"

namespace jx {

namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Runs AES-128-CBC without OpenSSL's padding over whole blocks. The input is
// always a multiple of the block size here, so the only failures are
// allocation failures inside OpenSSL.
bool runCbc(const std::uint8_t *in, std::size_t size, std::uint8_t *out, const std::uint8_t *key,
            const std::uint8_t *iv, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int written = 0;
    int total = 0;
    // EVP_CipherUpdate takes an int length; feed large buffers in slices.
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    for (std::size_t offset = 0; offset < size; offset += kSlice) {
        const int len = int(std::min(kSlice, size - offset));
        if (EVP_CipherUpdate(ctx.get(), out + total, &written, in + offset, len) != 1) return false;
        total += written;
    }
    if (EVP_CipherFinal_ex(ctx.get(), out + total, &written) != 1) return false;
    return std::size_t(total + written) == size;
}

} // namespace

std::optional<ByteVector> aes128CbcPkcs7Decrypt(const ByteVector &cipher, const std::uint8_t *key,
                                                const std::uint8_t *iv) {
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0) {
        SPDLOG_ERROR("aes128CbcPkcs7Decrypt: invalid cipher length {}", cipher.size());
        return std::nullopt;
    }
    ByteVector plain(cipher.size());
    if (!runCbc(cipher.data(), cipher.size(), plain.data(), key, iv, false)) {
        SPDLOG_ERROR("aes128CbcPkcs7Decrypt: cipher failed");
        return std::nullopt;
    }
    const std::uint8_t n = plain.back();
    if (n == 0 || n > kAesBlockSize || n > plain.size()) {
        SPDLOG_ERROR("aes128CbcPkcs7Decrypt: bad pad byte {}", n);
        return std::nullopt;
    }
    for (std::size_t i = plain.size() - n; i < plain.size(); ++i) {
        if (plain[i] != n) {
            SPDLOG_ERROR("aes128CbcPkcs7Decrypt: pad mismatch at offset {}", i);
            return std::nullopt;
        }
    }
    plain.resize(plain.size() - n);
    return plain;
}

ByteVector aes128CbcPkcs7Encrypt(const ByteVector &plain, const std::uint8_t *key, const std::uint8_t *iv) {
    const std::size_t pad = kAesBlockSize - plain.size() % kAesBlockSize;
    ByteVector padded(plain);
    padded.insert(padded.end(), pad, std::uint8_t(pad));
    ByteVector cipher(padded.size());
    if (!runCbc(padded.data(), padded.size(), cipher.data(), key, iv, true)) {
        // Only an allocation failure inside OpenSSL gets here; the caller's
        // contract is "never fails", so this is treated as fatal.
        SPDLOG_CRITICAL("aes128CbcPkcs7Encrypt: cipher failed");
        std::abort();
    }
    return cipher;
}

} // namespace jx
