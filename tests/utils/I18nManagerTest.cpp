#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QVariantMap>

#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "utils/I18nManager.h"

namespace {

using jx::test::LogCapture;
using jx::test::TempDir;

void putU32(std::string &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// A pack in the on-disk format: "PAK" 0 | u16 version | tag 0 | u32 count | entries.
std::string makePak(const std::string &tag, const std::vector<std::pair<std::string, std::string>> &entries,
                    std::uint16_t version = 1) {
    std::string out("PAK", 3);
    out.push_back('\0');
    out.push_back(char(version & 0xff));
    out.push_back(char(version >> 8));
    out += tag;
    out.push_back('\0');
    putU32(out, std::uint32_t(entries.size()));
    for (const auto &[key, text] : entries) {
        putU32(out, std::uint32_t(key.size()));
        out += key;
        putU32(out, std::uint32_t(text.size()));
        out += text;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> numberedEntries(int n) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < n; ++i) entries.push_back({"key." + std::to_string(i), "text " + std::to_string(i)});
    return entries;
}

QString qs(const std::filesystem::path &p) { return QString::fromStdString(p.string()); }

TEST(I18nTagMatching, VariantsOfATag) {
    const std::pair<const char *, QStringList> cases[] = {
        {"zh-Hans-CN", {"zh_Hans_CN", "zh_CN", "zh"}},
        {"de-DE", {"de_DE", "de"}},
        {"fr", {"fr"}},
        {"a--b", {"a__b", "a_b", "a"}},
    };
    for (const auto &[tag, expected] : cases) {
        QStringList variants;
        I18nManager::appendTagVariants(QString::fromUtf8(tag), variants);
        EXPECT_EQ(variants, expected) << tag;
    }
}

TEST(I18nTagMatching, SupportedCodeOfOneTag) {
    const std::pair<const char *, const char *> cases[] = {
        {"ZH_cn", "zh_CN"},      {"zh_Hant_HK", "zh_TW"}, {"zh_Hans_SG", "zh_CN"}, {"zh_HK", "zh_TW"},
        {"zh_mo", "zh_TW"},      {"zh_TW", "zh_TW"},      {"zh_SG", ""},           {"zh", ""},
        {"pt_BR", "pt"},         {"DE", "de"},            {"sv_SE", ""},           {"", ""},
        {"zh_Hant_CN", "zh_TW"}, // the script decides before the region
    };
    for (const auto &[tag, code] : cases)
        EXPECT_EQ(I18nManager::matchSupportedCode(QString::fromUtf8(tag)), QString::fromUtf8(code)) << tag;
}

TEST(I18nTagMatching, SupportedCodesAndCanonicalCodes) {
    EXPECT_EQ(I18nManager::supportedCodesForTag(QStringLiteral("zh-Hant-HK")), QStringList{"zh_TW"});
    EXPECT_EQ(I18nManager::supportedCodesForTag(QStringLiteral("  de_DE ")), QStringList{"de"});
    EXPECT_TRUE(I18nManager::supportedCodesForTag(QStringLiteral("sv-SE")).isEmpty());
    EXPECT_TRUE(I18nManager::supportedCodesForTag(QStringLiteral("   ")).isEmpty());

    const std::pair<const char *, const char *> canonical[] = {
        {"pt-BR", "pt"}, {"sv-SE", "sv_SE"}, {"zh-Hans", "zh_CN"}, {" ja-JP ", "ja"}, {"", ""},
    };
    for (const auto &[tag, code] : canonical)
        EXPECT_EQ(I18nManager::canonicalCode(QString::fromUtf8(tag)), QString::fromUtf8(code)) << tag;
}

TEST(I18nTagMatching, SupportedLanguagesAreExactAndCjkLast) {
    EXPECT_TRUE(I18nManager::isSupportedLanguage(QStringLiteral("zh_CN")));
    EXPECT_FALSE(I18nManager::isSupportedLanguage(QStringLiteral("ZH_cn")));
    EXPECT_FALSE(I18nManager::isSupportedLanguage(QStringLiteral("fr_FR")));

    const QVariantList list = I18nManager::supportedLanguages();
    ASSERT_EQ(list.size(), 18);
    QStringList codes;
    for (const QVariant &v : list) codes << v.toMap().value(QStringLiteral("code")).toString();
    EXPECT_EQ(codes, (QStringList{"de", "en", "es", "fr", "hi", "id", "it", "pl", "pt", "ru", "th", "tr", "uk", "vi",
                                  "ja", "zh_CN", "zh_TW", "ko"}));
    EXPECT_EQ(list.first().toMap().value(QStringLiteral("nativeName")).toString(), QStringLiteral("Deutsch"));
    EXPECT_EQ(list.at(15).toMap().value(QStringLiteral("nativeName")).toString(), QString::fromUtf8("简体中文"));
}

TEST(I18nLocaleCandidates, SystemLanguagesGiveVariantsThenEnglish) {
    EXPECT_EQ(I18nManager::localeCandidatesFrom({"de-DE", "fr-CA"}, "de_DE"),
              (QStringList{"de_DE", "de", "fr_CA", "fr", "en"}));
    // Without UI languages the locale's own name is used.
    EXPECT_EQ(I18nManager::localeCandidatesFrom({}, "pt_BR"), (QStringList{"pt_BR", "pt", "en"}));
}

class PakReading : public ::testing::Test {
protected:
    QString write(const std::string &name, const std::string &bytes) {
        const auto path = dir_ / name;
        jx::test::writeFile(path, bytes);
        return qs(path);
    }
    TempDir dir_;
    I18nManager manager_;
    I18nManager::Table table_;
};

TEST_F(PakReading, ValidPackLoadsEveryEntryAndLaterDuplicateWins) {
    const QString path = write("de.pak", makePak("de", {{"button.ok", "OK"},
                                                        {"message.hello_%1", "Hallo %1"},
                                                        {"empty", ""},
                                                        {"button.ok", "Jawohl"}}));
    LogCapture log;
    ASSERT_TRUE(manager_.loadPak(path, table_));
    EXPECT_EQ(table_.size(), 3);
    EXPECT_EQ(table_.value(QStringLiteral("button.ok")), QStringLiteral("Jawohl"));
    EXPECT_EQ(table_.value(QStringLiteral("message.hello_%1")), QStringLiteral("Hallo %1"));
    EXPECT_TRUE(table_.contains(QStringLiteral("empty")));
    EXPECT_TRUE(log.contains("Loaded 3 translations (de, ", spdlog::level::info));
}

TEST_F(PakReading, UnknownVersionWarnsAndStillLoads) {
    const QString path = write("v2.pak", makePak("fr", numberedEntries(2), 2));
    LogCapture log;
    ASSERT_TRUE(manager_.loadPak(path, table_));
    EXPECT_EQ(table_.size(), 2);
    EXPECT_TRUE(log.contains("Unknown pak version 2: ", spdlog::level::warn));
}

TEST_F(PakReading, PackCutInsideTenthEntryKeepsNine) {
    std::string bytes = makePak("it", numberedEntries(10));
    bytes.resize(bytes.size() - 3); // inside the last text
    const QString path = write("cut.pak", bytes);
    LogCapture log;
    ASSERT_TRUE(manager_.loadPak(path, table_));
    EXPECT_EQ(table_.size(), 9);
    EXPECT_TRUE(log.contains("Pak truncated at entry 9: ", spdlog::level::warn));
}

TEST_F(PakReading, BrokenPacksFailWithTheirReason) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *message;
    };
    std::string tagOnly("PAK\0\x01\x00xx\0\x02\x00", 11); // only 2 of the 4 count bytes
    const Case cases[] = {
        {"short.pak", std::string("PAK\0\x01", 5), "Invalid pak header: "},
        {"magic.pak", makePak("de", numberedEntries(1)).replace(0, 3, "KAP"), "Invalid pak header: "},
        {"six.pak", std::string("PAK\0\x01\x00", 6), "Pak missing language terminator: "},
        {"noterm.pak", std::string("PAK\0\x01\x00" "dedede", 12), "Pak missing language terminator: "},
        {"count.pak", tagOnly, "Pak truncated before entry count: "},
    };
    for (const auto &c : cases) {
        LogCapture log;
        I18nManager::Table table;
        EXPECT_FALSE(manager_.loadPak(write(c.name, c.bytes), table)) << c.name;
        EXPECT_TRUE(table.isEmpty()) << c.name;
        EXPECT_TRUE(log.contains(c.message, spdlog::level::err)) << c.name;
    }
    LogCapture log;
    EXPECT_FALSE(manager_.loadPak(qs(dir_ / "missing.pak"), table_));
    EXPECT_TRUE(log.contains("Failed to open pak: ", spdlog::level::err));
}

TEST_F(PakReading, HugeLengthsAndCountsNeitherWrapNorOverread) {
    // A key length of 0xFFFFFFFF would wrap a 32-bit "offset + len" check.
    std::string bytes = makePak("de", {{"a", "b"}});
    std::string huge = bytes.substr(0, 13); // header (9 bytes with the tag "de") + count
    putU32(huge, 0xFFFFFFFFu);
    huge += "abc";
    LogCapture log;
    ASSERT_TRUE(manager_.loadPak(write("huge.pak", huge), table_));
    EXPECT_TRUE(table_.isEmpty());
    EXPECT_TRUE(log.contains("Pak truncated at entry 0: "));

    // A count far beyond what the bytes can hold reserves nothing absurd and keeps what is there.
    std::string manyCount = bytes.substr(0, 9);
    putU32(manyCount, 0xFFFFFFFFu);
    manyCount += bytes.substr(13);
    I18nManager::Table table;
    ASSERT_TRUE(manager_.loadPak(write("count.pak", manyCount), table));
    EXPECT_EQ(table.value(QStringLiteral("a")), QStringLiteral("b"));
}

class I18nInitialize : public ::testing::Test {
protected:
    void SetUp() override {
        jx::test::writeFile(dir_ / "en.pak",
                            makePak("en", {{"button.ok", "OK"}, {"button.cancel", "Cancel"}, {"only.en", "English"}}));
        jx::test::writeFile(dir_ / "de.pak", makePak("de", {{"button.ok", "Gut"}, {"button.cancel", "Abbrechen"}}));
        jx::test::writeFile(dir_ / "sv_SE.pak", makePak("sv_SE", {{"button.ok", "Okej"}}));
        jx::test::writeFile(dir_ / "fr.pak", "PAK"); // broken
    }
    void init(const QString &override, const QStringList &uiLanguages) {
        manager_.initializeWith(override, qs(dir_.path()), [&] {
            return I18nManager::localeCandidatesFrom(uiLanguages, uiLanguages.value(0));
        });
    }
    TempDir dir_;
    I18nManager manager_;
};

TEST_F(I18nInitialize, EnglishFirstEndsTheScan) {
    LogCapture log;
    init(QString(), {"en-US", "de-DE"});
    EXPECT_EQ(manager_.language(), QStringLiteral("en"));
    EXPECT_EQ(manager_.candidates(), (QStringList{"en", "de"}));
    EXPECT_EQ(manager_.tr(QStringLiteral("button.ok")), QStringLiteral("OK"));
    EXPECT_TRUE(log.contains("No non-English translation found; running in English", spdlog::level::info));
}

TEST_F(I18nInitialize, GermanWithEnglishFallbackKeyByKey) {
    LogCapture log;
    init(QString(), {"de-DE", "en-US"});
    EXPECT_EQ(manager_.language(), QStringLiteral("de"));
    EXPECT_EQ(manager_.candidates(), (QStringList{"de", "en"}));
    EXPECT_EQ(manager_.tr(QStringLiteral("button.ok")), QStringLiteral("Gut"));
    EXPECT_EQ(manager_.tr(QStringLiteral("only.en")), QStringLiteral("English"));
    EXPECT_TRUE(log.contains("Loaded translations from disk: ", spdlog::level::info));
    EXPECT_FALSE(log.contains("No non-English translation found"));
}

TEST_F(I18nInitialize, UnmatchedTagIsStillTriedByItsOwnName) {
    init(QString(), {"sv-SE"});
    EXPECT_EQ(manager_.language(), QStringLiteral("sv_SE"));
    EXPECT_EQ(manager_.tr(QStringLiteral("button.ok")), QStringLiteral("Okej"));
    EXPECT_EQ(manager_.tr(QStringLiteral("button.cancel")), QStringLiteral("Cancel"));
}

TEST_F(I18nInitialize, OverrideIsTheOnlyCandidate) {
    {
        LogCapture log;
        init(QStringLiteral("fr"), {"de-DE"}); // fr.pak is broken: English, German not tried
        EXPECT_EQ(manager_.language(), QStringLiteral("en"));
        EXPECT_EQ(manager_.tr(QStringLiteral("button.ok")), QStringLiteral("OK"));
        EXPECT_TRUE(log.contains("UI language override from preferences: fr"));
    }
    {
        LogCapture log;
        init(QStringLiteral("ZH_cn"), {"de-DE"}); // not exact: the system languages decide
        EXPECT_TRUE(log.contains("Ignoring unsupported UI language override 'ZH_cn'; following system locale",
                                 spdlog::level::warn));
        EXPECT_EQ(manager_.language(), QStringLiteral("de"));
    }
}

TEST_F(I18nInitialize, LookupFallbacksAndLinks) {
    LogCapture log;
    EXPECT_EQ(manager_.tr(QStringLiteral("nowhere")), QStringLiteral("nowhere")); // before initialising
    EXPECT_TRUE(log.contains("i18n key not found: 'nowhere' (lang=en)", spdlog::level::warn));

    jx::test::writeFile(dir_ / "en.pak", makePak("en", {{"tip", "Read <the> terms, then the Terms & more"},
                                                        {"tip.link", "terms"}}));
    init(QString(), {"en-US"});
    EXPECT_EQ(manager_.tr(QStringLiteral("nowhere"), QStringLiteral("Fallback")), QStringLiteral("Fallback"));
    EXPECT_EQ(manager_.trLinkify(QStringLiteral("tip"), QStringLiteral("tip.link"), QStringLiteral("https://x.test")),
              QStringLiteral("Read &lt;the&gt; <a href=\"https://x.test\">terms</a>, then the Terms &amp; more"));
    EXPECT_EQ(manager_.trLinkify(QStringLiteral("tip"), QStringLiteral("missing.link"), QStringLiteral("u")),
              QStringLiteral("Read &lt;the&gt; terms, then the Terms &amp; more"));
}

} // namespace
