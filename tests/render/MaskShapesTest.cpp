// Built-in mask shapes: names by type, outline path data read from the SVG
// files, and the shipped shape folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "render/GpuRasterPrimitive.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShippedShapes = fs::path(JX_SHADER_SOURCE_DIR).parent_path() / "mask_shapes";

TEST(MaskShapeName, TypesFourToTwentyFourHaveStems) {
    EXPECT_STREQ(jx::maskShapeName(4), "rectangle");
    EXPECT_STREQ(jx::maskShapeName(5), "heart");
    EXPECT_STREQ(jx::maskShapeName(14), "cloud");
    EXPECT_STREQ(jx::maskShapeName(24), "hourglass");
    for (int t : {-1, 0, 3, 25, 5001}) EXPECT_EQ(jx::maskShapeName(t), nullptr) << t;
}

TEST(MaskShapePathData, ReadsThePathOrARectFromTheFile) {
    jx::test::TempDir dir;
    const auto svg = [](const std::string &body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
    };
    const struct {
        const char *what;
        std::string file;
        std::string expected;
    } cases[] = {
        {"a rect", svg(R"(<rect x="10" y="20" width="30" height="40"/>)"), "M 10,20 L 40,20 L 40,60 L 10,60 Z"},
        {"a fractional rect", svg(R"(<rect x="0.5" y="1" width="2.25" height="3"/>)"),
         "M 0.5,1 L 2.75,1 L 2.75,4 L 0.5,4 Z"},
        {"a rect of width 0", svg(R"(<rect x="10" y="20" width="0" height="40"/>)"), ""},
        {"attributes out of order", svg(R"(<rect width="30" x="10" y="20" height="40"/>)"), ""},
        {"a path wins over a rect", svg(R"(<rect x="1" y="1" width="1" height="1"/><path fill="#fff" d="M 0,0 L 1,1 Z"/>)"),
         "M 0,0 L 1,1 Z"},
        {"no shape", svg(R"(<circle cx="5" cy="5" r="5"/>)"), ""},
        {"an unreadable number", svg(R"(<rect x="." y="1" width="1" height="1"/>)"), ""},
    };
    for (const auto &c : cases) {
        jx::test::writeFile(dir / "heart.svg", c.file);
        EXPECT_EQ(jx::maskShapePathDataIn(dir.path(), 5), c.expected) << c.what;
    }
}

TEST(MaskShapePathData, MissingFileWarnsAndUnnamedTypesOpenNothing) {
    jx::test::TempDir dir;
    jx::test::LogCapture log;
    EXPECT_EQ(jx::maskShapePathDataIn(dir.path(), 6), "");
    EXPECT_TRUE(log.contains("maskShapePathData: failed to open " + (dir / "star.svg").string(), spdlog::level::warn));
    log.clear();
    EXPECT_EQ(jx::maskShapePathDataIn(dir.path(), 3), "");
    EXPECT_EQ(jx::maskShapePathData(25), "");
    EXPECT_TRUE(log.lines().empty());
}

TEST(MaskShapePathData, EveryShippedShapeHasAnOutline) {
    for (int type = 4; type <= 24; ++type) {
        EXPECT_FALSE(jx::maskShapePathDataIn(kShippedShapes, type).empty()) << jx::maskShapeName(type);
    }
    EXPECT_EQ(jx::maskShapePathDataIn(kShippedShapes, 4), "M 4,4 L 96,4 L 96,96 L 4,96 Z");
}

} // namespace
