// Every shipped GLSL file compiles on its own with the reference validator, so
// a broken file is caught without a GL driver. (Linking each program is the
// GL suite's shipped-folder init test.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/Shader.h"

namespace fs = std::filesystem;

namespace {

TEST(ShaderContract, EveryShaderFileValidates) {
    const std::string validator = JX_GLSLANG_VALIDATOR;
    if (validator.empty() || validator.find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "glslangValidator is not installed";
    }
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(JX_SHADER_SOURCE_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".vs" && ext != ".fs") continue;
        ++files;
        const std::string stage = ext == ".vs" ? "vert" : "frag";
        const std::string cmd = "'" + validator + "' -S " + stage + " '" + entry.path().string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << entry.path() << " (rerun: " << cmd << ")";
    }
    EXPECT_GT(files, 0);
}

TEST(ShaderContract, CacheKeyHashIsFnv1a64) {
    EXPECT_EQ(jx::fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(jx::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(jx::fnv1a64("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(jx::fnv1a64("bar", jx::fnv1a64("foo")), jx::fnv1a64("foobar"));
}

} // namespace
