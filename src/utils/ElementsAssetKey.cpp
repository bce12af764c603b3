#include "utils/ElementsAssetKey.h"

#include <mutex>
#include <string>

#include <openssl/evp.h>

#include "utils/AesGcm.h"
#include "utils/BuildSecrets.h"
#include "utils/Log.h"

namespace jx {

ByteVector elementsAssetKey(std::string_view assetId, std::int64_t createdAtMs) {
    if (!hasBuildSecrets()) {
        static std::once_flag told;
        std::call_once(told, [] {
            SPDLOG_WARN("elements: this build carries no secret values; sticker asset keys are unavailable");
        });
        return {};
    }
    if (assetId.empty() || createdAtMs <= 0) {
        SPDLOG_WARN("elements: asset '{}' has no created_at_ms; cannot derive its key", assetId);
        return {};
    }
    const std::string_view part = elementsKeyPart();
    const std::string time = std::to_string(createdAtMs);
    ByteVector digest(EVP_MAX_MD_SIZE);
    unsigned int digestLen = 0;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, part.data(), part.size()) == 1 &&
                    EVP_DigestUpdate(ctx, assetId.data(), assetId.size()) == 1 &&
                    EVP_DigestUpdate(ctx, time.data(), time.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest.data(), &digestLen) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok || digestLen != 32) return {};
    digest.resize(digestLen);
    return digest;
}

std::optional<ByteVector> decryptElementsAssetPacked(const ByteVector &packed, std::string_view assetId,
                                                     std::int64_t createdAtMs) {
    const ByteVector key = elementsAssetKey(assetId, createdAtMs);
    if (key.empty()) return std::nullopt;
    if (packed.size() < kGcmPackedOverhead) {
        SPDLOG_WARN("elements: asset '{}' is {}B, shorter than the {}B nonce+tag overhead", assetId, packed.size(),
                    kGcmPackedOverhead);
        return std::nullopt;
    }
    const ByteVector cipher(packed.begin() + kGcmNonceSize, packed.end() - kGcmTagSize);
    return aes256GcmDecrypt(cipher, key.data(), packed.data(), packed.data() + packed.size() - kGcmTagSize);
}

std::optional<ByteVector> encryptElementsAssetPacked(const ByteVector &plain, std::string_view assetId,
                                                     std::int64_t createdAtMs) {
    if (plain.empty()) return std::nullopt;
    const ByteVector key = elementsAssetKey(assetId, createdAtMs);
    if (key.empty()) return std::nullopt;
    return aes256GcmEncryptPacked(plain, key.data());
}

} // namespace jx
