// Reading voice_effects.json leniently, the parameter vector, and finding the
// voice-effect folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/audio/VoiceEffectCatalog.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

using Pairs = std::vector<std::pair<int32_t, float>>;

// Loads a catalogue written from the text; returns the load result.
bool loadText(VoiceEffectCatalog &catalog, const test::TempDir &dir, const std::string &text) {
    test::writeFile(dir / "voice_effects.json", text);
    return catalog.load(dir.path().string());
}

TEST(VoiceEffectCatalog, FileLevelFailuresLeaveItEmpty) {
    struct Case {
        const char *what;
        const char *text;  // null: no file at all
        const char *log;
    };
    const Case cases[] = {
        {"missing file", nullptr, "VoiceEffectCatalog: file not found ["},
        {"broken JSON", "[{\"items\": [", "VoiceEffectCatalog: JSON parse error in ["},
        {"empty file", "", "VoiceEffectCatalog: JSON parse error in ["},
        {"object at the top", "{}", "VoiceEffectCatalog: expected top-level array in ["},
        {"empty array", "[]", "VoiceEffectCatalog: loaded 0 items from ["},
        {"number beyond a double", "[1e999]", "VoiceEffectCatalog: JSON parse error in ["},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        test::LogCapture log;
        VoiceEffectCatalog catalog;
        const bool ok = c.text ? loadText(catalog, dir, c.text) : catalog.load(dir.path().string());
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(catalog.isLoaded()) << c.what;
        EXPECT_TRUE(catalog.items().empty()) << c.what;
        EXPECT_TRUE(log.contains(c.log)) << c.what;
    }
}

TEST(VoiceEffectCatalog, AFolderNamedLikeTheFileIsNotFound) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "voice_effects.json");
    VoiceEffectCatalog catalog;
    test::LogCapture log;
    EXPECT_FALSE(catalog.load(dir.path().string()));
    EXPECT_TRUE(log.contains("VoiceEffectCatalog: file not found ["));
}

TEST(VoiceEffectCatalog, ItemsAreReadLeniently) {
    test::TempDir dir;
    VoiceEffectCatalog catalog;
    ASSERT_TRUE(loadText(catalog, dir, R"([
        {"items": {}},
        "not a group",
        {"name": "group without items"},
        {"items": [
            {"itemID": 3.9, "name": "Child", "icon": "icon_voice_child", "volumeRatio": 2,
             "nameMap": {"en": "Kid"}, "params": [{"type": 7, "valueDict": {"0": -3.5}}]},
            {"itemID": true, "name": 5, "volumeRatio": "2", "nameMap": {"fr": "x"}},
            {"itemID": "7", "name": "Plain", "nameMap": "x", "params": "none"},
            42,
            {"itemID": 3, "name": "Second three"}
        ]}
    ] trailing text is ignored)"));
    const auto &items = catalog.items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].itemId, 3);
    EXPECT_EQ(items[0].nameEn, "Kid");
    EXPECT_EQ(items[0].icon, "icon_voice_child");
    EXPECT_FLOAT_EQ(items[0].volumeRatio, 2.0f);
    ASSERT_EQ(items[0].params.size(), 1u);
    EXPECT_EQ(items[0].params[0].type, 7);
    EXPECT_EQ(items[0].params[0].valueDict, (Pairs{{0, -3.5f}}));

    EXPECT_EQ(items[1].itemId, 1);
    EXPECT_EQ(items[1].name, "");
    EXPECT_FLOAT_EQ(items[1].volumeRatio, 1.0f);
    EXPECT_EQ(items[1].nameEn, "");

    EXPECT_EQ(items[2].itemId, 0);
    EXPECT_EQ(items[2].nameEn, "Plain");
    EXPECT_TRUE(items[2].params.empty());

    EXPECT_EQ(items[3].itemId, 0);  // a non-object item still gives an entry
    EXPECT_FLOAT_EQ(items[3].volumeRatio, 1.0f);

    ASSERT_NE(catalog.findById(3), nullptr);
    EXPECT_EQ(catalog.findById(3)->name, "Child");
    EXPECT_EQ(catalog.findById(99), nullptr);
}

TEST(VoiceEffectCatalog, ValueDictKeysAndValues) {
    struct Case {
        const char *what;
        const char *param;
        int32_t type;
        Pairs expected;
    };
    const Case cases[] = {
        {"byte order, bad names and values skipped", R"({"type": 13, "valueDict": {"2": 1, "10": 5, "x": 7, "3": "a"}})",
         13, {{10, 5.0f}, {2, 1.0f}}},
        {"characters after the digits", R"({"type": 1, "valueDict": {"4k": 2}})", 1, {{4, 2.0f}}},
        {"01 and 1 both give key 1", R"({"valueDict": {"01": 1, "1": 2}})", 0, {{1, 1.0f}, {1, 2.0f}}},
        {"sign and white space", R"({"valueDict": {" -3": true, "+5": false}})", 0, {{-3, 1.0f}, {5, 0.0f}}},
        {"out of int32 range skipped", R"({"valueDict": {"99999999999": 1, "7": null}})", 0, {}},
        {"valueDict not an object", R"({"type": 9, "valueDict": [1, 2]})", 9, {}},
        {"param not an object", R"("nope")", 0, {}},
    };
    for (const auto &c : cases) {
        const auto param = VoiceEffectCatalog::parseParam(nlohmann::json::parse(c.param));
        EXPECT_EQ(param.type, c.type) << c.what;
        EXPECT_EQ(param.valueDict, c.expected) << c.what;
    }
}

TEST(VoiceEffectCatalog, ParameterVector) {
    using Entry = VoiceEffectCatalog::Entry;
    Entry gain;
    gain.itemId = 4;
    gain.params = {{7, {{0, -3.5f}}}};
    EXPECT_EQ(buildVoiceEffectParams(gain), (std::vector<float>{1, 7, 1, 0, -3.5f}));

    Entry three;
    three.itemId = 1;
    three.params = {{3, {}}, {5, {}}, {9, {}}};
    EXPECT_EQ(buildVoiceEffectParams(three), (std::vector<float>{3, 3, 0, 5, 0, 9, 0}));

    Entry none = gain;
    none.itemId = -1;
    EXPECT_TRUE(buildVoiceEffectParams(none).empty());
    Entry noParams;
    noParams.itemId = 2;
    EXPECT_TRUE(buildVoiceEffectParams(noParams).empty());
}

TEST(VoiceEffectCatalog, LoadingAgainReplacesEverything) {
    test::TempDir good;
    test::TempDir bad;
    VoiceEffectCatalog catalog;
    ASSERT_TRUE(loadText(catalog, good, R"([{"items": [{"itemID": 1}, {"itemID": 2}]}])"));
    ASSERT_TRUE(loadText(catalog, good, R"([{"items": [{"itemID": 5}]}])"));
    ASSERT_EQ(catalog.items().size(), 1u);
    EXPECT_EQ(catalog.items()[0].itemId, 5);
    EXPECT_FALSE(loadText(catalog, bad, "{}"));
    EXPECT_TRUE(catalog.items().empty());
    EXPECT_FALSE(catalog.isLoaded());
}

TEST(VoiceEffectCatalog, ShippedCatalogueHoldsEveryLabel) {
    VoiceEffectCatalog catalog;
    ASSERT_TRUE(catalog.load(std::string(JX_BUILD_BIN_DIR) + "/voice_effects"));
    const char *labels[] = {"none", "child", "man", "woman", "robot", "alien", "ghost", "telephone",
                            "megaphone", "fan", "optimus", "duck", "chipmunk", "cave", "valley", "scratch"};
    for (const char *label : labels) {
        const auto it = std::find_if(catalog.items().begin(), catalog.items().end(), [&](const auto &e) {
            std::string lower = e.nameEn;
            for (auto &ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            return lower == label;
        });
        ASSERT_NE(it, catalog.items().end()) << label;
        if (std::string(label) == "none") {
            EXPECT_EQ(it->itemId, -1);
            EXPECT_TRUE(it->params.empty());
        } else {
            EXPECT_GT(it->itemId, 0) << label;
            EXPECT_FALSE(buildVoiceEffectParams(*it).empty()) << label;
        }
    }
}

TEST(VoiceEffectsFolder, NearestCandidateWins) {
    test::TempDir root;
    const auto program = root / "a/b/c/bin";
    std::filesystem::create_directories(program);
    EXPECT_EQ(findVoiceEffectsFolderFrom(program.string()), "");
    std::filesystem::create_directories(root / "a/resources/voice_effects");  // three levels up
    EXPECT_EQ(findVoiceEffectsFolderFrom(program.string()), (root / "a/resources/voice_effects").string());
    std::filesystem::create_directories(program / "../resources/voice_effects");
    EXPECT_EQ(findVoiceEffectsFolderFrom(program.string()), (root / "a/b/c/resources/voice_effects").string());
    std::filesystem::create_directories(program / "voice_effects");
    EXPECT_EQ(findVoiceEffectsFolderFrom(program.string()), (program / "voice_effects").string());
}

TEST(VoiceEffectsFolder, FourLevelsUpIsTooFar) {
    test::TempDir root;
    const auto program = root / "a/b/c/d/bin";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(root / "a/resources/voice_effects");
    EXPECT_EQ(findVoiceEffectsFolderFrom(program.string()), "");
}

} // namespace
} // namespace jx
