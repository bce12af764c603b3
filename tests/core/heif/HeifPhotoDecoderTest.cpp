#include <gtest/gtest.h>

#include "core/heic/HeifTestWriter.h"
#include "core/heif/HeifPhotoDecoder.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"


namespace {

using namespace jx;
using jx::test::LogCapture;

std::string fixtureHeic(const std::string &name, std::vector<std::string> extra = {}) {
    const auto png = jx::test::makeImageFixture("heif_src.png", 64, 48).string();
    return jx::test::heifEnc(png, (jx::test::privateHome() / "fixtures" / name).string(), std::move(extra));
}

TEST(HeifDecoder, DecodesThePrimaryImageAsRgba) {
    const auto path = fixtureHeic("heif_plain.heic");
    if (path.empty()) GTEST_SKIP() << "heif-enc unavailable";
    LogCapture log;
    DecodedPhoto photo;
    ASSERT_TRUE(decodeHeifImage(path, &photo));
    EXPECT_EQ(photo.width, 64);
    EXPECT_EQ(photo.height, 48);
    EXPECT_TRUE(photo.isValid(4));
    EXPECT_EQ(photo.pixels[3], 255);  // no alpha in the source: opaque
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifImage decoded '" + path + "' 64x48"));
}

TEST(HeifDecoder, ThumbnailOnlyWhenEmbedded) {
    const auto plain = fixtureHeic("heif_plain.heic");
    const auto withThumb = fixtureHeic("heif_thumb.heic", {"-t", "32"});
    if (plain.empty() || withThumb.empty()) GTEST_SKIP() << "heif-enc unavailable";
    LogCapture log;
    DecodedPhoto photo;
    EXPECT_FALSE(decodeHeifThumbnail(plain, &photo));
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifThumbnail: no embedded thumbnail item path='" + plain + "'",
                             spdlog::level::debug));
    ASSERT_TRUE(decodeHeifThumbnail(withThumb, &photo));
    EXPECT_EQ(photo.width, 32);
    EXPECT_EQ(photo.height, 24);
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifThumbnail decoded embedded thumbnail"));
    ASSERT_TRUE(decodeHeifImage(withThumb, &photo));
    EXPECT_EQ(photo.width, 64);
}

TEST(HeifDecoder, NonHeifAndNullOutputFail) {
    const auto png = jx::test::makeImageFixture("heif_src.png", 64, 48).string();
    LogCapture log;
    DecodedPhoto photo;
    EXPECT_FALSE(decodeHeifImage(png, &photo));
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifImage: read_from_file failed path='" + png + "' msg='",
                             spdlog::level::debug));
    EXPECT_FALSE(decodeHeifThumbnail(png, &photo));
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifThumbnail: read_from_file failed"));
    EXPECT_FALSE(decodeHeifImage("/nonexistent/x.heic", &photo));
    EXPECT_FALSE(decodeHeifImage(png, nullptr));
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifImage: out == nullptr (caller bug)", spdlog::level::err));
    EXPECT_FALSE(decodeHeifThumbnail(png, nullptr));
    EXPECT_TRUE(log.contains("[HEIF] decodeHeifThumbnail: out == nullptr (caller bug)", spdlog::level::err));
}

TEST(HeifDecoder, TruncatedFileFailsCleanly) {
    const auto path = fixtureHeic("heif_plain.heic");
    if (path.empty()) GTEST_SKIP() << "heif-enc unavailable";
    jx::test::TempDir dir;
    const std::string whole = jx::test::readFile(path);
    for (size_t keep : {whole.size() / 2, whole.size() - 40, size_t(30)}) {
        const auto cut = dir / ("cut" + std::to_string(keep) + ".heic");
        jx::test::writeFile(cut, whole.substr(0, keep));
        DecodedPhoto photo;
        EXPECT_FALSE(decodeHeifImage(cut.string(), &photo)) << keep;
    }
}

} // namespace
