#pragma once
// Traditional PKWARE zip encryption ("ZipCrypto"): three 32-bit keys updated
// with CRC-32 steps. Weak by today's standards; it is used because the peers
// that read and write our packages know only this form.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jx {

class ZipTraditionalCrypto {
public:
    // Size of the encryption header that precedes each entry's data.
    static constexpr std::size_t kHeaderSize = 12;

    explicit ZipTraditionalCrypto(std::string_view password);

    void encrypt(std::uint8_t *data, std::size_t size);
    void decrypt(std::uint8_t *data, std::size_t size);

    // Builds and encrypts the 12-byte header: 11 random bytes and the check
    // byte (the high byte of the entry's CRC-32). False without randomness.
    bool makeHeader(std::uint8_t checkByte, std::uint8_t out[kHeaderSize]);

    // Decrypts a header in place and returns its check byte.
    std::uint8_t readHeader(std::uint8_t header[kHeaderSize]);

private:
    std::uint8_t keyStreamByte() const;
    void update(std::uint8_t plain);

    std::uint32_t keys_[3];
};

} // namespace jx
