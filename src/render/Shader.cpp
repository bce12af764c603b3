#include "render/Shader.h"

#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

#include <QByteArray>
#include <QString>

#include "utils/AtomicFileWrite.h"
#include "utils/Log.h"

namespace jx {

namespace {

// The driver's messages are cut here so one broken file cannot flood the log.
constexpr GLsizei kInfoLogChars = 512;

std::string readWhole(std::ifstream &in) {
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void putU32(QByteArray &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xffu));
}

bool getU32(std::ifstream &in, uint32_t &v) {
    std::array<unsigned char, 4> b{};
    if (!in.read(reinterpret_cast<char *>(b.data()), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// Renderer and version of the first context that computes a cache name; the
// key stays the same for the life of the process whatever contexts follow.
const std::string &driverKey() {
    static std::once_flag once;
    static std::string key;
    std::call_once(once, [] {
        for (GLenum name : {GLenum(GL_RENDERER), GLenum(GL_VERSION)}) {
            if (const GLubyte *s = glGetString(name)) key += reinterpret_cast<const char *>(s);
        }
    });
    return key;
}

} // namespace

bool Shader::readSources(const std::filesystem::path &vertexPath, const std::filesystem::path &fragmentPath,
                         std::string &vertexSource, std::string &fragmentSource) {
    std::ifstream vs(vertexPath, std::ios::binary);
    std::ifstream fs(fragmentPath, std::ios::binary);
    if (!vs.is_open()) {
        SPDLOG_ERROR("Shader: cannot open VS: {}", vertexPath.string());
        return false;
    }
    if (!fs.is_open()) {
        SPDLOG_ERROR("Shader: cannot open FS: {}", fragmentPath.string());
        return false;
    }
    vertexSource = readWhole(vs);
    fragmentSource = readWhole(fs);
    return true;
}

GLuint Shader::compile(GLenum type, const std::string &source, const std::string &label) {
    GLuint shader = glCreateShader(type);
    const char *text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    std::array<char, kInfoLogChars + 1> log{};
    GLsizei len = 0;
    glGetShaderInfoLog(shader, kInfoLogChars, &len, log.data());
    SPDLOG_ERROR("Shader: compile error in {}: {}", label, std::string(log.data(), std::size_t(len)));
    glDeleteShader(shader);
    return 0;
}

GLuint Shader::compileLink(const std::string &vertexSource, const std::filesystem::path &vertexPath,
                           const std::string &fragmentSource, const std::filesystem::path &fragmentPath) {
    // Both stages are compiled even when the first fails, so one start reports
    // every broken file.
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, vertexPath.string());
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, fragmentPath.string());
    if (vs == 0 || fs == 0) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Asked before linking so the driver keeps a binary the cache can store.
    if (gl::programBinaryAvailable()) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::array<char, kInfoLogChars + 1> log{};
        GLsizei len = 0;
        glGetProgramInfoLog(program, kInfoLogChars, &len, log.data());
        SPDLOG_ERROR("Shader: link error: {}", std::string(log.data(), std::size_t(len)));
        glDeleteProgram(program);
        program = 0;
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

uint64_t fnv1a64(std::string_view bytes, uint64_t hash) {
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string programBinaryCacheName(const std::string &vertexSource, const std::string &fragmentSource) {
    uint64_t h = fnv1a64(vertexSource);
    h = fnv1a64(fragmentSource, h);
    h = fnv1a64(driverKey(), h);
    return fmt::format("{:016x}", h);
}

void saveProgramBinary(GLuint program, const std::filesystem::path &path) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> blob(std::size_t(length), 0);
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, blob.data());
    if (written <= 0) return;
    std::error_code ec;
    // A missing cache folder means no cache; it is not created here.
    if (!std::filesystem::is_directory(path.parent_path(), ec)) return;
    QByteArray content;
    content.reserve(12 + written);
    content.append("JXSC", 4);
    putU32(content, format);
    putU32(content, uint32_t(written));
    content.append(blob.data(), written);
    // Through a temporary file and a rename: a crash or a second editor writing
    // the same key never leaves a torn binary for the driver to swallow.
    writeFileAtomically(QString::fromStdString(path.string()), content);
}

bool loadProgramBinary(GLuint &program, const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    std::array<char, 4> magic{};
    if (!in.read(magic.data(), 4) || std::string_view(magic.data(), 4) != "JXSC") return false;
    uint32_t format = 0;
    uint32_t length = 0;
    if (!getU32(in, format) || !getU32(in, length)) return false;
    if (length == 0 || length > kMaxProgramBinaryBytes) return false;
    std::vector<char> blob(length);
    if (!in.read(blob.data(), std::streamsize(length))) return false;
    GLuint candidate = glCreateProgram();
    glProgramBinary(candidate, format, blob.data(), GLsizei(length));
    GLint ok = GL_FALSE;
    glGetProgramiv(candidate, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteProgram(candidate);
        return false;
    }
    program = candidate;
    return true;
}

GLuint loadOrBuildProgram(const std::filesystem::path &vertexPath, const std::filesystem::path &fragmentPath,
                          const std::filesystem::path &cacheDir) {
    std::string vs;
    std::string fs;
    if (!Shader::readSources(vertexPath, fragmentPath, vs, fs)) return 0;
    if (cacheDir.empty() || !gl::programBinaryAvailable()) return Shader::compileLink(vs, vertexPath, fs, fragmentPath);
    const std::filesystem::path file = cacheDir / (programBinaryCacheName(vs, fs) + ".bin");
    GLuint program = 0;
    if (loadProgramBinary(program, file)) return program;
    program = Shader::compileLink(vs, vertexPath, fs, fragmentPath);
    if (program != 0) saveProgramBinary(program, file);
    return program;
}

} // namespace jx
