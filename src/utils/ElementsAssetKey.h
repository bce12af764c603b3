#pragma once
// Per-asset keys of sticker assets and their packed AES-256-GCM form. A key is
// the SHA-256 digest of the build's secret key part, the asset id (UTF-8) and
// the asset's creation time in decimal milliseconds; it is derived on every
// call and never kept.

#include <cstdint>
#include <optional>
#include <string_view>

#include "utils/Bytes.h"

namespace jx {

// 32-byte key, or empty when the build has no secrets, the id is empty or the
// creation time is not positive.
ByteVector elementsAssetKey(std::string_view assetId, std::int64_t createdAtMs);

std::optional<ByteVector> decryptElementsAssetPacked(const ByteVector &packed, std::string_view assetId,
                                                     std::int64_t createdAtMs);
std::optional<ByteVector> encryptElementsAssetPacked(const ByteVector &plain, std::string_view assetId,
                                                     std::int64_t createdAtMs);

} // namespace jx
