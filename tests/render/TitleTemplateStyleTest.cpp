// Reading and patching the per-field style of a title template's JSON.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "render/TitleTemplateSpec.h"
#include "render/TitleTemplateStyle.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

TemplateTitleStyle readEntry(const std::string &entryJson) {
    TemplateTitleStyle style;
    EXPECT_TRUE(parseTemplateTitleStyle(R"({"titles":[)" + entryJson + "]}", 0, style)) << entryJson;
    return style;
}

TEST(TitleTemplateStyle, BoldAndItalicComeFromTheFontFileUnlessStated) {
    struct Case {
        const char *entry;
        bool bold, italic;
    };
    const Case cases[] = {
        {R"({"fontFilePath":"fonts/Sans-BoldItalic.ttf"})", true, true},
        {R"({"fontFilePath":"fonts/Sans-Oblique.otf"})", false, true},
        {R"({"fontFilePath":"fonts/Sans-Bold.ttf","bold":false})", false, false},
        {R"({"fontFilePath":"fonts/Sans.ttf","italic":true})", false, true},
        {R"({"fontFilePath":42})", false, false},
    };
    for (const Case &c : cases) {
        const TemplateTitleStyle s = readEntry(c.entry);
        EXPECT_EQ(s.bold, c.bold) << c.entry;
        EXPECT_EQ(s.italic, c.italic) << c.entry;
    }
}

TEST(TitleTemplateStyle, DerivedFlagsForBorderAndShadow) {
    EXPECT_TRUE(readEntry(R"({"strokeWidth":3})").borderEnabled);
    EXPECT_FALSE(readEntry(R"({"strokeWidth":0})").borderEnabled);
    EXPECT_FALSE(readEntry(R"({"strokeWidth":3,"borderEnabled":false})").borderEnabled);
    EXPECT_FALSE(readEntry(R"({"shadowColorHex":"000000","shadowColorOpacity":0})").shadowEnabled);
    EXPECT_TRUE(readEntry(R"({"shadowColorHex":"000000","shadowColorOpacity":0.5})").shadowEnabled);
    EXPECT_FALSE(readEntry(R"({"shadowColorOpacity":0.5})").shadowEnabled);
}

TEST(TitleTemplateStyle, ColourPairs) {
    EXPECT_EQ(readEntry(R"({"textColorHex":"ff8800","textColorOpacity":0.5})").textColor, 0x80FF8800u);
    EXPECT_EQ(readEntry(R"({"textColorHex":"zz","textColorOpacity":1})").textColor, 0xFFFFFFFFu);
    EXPECT_EQ(readEntry(R"({"textColorHex":"00FF00","textColorOpacity":1.7})").textColor, 0xFF00FF00u);
    EXPECT_EQ(readEntry(R"({"textColorHex":"123456789AB"})").textColor, 0xFFFFFFFFu); // beyond 32 bits
    EXPECT_EQ(readEntry("{}").textColor, 0xFFFFFFFFu);
    EXPECT_EQ(readEntry("{}").strokeColor, 0xFF000000u);

    const auto [hex, opacity] = argbToHexOpacity(0x80FF8800u);
    EXPECT_EQ(hex, "FF8800");
    EXPECT_DOUBLE_EQ(opacity, 128.0 / 255.0);
    EXPECT_EQ(argbToHexOpacity(0x00000a0bu).first, "000A0B");
}

TEST(TitleTemplateStyle, AlignmentCodes) {
    const std::pair<const char *, int> reads[] = {{R"({"alignment":0})", 0}, {R"({"alignment":1})", 2},
                                                  {R"({"alignment":2})", 1}, {R"({"alignment":7})", 1},
                                                  {"{}", 1},                 {R"({"alignment":0.6})", 2}};
    for (const auto &[entry, expected] : reads) EXPECT_EQ(readEntry(entry).alignment, expected) << entry;
    const std::pair<int, int> writes[] = {{0, 0}, {1, 2}, {2, 1}, {5, 2}, {-1, 2}};
    for (const auto &[inspector, json] : writes) EXPECT_EQ(alignmentToJsonCode(inspector), json) << inspector;
}

TEST(TitleTemplateStyle, NumberRule) {
    EXPECT_EQ(readEntry(R"({"shadowBlur":"12.6"})").shadowBlur, 13);
    EXPECT_EQ(readEntry(R"({"shadowBlur":true})").shadowBlur, 0);
    EXPECT_EQ(readEntry(R"({"shadowBlur":"  -2.5px"})").shadowBlur, -3); // halves away from zero
    EXPECT_EQ(readEntry(R"({"shadowBlur":"px"})").shadowBlur, 0);
    EXPECT_EQ(readEntry(R"({"shadowBlur":"1e999"})").shadowBlur, 0);
    EXPECT_DOUBLE_EQ(readEntry(R"({"fontPointSize":"30"})").fontPointSize, 30.0);
    EXPECT_DOUBLE_EQ(readEntry(R"({"fontPointSize":null})").fontPointSize, 24.0);
    EXPECT_EQ(readEntry(R"({"kern":4294967296})").kern, INT32_MAX);
}

TEST(TitleTemplateStyle, ReadRefusesWhatHasNoSuchTitle) {
    const char *bad[] = {"", "not json", "[]", R"({"titles":{}})", R"({"titles":[]})", R"({"titles":[{}]} // c)"};
    for (const char *json : bad) {
        TemplateTitleStyle s;
        s.kern = 99;
        EXPECT_FALSE(parseTemplateTitleStyle(json, 0, s)) << json;
        EXPECT_EQ(s.kern, 99);
    }
    TemplateTitleStyle s;
    EXPECT_FALSE(parseTemplateTitleStyle(R"({"titles":[{}]})", 1, s));
    EXPECT_FALSE(parseTemplateTitleStyle(R"({"titles":[{}]})", -1, s));
    // An entry that is not an object reads as an empty one.
    EXPECT_TRUE(parseTemplateTitleStyle(R"({"titles":[5]})", 0, s));
    EXPECT_EQ(s.alignment, 1);
}

TEST(TitleTemplateStyle, PatchReturnsCompactSortedJson) {
    const std::string in = "{ \"titles\": [ {\"textCase\": 1, \"bold\": true}, {\"x\":\"é\"} ], \"id\": \"t\" }";
    const std::string out = patchTitleTemplateTitle(in, 0, [](nlohmann::json &e) { e["kern"] = 3; });
    EXPECT_EQ(out, R"({"id":"t","titles":[{"bold":true,"kern":3,"textCase":1},{"x":"é"}]})");

    const auto touch = [](nlohmann::json &e) { e["kern"] = 1; };
    const char *unchanged[] = {"", "nope", R"({"titles":3})", R"({"titles":[1]})", R"([{"titles":[]}])"};
    for (const char *json : unchanged) EXPECT_EQ(patchTitleTemplateTitle(json, 0, touch), json);
    EXPECT_EQ(patchTitleTemplateTitle(R"({"titles":[{}]})", 1, touch), R"({"titles":[{}]})");
}

TEST(TitleTemplateStyle, SameDocumentIgnoresSpacingAndKeyOrder) {
    EXPECT_TRUE(sameJsonDocument(R"({"b":1, "a":[1,2]})", R"({"a":[1,2],"b":1.0})"));
    EXPECT_FALSE(sameJsonDocument(R"({"a":1})", R"({"a":2})"));
    EXPECT_FALSE(sameJsonDocument("oops", "oops "));
    EXPECT_TRUE(sameJsonDocument("oops", "oops"));
}

TEST(TitleTemplateSpec, FieldOrderFollowsTheLayoutThenTheArray) {
    test::TempDir dir;
    test::writeFile(dir / "meta.json", R"({
        "scale": 1.5,
        "titles": [{"id":"a","text":"A"}, {"id":"b","text":"B","customText":"Bee","maxLines":2},
                   {"id":"c","text":"C"}, {"id":"d","text":"D"}],
        "layout": {"titleId":"c","stacks":[{"children":[{"titleId":"a"},{"titleId":"c"}]}]}
    })");
    const auto spec = tpl::parseTitleTemplateSpec(dir.path());
    ASSERT_TRUE(spec);
    EXPECT_DOUBLE_EQ(spec->scale, 1.5);
    EXPECT_EQ(spec->titles[1].text, "Bee");
    EXPECT_EQ(spec->titles[1].maxLines, 2);
    EXPECT_EQ(tpl::titleFieldOrder(*spec), (std::vector<int>{2, 0, 1, 3}));

    EXPECT_FALSE(tpl::parseTitleTemplateSpec(dir / "missing"));
    test::writeFile(dir / "meta.json", "{broken");
    EXPECT_FALSE(tpl::parseTitleTemplateSpec(dir.path()));
}

} // namespace
} // namespace jx
