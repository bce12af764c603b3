#include "utils/ZipTraditionalCrypto.h"

#include <zlib.h>

#include "utils/AesGcm.h"

namespace jx {

namespace {

std::uint32_t crc32Step(std::uint32_t crc, std::uint8_t byte) {
    static const z_crc_t *table = get_crc_table();
    return std::uint32_t(table[(crc ^ byte) & 0xffu]) ^ (crc >> 8);
}

} // namespace

ZipTraditionalCrypto::ZipTraditionalCrypto(std::string_view password)
    : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    for (char c : password) update(std::uint8_t(c));
}

std::uint8_t ZipTraditionalCrypto::keyStreamByte() const {
    const std::uint32_t temp = (keys_[2] & 0xffffu) | 2u;
    return std::uint8_t(((temp * (temp ^ 1u)) >> 8) & 0xffu);
}

void ZipTraditionalCrypto::update(std::uint8_t plain) {
    keys_[0] = crc32Step(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xffu)) * 134775813u + 1u;
    keys_[2] = crc32Step(keys_[2], std::uint8_t(keys_[1] >> 24));
}

void ZipTraditionalCrypto::encrypt(std::uint8_t *data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t plain = data[i];
        data[i] = plain ^ keyStreamByte();
        update(plain);
    }
}

void ZipTraditionalCrypto::decrypt(std::uint8_t *data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        data[i] ^= keyStreamByte();
        update(data[i]);
    }
}

bool ZipTraditionalCrypto::makeHeader(std::uint8_t checkByte, std::uint8_t out[kHeaderSize]) {
    if (!randomBytes(out, kHeaderSize - 1)) return false;
    out[kHeaderSize - 1] = checkByte;
    encrypt(out, kHeaderSize);
    return true;
}

std::uint8_t ZipTraditionalCrypto::readHeader(std::uint8_t header[kHeaderSize]) {
    decrypt(header, kHeaderSize);
    return header[kHeaderSize - 1];
}

} // namespace jx
