// Colours of SVG stickers: listing, ordering by coverage and rewriting.

#include <gtest/gtest.h>

#include "render/SvgRecolor.h"
#include "support/LogCapture.h"

namespace {

using Keys = std::vector<std::string>;

TEST(SvgColourKey, PlainColoursNormaliseOthersGiveNothing) {
    const struct {
        const char *value;
        const char *key;
    } cases[] = {
        {"#fa3", "FFAA33"},      {"#FFAA33", "FFAA33"}, {"  #ffaa33 ", "FFAA33"}, {"red", "FF0000"},
        {"#80FF0000", "FF0000"}, // alpha dropped
        {"url(#grad)", ""},      {"none", ""},          {"Transparent", ""},      {"currentColor", ""},
        {"rgb(1,2,3)", ""},      {"", ""},              {"notacolour", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::normalizeSvgColor(c.value), c.key) << c.value;
}

TEST(SvgColourScan, AttributesAndStylesOnceEachInDocumentOrder) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg'>"
                           "<defs><linearGradient id='g'><stop offset='0' stop-color='#0000ff'/>"
                           "<stop offset='1' style='stop-color: #00ff00'/></linearGradient></defs>"
                           "<rect fill='#fa3'/><rect FILL='#FFAA33'/><rect style='fill: #ffaa33;stroke:#123456'/>"
                           "<rect fill='url(#g)' stroke='currentColor'/><rect fill='none' color='#abcdef'/></svg>";
    EXPECT_EQ(jx::collectSvgColors(svg), (Keys{"0000FF", "00FF00", "FFAA33", "123456"}));
}

TEST(SvgColourScan, TruncatedDocumentKeepsWhatWasFoundAndWarns) {
    jx::test::LogCapture log;
    EXPECT_EQ(jx::collectSvgColors("<svg><rect fill='#111111'/><rect fill='#222222'"), (Keys{"111111"}));
    EXPECT_TRUE(log.contains("svg recolor: colour scan hit a parse error", spdlog::level::warn));
}

TEST(SvgCoverage, LargerAreaFirstTiesByKey) {
    const QByteArray seventyThirty = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='10'>"
                                     "<rect width='30' height='10' fill='#0000FF'/>"
                                     "<rect x='30' width='70' height='10' fill='#FF0000'/></svg>";
    EXPECT_EQ(jx::svgColorsByCoverage(seventyThirty), (Keys{"FF0000", "0000FF"}));
    const QByteArray equal = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='10'>"
                             "<rect width='50' height='10' fill='#FF0000'/>"
                             "<rect x='50' width='50' height='10' fill='#0000FF'/></svg>";
    EXPECT_EQ(jx::svgColorsByCoverage(equal), (Keys{"0000FF", "FF0000"}));
    // Colours that are not in the list are not counted; a null image counts nothing.
    EXPECT_EQ(jx::orderColorsByCoverage(QImage(), {"FF0000", "00FF00"}), (Keys{"00FF00", "FF0000"}));
}

TEST(SvgRewrite, MappedColoursChangeAndStylesAreNormalised) {
    const std::map<std::string, std::string> map{{"FF0000", "00FF00"}};
    const struct {
        const char *style;
        const char *expected;
    } styles[] = {
        {"opacity:0.5; fill : #FF0000", "opacity:0.5;fill:#00FF00"},
        {"fill:#ee0000;;broken;stroke:#0000ee", "fill:#ee0000;stroke:#0000ee"},
        {"STROKE:red", "STROKE:#00FF00"},
    };
    for (const auto &c : styles) {
        EXPECT_EQ(jx::rewriteSvgStyleColors(QString::fromUtf8(c.style), map).toStdString(), c.expected) << c.style;
    }

    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                           "<!-- c --><rect fill='red' stroke=' #00f ' style='fill: #FF0000'/>"
                           "<use xlink:href='#a'/></svg>";
    const QByteArray out = jx::applySvgColorMap(svg, map);
    EXPECT_TRUE(out.contains("fill=\"#00FF00\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("stroke=\" #00f \"")) << "unmapped values stay untrimmed: " << out.toStdString();
    EXPECT_TRUE(out.contains("style=\"fill:#00FF00\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("xlink:href=\"#a\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("<!-- c -->")) << out.toStdString();
    EXPECT_FALSE(out.contains("n1:")) << "no invented prefixes: " << out.toStdString();
    EXPECT_EQ(jx::collectSvgColors(out), (Keys{"00FF00", "0000FF"}));
}

TEST(SvgRewrite, EmptyMapAndBrokenDocumentsReturnTheInput) {
    const QByteArray svg = "<svg>  <rect fill='red'/></svg>";
    EXPECT_EQ(jx::applySvgColorMap(svg, {}), svg);
    const QByteArray broken = "<svg><rect fill='red'/>";
    jx::test::LogCapture log;
    EXPECT_EQ(jx::applySvgColorMap(broken, {{"FF0000", "00FF00"}}), broken);
    EXPECT_TRUE(log.contains("svg recolor: rewrite aborted on parse error", spdlog::level::err));
}

} // namespace
