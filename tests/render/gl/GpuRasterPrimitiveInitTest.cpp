// Building the program set from a shader folder: the shipped folder, a folder
// with only the required program, missing files, and a repeated init.

#include <gtest/gtest.h>

#include <filesystem>

#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProgramCount = 68;

class PrimitiveInit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(16, 16);
    }
    // A copy of the shipped shader folder under tmp/app/shaders.
    fs::path copyShippedShaders() {
        const fs::path dir = tmp / "app" / "shaders";
        fs::create_directories(dir.parent_path());
        fs::copy(JX_SHADER_SOURCE_DIR, dir, fs::copy_options::recursive);
        return dir;
    }
    static int warningsAndErrors(const jx::test::LogCapture &log) {
        int n = 0;
        for (const auto &line : log.lines()) n += line.level >= spdlog::level::warn ? 1 : 0;
        return n;
    }

    jx::test::GlTestContext gl;
    jx::test::TempDir tmp;
};

TEST_F(PrimitiveInit, ShippedFolderBuildsEveryProgramWithoutWarnings) {
    jx::test::LogCapture log;
    jx::GpuRasterPrimitive gpu;
    EXPECT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    EXPECT_TRUE(gpu.isInitialized());
    EXPECT_EQ(gpu.loadedProgramCount(), kProgramCount);
    for (const auto &line : log.lines()) EXPECT_LT(line.level, spdlog::level::warn) << line.text;
}

TEST_F(PrimitiveInit, FolderWithOnlyTheYuvProgramLogsOneLinePerMissingProgramOrGroup) {
    const fs::path dir = tmp / "shaders";
    fs::create_directories(dir);
    for (const char *f : {"yuv420p.vs", "yuv420p.fs"}) fs::copy_file(fs::path(JX_SHADER_SOURCE_DIR) / f, dir / f);
    jx::test::LogCapture log;
    jx::GpuRasterPrimitive gpu;
    ASSERT_EQ(gpu.init(dir.string(), {}), 0);
    EXPECT_EQ(gpu.loadedProgramCount(), 1);

    const std::string tail = "(dir=" + dir.string() + ")";
    // 59 feature lines end with the folder; the blend-mode line is an error without it.
    EXPECT_EQ(log.count(tail), 59);
    EXPECT_TRUE(log.contains("GpuRasterPrimitive: failed to load blend_mode shader", spdlog::level::err));
    EXPECT_TRUE(log.contains("blur shaders not loaded (gaussian=false, motion=false, zoom=false)"));
    EXPECT_EQ(log.count("floodlight chain shaders not all loaded"), 1);
    EXPECT_EQ(log.count("rotatezoom chain shaders not all loaded"), 1);
    EXPECT_TRUE(log.contains("GpuRasterPrimitive: mask.{vs,fs} not loaded"));
    for (const char *plate : {"transition_wipe_plate.fs", "transition_slide_plate.fs", "transition_circle_plate.fs",
                              "transition_pixelate_plate.fs", "transition_blur_plate.fs",
                              "transition_overlay_plate.fs", "transition_zoom_plate.fs",
                              "transition_rotate_plate.fs", "transition_shake_plate.fs"}) {
        EXPECT_EQ(log.count(std::string("GpuRasterPrimitive: ") + plate +
                            " not loaded -- plate-model family falls back to legacy YUV path"),
                  1)
            << plate;
    }
    for (const char *pass : {"cutout_sdf_seed.fs", "cutout_sdf_jfa.fs", "cutout_sdf_resolve.fs"}) {
        EXPECT_EQ(log.count(std::string("GpuRasterPrimitive: ") + pass + " not loaded -- SDF-based"), 1) << pass;
    }
    EXPECT_TRUE(log.contains("GpuRasterPrimitive: image.vs/.fs not loaded -- drawRgbaPremulOverlay will fail",
                             spdlog::level::warn));
    // The plain RGBA draw then reports its missing program.
    const uint8_t px[4]{255, 255, 255, 255};
    EXPECT_EQ(gpu.drawRgbaPremulOverlay(px, 1, 1, 0, 0, 4, 4, 16, 16, {}), -4);
}

TEST_F(PrimitiveInit, OneMissingBlurFileNamesItInTheGroupLine) {
    const fs::path dir = copyShippedShaders();
    fs::remove(dir / "blur_motion.fs");
    jx::test::LogCapture log;
    jx::GpuRasterPrimitive gpu;
    ASSERT_EQ(gpu.init(dir.string(), {}), 0);
    EXPECT_EQ(gpu.loadedProgramCount(), kProgramCount - 1);
    EXPECT_TRUE(log.contains("blur shaders not loaded (gaussian=true, motion=false, zoom=true)"));
    EXPECT_EQ(warningsAndErrors(log), 2); // the open error and the group line
}

TEST_F(PrimitiveInit, MissingYuvProgramFailsAndEveryDrawRefuses) {
    const fs::path dir = copyShippedShaders();
    fs::remove(dir / "yuv420p.fs");
    jx::test::LogCapture log;
    jx::GpuRasterPrimitive gpu;
    EXPECT_EQ(gpu.init(dir.string(), {}), -1);
    EXPECT_TRUE(log.contains("Shader: cannot open FS: " + (dir / "yuv420p.fs").string()));
    EXPECT_TRUE(log.contains("GpuRasterPrimitive: yuv shader compile failed (dir=" + dir.string() + ")",
                             spdlog::level::err));
    EXPECT_FALSE(gpu.isInitialized());
    EXPECT_EQ(gpu.loadedProgramCount(), 0);
    const auto frame = jx::test::flatFrame(4, 4, 235, 128, 128);
    EXPECT_EQ(gpu.drawYuvFullscreen(frame, 0, 16, 16, {}), -1);
    // A later init on a complete folder builds without the reset.
    EXPECT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    EXPECT_EQ(gpu.loadedProgramCount(), kProgramCount);
}

TEST_F(PrimitiveInit, SecondInitResetsAndRebuildsEverything) {
    jx::GpuRasterPrimitive gpu;
    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    const uint32_t shape = gpu.maskTextureFor(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"/>)");
    jx::test::LogCapture log;
    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    EXPECT_TRUE(log.contains("GpuRasterPrimitive::init called twice; resetting", spdlog::level::warn));
    EXPECT_EQ(gpu.loadedProgramCount(), kProgramCount);
    if (shape != 0) {
        EXPECT_FALSE(glIsTexture(shape)) << "the first init's textures were released";
    }
    const auto frame = jx::test::flatFrame(4, 4, 235, 128, 128);
    EXPECT_EQ(gpu.drawYuvFullscreen(frame, 2, 16, 16, {}), 0);
}

TEST_F(PrimitiveInit, ShutdownReleasesAndRefusesDrawsUntilTheNextInit) {
    jx::GpuRasterPrimitive gpu;
    gpu.shutdown(); // never initialised: nothing to do
    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    gpu.shutdown();
    gpu.shutdown();
    EXPECT_FALSE(gpu.isInitialized());
    EXPECT_EQ(gpu.loadedProgramCount(), 0);
    const auto frame = jx::test::flatFrame(4, 4, 235, 128, 128);
    EXPECT_EQ(gpu.drawYuvFullscreen(frame, 0, 16, 16, {}), -1);
    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    EXPECT_EQ(gpu.drawYuvFullscreen(frame, 0, 16, 16, {}), 0);
}

// The mask shapes are read from "mask_shapes" beside the shader folder; a
// folder given with a trailing separator counts as its own parent.
TEST_F(PrimitiveInit, MaskShapesAreFoundBesideTheShaderFolder) {
    const fs::path shaders = copyShippedShaders();
    const std::string heart = (fs::path(JX_SHADER_SOURCE_DIR).parent_path() / "mask_shapes" / "heart.svg").string();
    fs::create_directories(tmp / "app" / "mask_shapes");
    fs::copy_file(heart, tmp / "app" / "mask_shapes" / "heart.svg");

    jx::GpuRasterPrimitive sibling;
    ASSERT_EQ(sibling.init(shaders.string(), {}), 0);
    EXPECT_NE(sibling.builtinShapeTexture(5), 0u);
    EXPECT_EQ(sibling.builtinShapeTexture(4), 0u) << "rectangles are drawn without a shape picture";

    jx::test::LogCapture log;
    jx::GpuRasterPrimitive trailing;
    ASSERT_EQ(trailing.init(shaders.string() + "/", {}), 0);
    EXPECT_EQ(trailing.builtinShapeTexture(5), 0u);
    EXPECT_TRUE(log.contains("failed to load mask shape SVG: " + (shaders / "mask_shapes" / "heart.svg").string()));
}

} // namespace
