#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "project/DateTexts.h"
#include "project/FxKeyTable.h"
#include "project/HexColor.h"
#include "project/ImportJsonReaders.h"

using namespace jx;
using json = nlohmann::json;

TEST(FxKeyTable, KeysAndNumbersMapBothWays) {
    EXPECT_EQ(fxTypeForUniqueKey(""), 1000);
    EXPECT_EQ(fxTypeForUniqueKey("unknown"), 1000);
    EXPECT_EQ(fxTypeForUniqueKey("5d3386d6625b9bd497c038d91fe34d86"), 1000); // keys are case-sensitive
    EXPECT_EQ(fxTypeForUniqueKey("flash_white"), 237);
    for (int type : {1000, 206, 209, 199, 238}) EXPECT_EQ(fxUniqueKeyForType(type), "") << type;
    EXPECT_EQ(fxUniqueKeyForType(236), "flash_black");
    EXPECT_EQ(fxUniqueKeyForType(234), "5D3386D6625B9BD497C038D91FE34D86");
    int rows = 0;
    for (int type = 190; type < 250; ++type) {
        const std::string key = fxUniqueKeyForType(type);
        if (key.empty()) continue;
        ++rows;
        EXPECT_EQ(fxTypeForUniqueKey(key), type) << key;
    }
    EXPECT_EQ(rows, 34);
    // The presets keep their loop through a trim; the scene moves and unknown numbers are not presets.
    for (const auto &[type, preset] : std::vector<std::pair<int, bool>>{
             {200, false}, {205, false}, {209, false}, {210, true}, {236, true}, {237, true}, {238, false},
             {1000, false}})
        EXPECT_EQ(isBasicFxPresetType(type), preset) << type;
}

TEST(ImportJsonReaders, NumberReadersConvertByType) {
    const json j = json::parse(R"({"t": true, "f": false, "i": -7, "u": 18446744073709551615, "d": 2.9,
        "nd": -2.9, "s": "400000", "n": null, "o": {}, "a": [1]})");
    EXPECT_FLOAT_EQ(jsonFloatOr(j, "t", 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(jsonFloatOr(j, "f", 5.0f), 0.0f);
    EXPECT_DOUBLE_EQ(jsonDoubleOr(j, "t", 5.0), 5.0);
    EXPECT_EQ(jsonInt64Or(j, "t", 5), 5);
    EXPECT_DOUBLE_EQ(jsonDoubleOr(j, "i", 0.0), -7.0);
    EXPECT_EQ(jsonInt64Or(j, "u", 0), -1); // the unsigned bits read as signed
    EXPECT_EQ(jsonInt64Or(j, "d", 0), 2);
    EXPECT_EQ(jsonInt64Or(j, "nd", 0), -2);
    EXPECT_FLOAT_EQ(jsonFloatOr(j, "d", 0.0f), 2.9f);
    for (const char *key : {"s", "n", "o", "a", "missing", "T"}) {
        EXPECT_FLOAT_EQ(jsonFloatOr(j, key, 3.5f), 3.5f) << key;
        EXPECT_DOUBLE_EQ(jsonDoubleOr(j, key, 3.5), 3.5) << key;
        EXPECT_EQ(jsonInt64Or(j, key, 35), 35) << key;
    }
    for (const json &notObject : {json::array({1, 2}), json(5), json("x"), json()}) {
        EXPECT_EQ(jsonInt64Or(notObject, "i", 9), 9);
        EXPECT_EQ(backgroundColorArgb(notObject), 0u);
    }
}

TEST(ImportJsonReaders, BackgroundColorRotatesRgbaToArgb) {
    const std::pair<json, uint32_t> cases[] = {
        {json(287454020), 0x44112233u}, {json(4278190335u), 0xFFFF0000u}, {json(255), 0xFF000000u},
        {json(-1), 0xFFFFFFFFu},        {json(8573157631LL), 0xFFFF0000u}, {json(255.0), 0u},
        {json("FF0000FF"), 0u},         {json(true), 0u},                  {json(), 0u},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(backgroundColorArgb(json{{"backgroundColor", value}}), expected) << value.dump();
    EXPECT_EQ(backgroundColorArgb(json::object()), 0u);
}

TEST(DateTexts, TitleTypesFormatDatesAndClock) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QDateTime morning(QDate(2024, 1, 5), QTime(9, 41));
    EXPECT_EQ(formatDateText(1, morning, en), "5\nJANUARY");
    EXPECT_EQ(formatDateText(2, morning, en), "January\n5");
    EXPECT_EQ(formatDateText(3, morning, en), "09\n41\nJAN 05");
    EXPECT_EQ(formatDateText(4, morning, en), "09:41\nAM");
    EXPECT_EQ(formatDateText(7, morning, en), "");
    EXPECT_EQ(formatDateTextLine(3, morning, en), "09:41 JAN 05");
    EXPECT_EQ(formatDateTextLine(1, morning, en), "JANUARY 5");
    EXPECT_EQ(formatDateTextLine(4, QDateTime(QDate(2024, 1, 5), QTime(21, 5)), en), "09:05 PM");
    // The clock titles are English whatever the locale.
    EXPECT_EQ(formatDateText(3, morning, QLocale(QLocale::German, QLocale::Germany)), "09\n41\nJAN 05");
    for (int type = 1; type <= 4; ++type) {
        EXPECT_EQ(formatDateText(type, QDateTime(), en), "") << type;
        EXPECT_EQ(formatDateTextLine(type, QDateTime(), en), "") << type;
    }
    EXPECT_EQ(splitAtLastSpace("a b c"), std::make_pair(std::string("a b"), std::string("c")));
    EXPECT_EQ(splitAtLastSpace("abc"), std::make_pair(std::string("abc"), std::string()));
}

TEST(DateTexts, TransitionIconNames) {
    struct Case {
        int type, kind;
        const char *panel, *track;
    };
    const Case cases[] = {
        {9, 1, "vertical_open", "small_vertical_open.svg"},
        {9, 2, "vertical_close", "small_vertical_close.svg"},
        {10, 0, "horizontal_close", "small_horizontal_close.svg"},
        {40, 0, "shake_to_bottom_left", "small_shake_to_bottom_left.png"},
        {81, 0, "rotate_blur", "small_rotate_blur.png"},
        {90, 0, "spin_right", "small_spin_right.png"},
        {3, 0, "dissolve", "small_dissolve.svg"},
        {113, 2, "wipe_from_top", "small_wipe_from_top.svg"},
        {1000, 0, "none", ""},
        {999, 0, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(transitionPanelIconBasename(c.type, c.kind), c.panel) << c.type;
        EXPECT_EQ(transitionTrackIconBasename(c.type, c.kind), c.track) << c.type;
    }
    EXPECT_EQ(withTransitionIconExtension(""), "");
    EXPECT_EQ(withTransitionIconExtension("Small_shake"), "Small_shake.svg");
}

TEST(HexColor, ReadersAndBlend) {
    EXPECT_EQ(argbFromHexRgba("FF000080", 1u), 0x80FF0000u);
    EXPECT_EQ(argbFromHexRgba("red", 7u), 7u);
    EXPECT_EQ(argbFromHexRgba("FF0000", 7u), 7u);
    EXPECT_EQ(lerpArgb(0xFF000000u, 0xFFFFFFFFu, 0.5), 0xFF808080u);
    EXPECT_EQ(lerpArgb(0x00000000u, 0xFF0000FFu, 1.0), 0xFF0000FFu);
    EXPECT_EQ(normalizeHexRgb("#aabbcc"), std::optional<std::string>("AABBCC"));
    EXPECT_FALSE(normalizeHexRgb("xyz"));
    EXPECT_FALSE(normalizeHexRgb("AABBCCDD"));

    const auto half = parseHexRgba("FF000080");
    EXPECT_FLOAT_EQ(half[0], 1.0f);
    EXPECT_FLOAT_EQ(half[1], 0.0f);
    EXPECT_FLOAT_EQ(half[3], 128.0f / 255.0f);
    for (float v : parseHexRgba("FF00")) EXPECT_FLOAT_EQ(v, 1.0f);
    const auto invalid = parseHexRgba("GG0000");
    EXPECT_FLOAT_EQ(invalid[0], 1.0f);
    EXPECT_FLOAT_EQ(invalid[1], 0.0f);
    EXPECT_FLOAT_EQ(invalid[3], 1.0f);
}
