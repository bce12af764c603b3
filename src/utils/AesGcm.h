#pragma once
// AES-256-GCM (96-bit nonce, 128-bit tag, no additional data) in the packed
// form that stored and transmitted sticker assets use:
//   [12-byte random nonce][ciphertext, as long as the plaintext][16-byte tag]
// so a packed buffer is the plaintext length plus 28 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "utils/Bytes.h"

namespace jx {

inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
inline constexpr std::size_t kGcmPackedOverhead = kGcmNonceSize + kGcmTagSize;

// Fills out with cryptographically secure random bytes; false when the
// system's generator is not available.
bool randomBytes(std::uint8_t *out, std::size_t size);

// byteCount random bytes as lower-case hex, for unique temporary names.
std::string randomHex(std::size_t byteCount);

// Decrypts and authenticates. key: 32 bytes, nonce: 12 bytes, tag: 16 bytes.
// Absent (with a warning) when the tag does not verify: a wrong key, nonce,
// tag or a changed ciphertext.
std::optional<ByteVector> aes256GcmDecrypt(const ByteVector &cipher, const std::uint8_t *key,
                                           const std::uint8_t *nonce, const std::uint8_t *tag);

// Encrypts with a fresh random nonce and returns the packed form.
std::optional<ByteVector> aes256GcmEncryptPacked(const ByteVector &plain, const std::uint8_t *key);

} // namespace jx
