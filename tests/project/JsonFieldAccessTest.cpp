// Lenient typed field reads, opaque JSON text and project-relative paths.

#include <gtest/gtest.h>

#include <thread>

#include "project/JsonFieldAccess.h"
#include "project/RecordReadHelpers.h"
#include "support/LogCapture.h"

using jx::json;
using jx::test::LogCapture;

TEST(JsonFieldAccess, IntegerConversionTable) {
    struct Case {
        const char *stored;
        int expected;
        bool repaired;
    };
    const Case cases[] = {
        {"2.9", 2, false},   {"-2.9", -2, false},  {"true", 1, false},     {"false", 0, false},
        {"7", 7, false},     {"\"7\"", 42, true},  {"null", 42, true},     {"[1]", 42, true},
        {"{}", 42, true},    {"1e30", 42, true},   {"-2147483648", -2147483648, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const json obj = json::parse(std::string("{\"k\": ") + c.stored + "}");
        LogCapture log;
        EXPECT_EQ(jx::valueOr(obj, "k", 42), c.expected);
        EXPECT_EQ(log.contains("Serialization: member 'k'", spdlog::level::warn), c.repaired);
    }
}

TEST(JsonFieldAccess, PerTypeAcceptanceTable) {
    // Which JSON values each field type takes; a refused one is read as the
    // default with the library's wording of the type error.
    const json obj = json::parse(R"({"t": true, "n": null, "s": "x", "f": 1.5, "u": 4000000000, "i": -3})");
    LogCapture log;
    EXPECT_EQ(jx::valueOr(obj, "t", std::uint32_t{9}), 1u);
    EXPECT_EQ(jx::valueOr(obj, "t", 9.0f), 1.0f);
    EXPECT_EQ(jx::valueOr(obj, "u", std::uint32_t{9}), 4000000000u);
    EXPECT_EQ(jx::valueOr(obj, "f", std::int64_t{9}), 1);
    EXPECT_EQ(jx::valueOr(obj, "i", 0.0), -3.0);
    EXPECT_TRUE(log.lines().empty());

    struct Refused {
        const char *what;
        std::function<void()> read;
        const char *message;
    };
    const Refused refused[] = {
        {"double from true", [&] { EXPECT_EQ(jx::valueOr(obj, "t", 0.5), 0.5); }, "type must be number, but is boolean"},
        {"double from null", [&] { EXPECT_EQ(jx::valueOr(obj, "n", 0.5), 0.5); }, "type must be number, but is null"},
        {"int64 from true", [&] { EXPECT_EQ(jx::valueOr(obj, "t", std::int64_t{5}), 5); },
         "type must be number, but is boolean"},
        {"bool from number", [&] { EXPECT_TRUE(jx::valueOr(obj, "i", true)); }, "type must be boolean, but is number"},
        {"string from number", [&] { EXPECT_EQ(jx::valueOr(obj, "f", "d"), "d"); }, "type must be string, but is number"},
        {"string from null", [&] { EXPECT_EQ(jx::valueOr(obj, "n", std::string("d")), "d"); },
         "type must be string, but is null"},
        {"float from string", [&] { EXPECT_EQ(jx::valueOr(obj, "s", 2.0f), 2.0f); }, "type must be number, but is string"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        log.clear();
        const auto before = jx::typeRepairCount();
        r.read();
        EXPECT_TRUE(log.contains(r.message, spdlog::level::warn));
        EXPECT_EQ(jx::typeRepairCount(), before + 1);
    }
}

TEST(JsonFieldAccess, NonObjectGivesDefaultsSilently) {
    LogCapture log;
    for (const json &value : {json::array({1, 2}), json(nullptr), json(3), json("s")}) {
        EXPECT_EQ(jx::valueOr(value, "k", 5), 5);
        EXPECT_EQ(jx::valueOr(value, "k", "d"), "d");
        EXPECT_FALSE(jx::hasMember(value, "k"));
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST(JsonFieldAccess, ArraysOfWrongTypeKeepTheirDefault) {
    const json obj = json::parse(R"({"steps": {"a": 1}, "names": ["a", 3, "b"]})");
    LogCapture log;
    std::vector<std::string> steps{"keep"};
    jx::readStringArray(obj, "steps", steps);
    EXPECT_EQ(steps, std::vector<std::string>{"keep"});
    EXPECT_TRUE(log.contains("type must be array, but is object"));
    std::vector<std::string> names;
    jx::readStringArray(obj, "names", names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.contains("type must be string, but is number"));
}

TEST(JsonFieldAccess, OpaqueBlobTable) {
    struct Case {
        const char *stored;
        std::string text; // "" = field left unchanged
    };
    const Case cases[] = {
        {R"("abc")", "\"abc\""},
        {R"({})", ""},
        {R"([])", ""},
        {R"("")", ""},
        {R"(null)", ""},
        {R"({"b": [1, 2], "a": {"y": 1, "x": "q"}})", R"({"a":{"x":"q","y":1},"b":[1,2]})"},
        {R"(12.5)", "12.5"},
        {R"(false)", "false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const json obj = json::parse(std::string("{\"blob\": ") + c.stored + "}");
        std::string field;
        jx::readOpaqueBlob(field, obj, "blob");
        EXPECT_EQ(field, c.text);
        json out = json::object();
        jx::writeOpaqueBlob(out, "blob", field);
        if (c.text.empty())
            EXPECT_FALSE(out.contains("blob"));
        else
            EXPECT_EQ(out["blob"], obj["blob"]);
    }
}

TEST(JsonFieldAccess, KeptTextsNestingTooDeepAreRefused) {
    // Kept texts are serialised again on save; nesting beyond the limit is
    // refused when read, so a save never recurses that deep.
    const auto nested = [](int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
    struct Case {
        int depth;
        bool kept;
    };
    const Case cases[] = {{1, true}, {jx::kKeptTextMaxDepth, true}, {jx::kKeptTextMaxDepth + 1, false}, {250, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        LogCapture log;
        const json obj = json::parse("{\"blob\": " + nested(c.depth) + "}");
        std::string field;
        jx::readOpaqueBlob(field, obj, "blob");
        EXPECT_EQ(field.empty(), !c.kept);
        EXPECT_EQ(log.contains("nests deeper than", spdlog::level::warn), !c.kept);
        // The same text arriving from memory (a setter) is left out of the file.
        json out = json::object();
        jx::writeOpaqueBlob(out, "blob", nested(c.depth));
        EXPECT_EQ(out.contains("blob"), c.kept);
    }
}

TEST(JsonFieldAccess, NumbersBeyondAFloatReadAsTheDefault) {
    // Infinity would be written as null and read back as the default, so a
    // second save would differ from the first.
    struct Case {
        const char *stored;
        float expected;
        bool repaired;
    };
    const Case cases[] = {{"1e308", 7.0f, true},         {"-1e308", 7.0f, true},          {"3.5e38", 7.0f, true},
                          {"3.4e38", 3.4e38f, false},    {"-1e-300", -0.0f, false},       {"0.25", 0.25f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        LogCapture log;
        const json obj = json::parse(std::string("{\"k\": ") + c.stored + "}");
        EXPECT_EQ(jx::valueOr(obj, "k", 7.0f), c.expected);
        EXPECT_EQ(log.contains("holds a number out of range", spdlog::level::warn), c.repaired);
    }
}

TEST(JsonFieldAccess, MalformedOpaqueTextIsLeftOutWithWarning) {
    LogCapture log;
    json out = json::object();
    const std::string text = "{\"a\": " + std::string(200, '1');
    jx::writeOpaqueBlob(out, "stroke", text);
    jx::writeOpaqueBlob(out, "nullText", "null");
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log.contains("Serialization: opaque blob 'stroke' has malformed JSON ('", spdlog::level::warn));
    EXPECT_TRUE(log.contains("omitting from output. Content (first 96 chars): " + text.substr(0, 96)));
    EXPECT_FALSE(log.contains(text.substr(0, 97)));
    EXPECT_EQ(log.count("opaque blob"), 1);
}

TEST(ProjectRelativePath, StoreTable) {
    struct Case {
        const char *path;
        const char *stored;
    };
    const Case cases[] = {
        {"/p/proj/Asset/a.mp4", "jxTargetDirectory:///Asset/a.mp4"},
        {"/p/proj\\Asset\\a.mp4", "jxTargetDirectory:///Asset\\a.mp4"},
        {"/p/proj", "jxTargetDirectory:///"},
        {"/p/proj_thumbs/x.atlas", "/p/proj_thumbs/x.atlas"},
        {"D:/media/a.mp4", "D:/media/a.mp4"},
        {"/P/proj/Asset/a.mp4", "/P/proj/Asset/a.mp4"},
        {"", ""},
        // Would climb out of the folder when read back, so it stays absolute.
        {"/p/proj/../other/a.mp4", "/p/proj/../other/a.mp4"},
        {"/p/proj/Asset/../../x", "/p/proj/Asset/../../x"},
    };
    jx::ScopedProjectDirectory scope("/p/proj");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(jx::toTargetDirectoryUri(c.path), c.stored);
    }
}

TEST(ProjectRelativePath, ResolveTable) {
    struct Case {
        const char *stored;
        const char *resolved;
        bool rejected;
    };
    const Case cases[] = {
        {"jxTargetDirectory:///Asset/a.mp4", "/p/proj/Asset/a.mp4", false},
        {"jxTargetDirectory:///Asset\\a.mp4", "/p/proj/Asset/a.mp4", false},
        {"jxTargetDirectory:///a/./b.png", "/p/proj/a/./b.png", false},
        {"jxTargetDirectory:///a..b/c..", "/p/proj/a..b/c..", false},
        {"/abs/elsewhere.mp4", "/abs/elsewhere.mp4", false},
        {"relative/name.mp4", "relative/name.mp4", false},
        {"jxTargetDirectory:///../secret", "", true},
        {"jxTargetDirectory:///Asset/../../secret", "", true},
        {"jxTargetDirectory:///Asset\\..\\..\\secret", "", true},
        {"jxTargetDirectory:///..", "", true},
        {"jxTargetDirectory:////etc/passwd", "", true},
        {"jxTargetDirectory:///\\etc\\passwd", "", true},
        {"jxTargetDirectory:///C:/Windows/x", "", true},
    };
    jx::ScopedProjectDirectory scope("/p/proj");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        LogCapture log;
        EXPECT_EQ(jx::resolveProjectPath(c.stored), c.resolved);
        EXPECT_EQ(log.contains("Serialization: rejecting project path", spdlog::level::warn), c.rejected);
    }
}

TEST(ProjectRelativePath, OutsideScopePathsPassUnchanged) {
    EXPECT_EQ(jx::currentProjectDirectory(), "");
    EXPECT_EQ(jx::toTargetDirectoryUri("/p/proj/Asset/a.mp4"), "/p/proj/Asset/a.mp4");
    EXPECT_EQ(jx::resolveProjectPath("jxTargetDirectory:///Asset/a.mp4"), "jxTargetDirectory:///Asset/a.mp4");
}

TEST(ProjectRelativePath, ScopesNestRestoreAndStayOnTheirThread) {
    {
        jx::ScopedProjectDirectory outer("/a");
        {
            jx::ScopedProjectDirectory inner("/b");
            EXPECT_EQ(jx::currentProjectDirectory(), "/b");
            std::string seenElsewhere = "unset";
            std::thread([&] { seenElsewhere = jx::currentProjectDirectory(); }).join();
            EXPECT_EQ(seenElsewhere, "");
        }
        EXPECT_EQ(jx::currentProjectDirectory(), "/a");
        try {
            jx::ScopedProjectDirectory throwing("/c");
            throw std::runtime_error("x");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(jx::currentProjectDirectory(), "/a");
    }
    EXPECT_EQ(jx::currentProjectDirectory(), "");
}
