#pragma once
// AES-128 in CBC mode with PKCS#7 padding. Protects the ".projectConfig" entry
// of project packages and the enciphered keyframe-curve preset resource.
// The block cipher is OpenSSL's; the padding is checked here by hand so that a
// bad ciphertext is reported with the exact reason.

#include <cstdint>
#include <optional>

#include "utils/Bytes.h"

namespace jx {

inline constexpr std::size_t kAesBlockSize = 16;

// Decrypts a whole number of 16-byte blocks (at least one) and strips the
// padding. key and iv point to at least 16 readable bytes. Absent on a bad
// length or bad padding (logged at error level); never a partial plaintext.
std::optional<ByteVector> aes128CbcPkcs7Decrypt(const ByteVector &cipher, const std::uint8_t *key,
                                                const std::uint8_t *iv);

// Pads with 1..16 bytes and encrypts; the result is the padded length.
ByteVector aes128CbcPkcs7Encrypt(const ByteVector &plain, const std::uint8_t *key, const std::uint8_t *iv);

} // namespace jx
