#pragma once
// Compiling and linking GL programs from the shader folder's source files, and
// building them through the on-disk program-binary cache.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "render/gl/GlApi.h"

namespace jx {

struct Shader {
    // Reads both files whole. False (with "Shader: cannot open VS/FS: {}") when
    // one cannot be opened; both are opened before either is checked.
    static bool readSources(const std::filesystem::path &vertexPath, const std::filesystem::path &fragmentPath,
                            std::string &vertexSource, std::string &fragmentSource);
    // One stage; 0 after logging the driver's message when it does not compile.
    static GLuint compile(GLenum type, const std::string &source, const std::string &label);
    // Both stages, then a program; 0 when a stage or the link fails. The stage
    // objects are deleted in every case.
    static GLuint compileLink(const std::string &vertexSource, const std::filesystem::path &vertexPath,
                              const std::string &fragmentSource, const std::filesystem::path &fragmentPath);
};

// 64-bit FNV-1a, continued from `hash`.
uint64_t fnv1a64(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ULL);

// The 16 hex digits naming the cache file of a program: FNV-1a over both
// sources, then GL_RENDERER and GL_VERSION of the first context that asked.
std::string programBinaryCacheName(const std::string &vertexSource, const std::string &fragmentSource);

// Writes "JXSC", the binary format and length (u32, little-endian) and the
// driver's binary. Silent on every failure; writes nothing when the driver
// returns no binary. The file appears whole or not at all.
void saveProgramBinary(GLuint program, const std::filesystem::path &path);
// Creates a program from a cache file; false (and no program) for a missing,
// foreign, truncated or oversized file, or a binary the driver refuses.
bool loadProgramBinary(GLuint &program, const std::filesystem::path &path);

// The program of two source files: from the cache folder when it holds a
// matching binary, else compiled (and its binary stored). An empty folder or a
// driver without program binaries turns the cache off. 0 on failure.
GLuint loadOrBuildProgram(const std::filesystem::path &vertexPath, const std::filesystem::path &fragmentPath,
                          const std::filesystem::path &cacheDir);

// Largest binary a cache file may announce (64 MiB).
inline constexpr uint32_t kMaxProgramBinaryBytes = 67108864;

} // namespace jx
