// The program-binary cache: a second start loads the cacheable programs from
// their "JXSC" files, never-cached programs leave no file, and damaged files
// are ignored and replaced.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "render/GpuRasterPrimitive.h"
#include "render/Shader.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCachedPrograms = 50;

class BinaryCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(8, 8);
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        driverStoresBinaries = jx::gl::programBinaryAvailable() && formats > 0;
    }
    static std::map<fs::path, ino_t> binFiles(const fs::path &dir) {
        std::map<fs::path, ino_t> out;
        for (const auto &e : fs::directory_iterator(dir)) {
            struct stat st {};
            if (e.path().extension() == ".bin" && ::stat(e.path().c_str(), &st) == 0) out[e.path()] = st.st_ino;
        }
        return out;
    }
    static fs::path shader(const char *name) { return fs::path(JX_SHADER_SOURCE_DIR) / name; }

    jx::test::GlTestContext gl;
    jx::test::TempDir tmp;
    bool driverStoresBinaries = false;
};

TEST_F(BinaryCache, SecondStartLoadsEveryCachedProgramFromItsFile) {
    const fs::path cache = tmp / "cache";
    fs::create_directories(cache);
    {
        jx::GpuRasterPrimitive first;
        ASSERT_EQ(first.init(JX_SHADER_SOURCE_DIR, cache), 0);
    }
    const auto written = binFiles(cache);
    if (!driverStoresBinaries) {
        // A driver without binary formats makes the cache inert: nothing is written.
        EXPECT_TRUE(written.empty());
        GTEST_SKIP() << "the driver offers no program binary format";
    }
    // One file per cached program; the never-cached 18 leave none.
    EXPECT_EQ(int(written.size()), kCachedPrograms);
    for (const auto &[path, inode] : written) {
        std::ifstream in(path, std::ios::binary);
        char magic[4]{};
        in.read(magic, 4);
        EXPECT_EQ(std::string(magic, 4), "JXSC") << path;
        EXPECT_EQ(path.stem().string().size(), 16u) << path;
    }

    jx::test::LogCapture log;
    jx::GpuRasterPrimitive second;
    ASSERT_EQ(second.init(JX_SHADER_SOURCE_DIR, cache), 0);
    EXPECT_EQ(second.loadedProgramCount(), 68);
    // A file is rewritten (a new inode, through the rename) only after a
    // failed load; every one kept its inode, so every program came from it.
    EXPECT_EQ(binFiles(cache), written);
    const auto frame = jx::test::flatFrame(8, 8, 235, 128, 128);
    EXPECT_EQ(second.drawYuvFullscreen(frame, 2, 8, 8, {}), 0);
    EXPECT_TRUE(jx::test::near(gl.pixel(4, 4), {255, 255, 255, 255}));
}

TEST_F(BinaryCache, EmptyOrMissingCacheFolderWritesNothing) {
    const fs::path missing = tmp / "no-such-folder";
    jx::GpuRasterPrimitive gpu;
    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, missing), 0);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// A file that is not a usable binary is ignored; the program is compiled and
// a sound file takes its place.
TEST_F(BinaryCache, DamagedFilesAreIgnoredAndReplaced) {
    if (!driverStoresBinaries) GTEST_SKIP() << "the driver offers no program binary format";
    std::string vs, fs_;
    ASSERT_TRUE(jx::Shader::readSources(shader("image.vs"), shader("image.fs"), vs, fs_));
    const fs::path file = tmp / (jx::programBinaryCacheName(vs, fs_) + ".bin");

    auto header = [](const char *magic, uint32_t format, uint32_t length) {
        std::string h(magic, 4);
        for (uint32_t v : {format, length})
            for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xff));
        return h;
    };
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", header("JXSD", 1, 4) + "abcd"},
        {"length 0", header("JXSC", 1, 0)},
        {"length above 64 MiB", header("JXSC", 1, 67108865) + "abcd"},
        {"shorter than its length", header("JXSC", 1, 100) + "abcd"},
        {"shorter than the header", std::string("JXSC\1\0", 6)},
        {"a blob the driver refuses", header("JXSC", 1, 8) + "garbage!"},
    };
    for (const auto &c : cases) {
        jx::test::writeFile(file, c.bytes);
        GLuint program = 0;
        EXPECT_FALSE(jx::loadProgramBinary(program, file)) << c.what;
        EXPECT_EQ(program, 0u) << c.what;

        const GLuint built = jx::loadOrBuildProgram(shader("image.vs"), shader("image.fs"), tmp.path());
        EXPECT_NE(built, 0u) << c.what;
        glDeleteProgram(built);
        GLuint reloaded = 0;
        EXPECT_TRUE(jx::loadProgramBinary(reloaded, file)) << c.what << ": the file was not rewritten";
        glDeleteProgram(reloaded);
    }
}

TEST_F(BinaryCache, NameFollowsEverySourceByte) {
    const std::string a = jx::programBinaryCacheName("void main(){}", "void main(){}");
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a, jx::programBinaryCacheName("void main(){}", "void main(){}"));
    EXPECT_NE(a, jx::programBinaryCacheName("void main(){ }", "void main(){}"));
    EXPECT_NE(a, jx::programBinaryCacheName("void main(){}", "void main(){ }"));
    // No separator between the parts: moving a byte across the boundary is
    // the same key.
    EXPECT_EQ(jx::programBinaryCacheName("ab", "c"), jx::programBinaryCacheName("a", "bc"));
}

TEST_F(BinaryCache, MissingSourcesTouchNoCacheFile) {
    jx::test::LogCapture log;
    EXPECT_EQ(jx::loadOrBuildProgram(tmp / "none.vs", tmp / "none.fs", tmp.path()), 0u);
    EXPECT_TRUE(log.contains("Shader: cannot open VS: " + (tmp / "none.vs").string()));
    EXPECT_FALSE(log.contains("cannot open FS"));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(BinaryCache, CompileErrorsOfBothStagesAreLoggedWithoutALinkError) {
    jx::test::writeFile(tmp / "bad.vs", "#version 330 core\nvoid main() { undefined_call(); }\n");
    jx::test::writeFile(tmp / "bad.fs", "#version 330 core\nvoid main() { also_undefined(); }\n");
    jx::test::LogCapture log;
    EXPECT_EQ(jx::loadOrBuildProgram(tmp / "bad.vs", tmp / "bad.fs", {}), 0u);
    EXPECT_TRUE(log.contains("Shader: compile error in " + (tmp / "bad.vs").string()));
    EXPECT_TRUE(log.contains("Shader: compile error in " + (tmp / "bad.fs").string()));
    EXPECT_FALSE(log.contains("Shader: link error"));
}

} // namespace
