// AES-128-CBC, AES-256-GCM, sticker asset keys, build secrets and the package
// password rule.

#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"
#include "utils/Aes128Cbc.h"
#include "utils/AesGcm.h"
#include "utils/BuildSecrets.h"
#include "utils/ElementsAssetKey.h"

namespace {

using jx::ByteVector;

ByteVector fromHex(std::string_view hex) {
    ByteVector out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string toHex(const ByteVector &bytes) {
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

const ByteVector kCbcKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const ByteVector kCbcIv = fromHex("000102030405060708090a0b0c0d0e0f");

TEST(Aes128Cbc, MatchesSp800_38aVectorAndRoundTrips) {
    const ByteVector plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    const ByteVector cipher = jx::aes128CbcPkcs7Encrypt(plain, kCbcKey.data(), kCbcIv.data());
    ASSERT_EQ(cipher.size(), 32u); // a full block of padding follows a whole block
    EXPECT_EQ(toHex(ByteVector(cipher.begin(), cipher.begin() + 16)), "7649abac8119b246cee98e9b12e9197d");
    const auto back = jx::aes128CbcPkcs7Decrypt(cipher, kCbcKey.data(), kCbcIv.data());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
}

TEST(Aes128Cbc, PaddingLengthsRoundTrip) {
    for (std::size_t len : {0u, 1u, 15u, 16u, 17u, 31u, 100u}) {
        ByteVector plain(len);
        for (std::size_t i = 0; i < len; ++i) plain[i] = std::uint8_t(i * 7);
        const ByteVector cipher = jx::aes128CbcPkcs7Encrypt(plain, kCbcKey.data(), kCbcIv.data());
        EXPECT_EQ(cipher.size(), (len / 16 + 1) * 16) << len;
        const auto back = jx::aes128CbcPkcs7Decrypt(cipher, kCbcKey.data(), kCbcIv.data());
        ASSERT_TRUE(back) << len;
        EXPECT_EQ(*back, plain) << len;
    }
}

// Encrypts one raw block (no padding of our own) so a chosen last byte reaches
// the padding check.
ByteVector cipherOfRawBlock(ByteVector block) {
    // CBC with PKCS#7 over 16 bytes gives two blocks; the first one is the raw
    // block's encryption with the IV, which decrypts alone to the block.
    const ByteVector two = jx::aes128CbcPkcs7Encrypt(block, kCbcKey.data(), kCbcIv.data());
    return ByteVector(two.begin(), two.begin() + 16);
}

TEST(Aes128Cbc, RejectsBadLengthsAndPadding) {
    struct Case {
        ByteVector cipher;
        const char *message;
    };
    ByteVector fullPad(16, 16);
    ByteVector zeroPad(16, 0);
    ByteVector pad17(16, 17);
    ByteVector mismatch(16, 3);
    mismatch[14] = 2;
    const Case cases[] = {
        {ByteVector(), "aes128CbcPkcs7Decrypt: invalid cipher length 0"},
        {ByteVector(15, 1), "aes128CbcPkcs7Decrypt: invalid cipher length 15"},
        {cipherOfRawBlock(zeroPad), "aes128CbcPkcs7Decrypt: bad pad byte 0"},
        {cipherOfRawBlock(pad17), "aes128CbcPkcs7Decrypt: bad pad byte 17"},
        {cipherOfRawBlock(mismatch), "aes128CbcPkcs7Decrypt: pad mismatch at offset 14"},
    };
    for (const Case &c : cases) {
        jx::test::LogCapture log;
        EXPECT_FALSE(jx::aes128CbcPkcs7Decrypt(c.cipher, kCbcKey.data(), kCbcIv.data())) << c.message;
        EXPECT_TRUE(log.contains(c.message, spdlog::level::err)) << c.message;
    }
    // A block of sixteen 16s is a complete padding block: empty plaintext.
    const auto empty = jx::aes128CbcPkcs7Decrypt(cipherOfRawBlock(fullPad), kCbcKey.data(), kCbcIv.data());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

const ByteVector kZeroKey(32, 0);
const ByteVector kZeroNonce(12, 0);

TEST(AesGcm, DecryptsKnownVectors) {
    const auto empty = jx::aes256GcmDecrypt({}, kZeroKey.data(), kZeroNonce.data(),
                                            fromHex("530f8afbc74536b9a963b4f1c4cb738b").data());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    const auto block = jx::aes256GcmDecrypt(fromHex("cea7403d4d606b6e074ec5d3baf39d18"), kZeroKey.data(),
                                            kZeroNonce.data(), fromHex("d0d1c8a799996bf0265b98b5d48ab919").data());
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, ByteVector(16, 0));
}

TEST(AesGcm, PackedRoundTripUsesFreshNonces) {
    const ByteVector key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const ByteVector plain = jx::toBytes("sticker payload");
    const auto a = jx::aes256GcmEncryptPacked(plain, key.data());
    const auto b = jx::aes256GcmEncryptPacked(plain, key.data());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), plain.size() + 28);
    EXPECT_NE(ByteVector(a->begin(), a->begin() + 12), ByteVector(b->begin(), b->begin() + 12));
    const ByteVector cipher(a->begin() + 12, a->end() - 16);
    const auto back = jx::aes256GcmDecrypt(cipher, key.data(), a->data(), a->data() + a->size() - 16);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
}

TEST(AesGcm, AnyFlippedBitFailsTheTag) {
    const ByteVector key(32, 0x42);
    const auto packed = jx::aes256GcmEncryptPacked(jx::toBytes("abc"), key.data());
    ASSERT_TRUE(packed);
    for (std::size_t i = 0; i < packed->size(); ++i) {
        ByteVector bad = *packed;
        bad[i] ^= 0x01;
        jx::test::LogCapture log;
        const ByteVector cipher(bad.begin() + 12, bad.end() - 16);
        EXPECT_FALSE(jx::aes256GcmDecrypt(cipher, key.data(), bad.data(), bad.data() + bad.size() - 16)) << i;
        EXPECT_TRUE(log.contains("aes256GcmDecrypt: tag verification failed (cipher 3B, status 0x",
                                 spdlog::level::warn));
    }
}

class ElementsKeys : public ::testing::Test {
protected:
    void SetUp() override {
        jx::setBuildSecretsForTesting(jx::BuildSecretValues{
            std::string(37, 'A') + "-BBBBBB-CCCCCC-DDDDDDDD-EEEEEEE-FFFFFF-GGGGGG-HHHHHH-IIIII-J",
            std::string(64, 'k'), "aaaaa-bbbbbb-cccccc-dddddd-eeeeee-ffffff-gggggg-hhhhhh-iiiii-j", "", ""});
    }
    void TearDown() override { jx::setBuildSecretsForTesting(std::nullopt); }
};

TEST_F(ElementsKeys, SecretsHaveTheirStatedShapes) {
    ASSERT_TRUE(jx::hasBuildSecrets());
    EXPECT_EQ(jx::packageConfigKeyString().size(), 97u);
    EXPECT_EQ(jx::packageConfigIvString().size(), 81u);
    EXPECT_EQ(jx::packageConfigIvString(), jx::packageConfigKeyString().substr(16));
    EXPECT_EQ(jx::filterPackPassword().size(), 65u);
    EXPECT_EQ(jx::filterPackPassword(), jx::packageConfigKeyString().substr(32));
    EXPECT_EQ(jx::elementsKeyPart().size(), 64u);
    EXPECT_EQ(jx::defaultPackagePassword().size(), 62u);
}

TEST_F(ElementsKeys, KeyIsSha256OfPartIdAndTime) {
    const ByteVector key = jx::elementsAssetKey("asset-1", 1718000000000);
    ASSERT_EQ(key.size(), 32u);
    // sha256("k"*64 + "asset-1" + "1718000000000"), computed independently.
    EXPECT_EQ(toHex(key), "98bfd938677eae512795fff0fd9f71fdd9f8d0180d6e62424ed98f24b76b93f7");
    EXPECT_NE(jx::elementsAssetKey("asset-1", 1), jx::elementsAssetKey("asset-1", 10));
    EXPECT_NE(jx::elementsAssetKey("asset-1", 1), jx::elementsAssetKey("asset-2", 1));
    jx::test::LogCapture log;
    EXPECT_TRUE(jx::elementsAssetKey("asset-1", 0).empty());
    EXPECT_TRUE(jx::elementsAssetKey("", 5).empty());
    EXPECT_EQ(log.count("has no created_at_ms; cannot derive its key"), 2);
}

TEST_F(ElementsKeys, PackedAssetsRoundTripAndCheckTheirSize) {
    const auto packed = jx::encryptElementsAssetPacked(jx::toBytes("<svg/>"), "id", 42);
    ASSERT_TRUE(packed);
    const auto back = jx::decryptElementsAssetPacked(*packed, "id", 42);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, jx::toBytes("<svg/>"));
    EXPECT_FALSE(jx::decryptElementsAssetPacked(*packed, "id", 43)); // another key
    EXPECT_FALSE(jx::encryptElementsAssetPacked({}, "id", 42));

    jx::test::LogCapture log;
    EXPECT_FALSE(jx::decryptElementsAssetPacked(ByteVector(27), "id", 42));
    EXPECT_TRUE(log.contains("elements: asset 'id' is 27B, shorter than the 28B nonce+tag overhead"));
    // Exactly 28 bytes is an empty plaintext when its tag verifies.
    const ByteVector key = jx::elementsAssetKey("id", 42);
    auto emptyPacked = jx::aes256GcmEncryptPacked({}, key.data());
    ASSERT_TRUE(emptyPacked);
    ASSERT_EQ(emptyPacked->size(), 28u);
    const auto empty = jx::decryptElementsAssetPacked(*emptyPacked, "id", 42);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(BuildSecrets, WithoutSecretsNoKeysAreDerived) {
    jx::setBuildSecretsForTesting(jx::BuildSecretValues{});
    EXPECT_FALSE(jx::hasBuildSecrets());
    EXPECT_TRUE(jx::elementsAssetKey("asset-1", 5).empty());
    EXPECT_FALSE(jx::encryptElementsAssetPacked(jx::toBytes("x"), "asset-1", 5));
    jx::setBuildSecretsForTesting(std::nullopt);
}

TEST(EffectivePackagePassword, CompletesShortPasswordsWithTheDefault) {
    const std::string def = "aaaaa-bbbbbb-cccccc-dddddd-eeeeee-ffffff-gggggg-hhhhhh-iiiii-j";
    ASSERT_EQ(def.size(), 62u);
    const std::string longer(70, 'z');
    struct Case {
        std::string user;
        std::string expected;
    };
    const Case cases[] = {
        {"", def},
        {"xyz", "xyz" + def.substr(3)},
        {std::string(61, 'q'), std::string(61, 'q') + "j"},
        {std::string(62, 'q'), std::string(62, 'q')},
        {longer, longer},
    };
    for (const Case &c : cases) EXPECT_EQ(jx::effectivePackagePassword(c.user, def), c.expected) << c.user;
}

} // namespace
