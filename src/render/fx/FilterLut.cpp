// Lookup-table files (.cube, .3dl, lookup images) and their GPU textures.

#include "render/fx/FilterLut.h"
#include "render/fx/FxEval.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>
#include <QString>

#include "render/gl/GlApi.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int kHaldSize = 512;
constexpr int kLevels = 64;

bool readFile(const std::string &path, std::string &text) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in.is_open()) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Lines that count: "\r" stripped, empty and "#" lines skipped, nothing trimmed.
std::vector<std::string> tableLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool startsWith(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Up to `count` decimal numbers from the start of text; how many were read.
int readFloats(const char *text, float *out, int count) {
    int read = 0;
    const char *p = text;
    while (read < count) {
        char *end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p) break;
        out[read++] = v;
        p = end;
    }
    return read;
}

GLuint uploadLookupImage(const uint8_t *rgba, int size) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

std::array<float, 3> sampleCube(const ParsedCube &c, float r, float g, float b) {
    const int n = c.n;
    auto axis = [n](float t, int &i0, int &i1, float &w) {
        const float p = std::clamp(float(n - 1) * t, 0.0f, float(n - 1));
        i0 = int(p);
        i1 = std::min(i0 + 1, n - 1);
        w = p - float(i0);
    };
    int r0, r1, g0, g1, b0, b1;
    float wr, wg, wb;
    axis(r, r0, r1, wr);
    axis(g, g0, g1, wg);
    axis(b, b0, b1, wb);
    auto at = [&](int ri, int gi, int bi) -> const std::array<float, 3> & {
        return c.entries[std::size_t(ri) + std::size_t(gi) * n + std::size_t(bi) * n * n];
    };
    std::array<float, 3> out{};
    for (int ch = 0; ch < 3; ++ch) {
        const float c00 = at(r0, g0, b0)[ch] * (1 - wr) + at(r1, g0, b0)[ch] * wr;
        const float c10 = at(r0, g1, b0)[ch] * (1 - wr) + at(r1, g1, b0)[ch] * wr;
        const float c01 = at(r0, g0, b1)[ch] * (1 - wr) + at(r1, g0, b1)[ch] * wr;
        const float c11 = at(r0, g1, b1)[ch] * (1 - wr) + at(r1, g1, b1)[ch] * wr;
        const float c0 = c00 * (1 - wg) + c10 * wg;
        const float c1 = c01 * (1 - wg) + c11 * wg;
        out[std::size_t(ch)] = c0 * (1 - wb) + c1 * wb;
    }
    return out;
}

} // namespace

bool parseCubeText(const std::string &text, const std::string &pathForLog, ParsedCube &out) {
    out = ParsedCube{};
    int n = 0;
    std::array<float, 3> lo{0, 0, 0}, hi{1, 1, 1};
    for (const std::string &line : tableLines(text)) {
        if (startsWith(line, "LUT_3D_SIZE ")) {
            const char *p = line.c_str() + 12;
            char *end = nullptr;
            const long v = std::strtol(p, &end, 10);
            n = (end == p || v < 0 || v > 0x7fffffffL) ? 0 : int(v);
        } else if (startsWith(line, "DOMAIN_MIN ")) {
            readFloats(line.c_str() + 11, lo.data(), 3);
        } else if (startsWith(line, "DOMAIN_MAX ")) {
            readFloats(line.c_str() + 11, hi.data(), 3);
        } else if (n > 0 && (line[0] == '-' || line[0] == '.' || std::isdigit(static_cast<unsigned char>(line[0])))) {
            std::array<float, 3> v{};
            if (readFloats(line.c_str(), v.data(), 3) < 3) continue;
            for (std::size_t c = 0; c < 3; ++c) {
                const float span = hi[c] - lo[c];
                if (span > 0.0f) v[c] = (v[c] - lo[c]) / span;
            }
            // More entries than any table of this size can hold: stop growing.
            if (out.entries.size() > std::size_t(n) * n * n) continue;
            out.entries.push_back(v);
        }
    }
    const int64_t expected = int64_t(n) * n * n;
    if (n < 2 || int64_t(out.entries.size()) != expected) {
        SPDLOG_WARN("FilterLut: .cube parse failed size={} entries={} [{}]", n, out.entries.size(), pathForLog);
        return false;
    }
    out.n = n;
    return true;
}

bool parse3dlText(const std::string &text, const std::string &pathForLog, ParsedCube &out) {
    out = ParsedCube{};
    const auto lines = tableLines(text);
    if (lines.size() < 2) {
        SPDLOG_WARN("FilterLut: .3dl too few lines [{}]", pathForLog);
        return false;
    }
    std::istringstream mesh(lines[0]);
    std::vector<long> meshValues;
    long v = 0;
    while (mesh >> v) meshValues.push_back(v);
    const int n = int(meshValues.size());
    if (n < 2) {
        SPDLOG_WARN("FilterLut: .3dl mesh line invalid [{}]", pathForLog);
        return false;
    }
    const long maxValue = meshValues.back();
    if (maxValue <= 0) {
        SPDLOG_WARN("FilterLut: .3dl max value is zero [{}]", pathForLog);
        return false;
    }
    const std::size_t expected = std::size_t(n) * n * n;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string a, b, c;
        if (!(in >> a >> b >> c)) continue;
        auto integer = [](const std::string &s, long &value) {
            char *end = nullptr;
            value = std::strtol(s.c_str(), &end, 10);
            return end != s.c_str() && *end == '\0';
        };
        long r = 0, g = 0, bl = 0;
        if (!integer(a, r) || !integer(b, g) || !integer(c, bl)) continue;
        if (out.entries.size() > expected) continue;
        auto unit = [maxValue](long x) { return std::clamp(float(x) / float(maxValue), 0.0f, 1.0f); };
        out.entries.push_back({unit(r), unit(g), unit(bl)});
    }
    if (out.entries.size() != expected) {
        SPDLOG_WARN("FilterLut: .3dl expected {}³={} entries, got {} [{}]", n, expected, out.entries.size(),
                    pathForLog);
        return false;
    }
    out.n = n;
    return true;
}

std::vector<uint8_t> haldImageFromCube(const ParsedCube &cube) {
    std::vector<uint8_t> image(std::size_t(kHaldSize) * kHaldSize * 4, 0);
    auto toByte = [](float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (int b = 0; b < kLevels; ++b)
        for (int g = 0; g < kLevels; ++g)
            for (int r = 0; r < kLevels; ++r) {
                const std::array<float, 3> c =
                    cube.n == kLevels
                        ? cube.entries[std::size_t(r) + std::size_t(g) * kLevels + std::size_t(b) * kLevels * kLevels]
                        : sampleCube(cube, float(r) / 63.0f, float(g) / 63.0f, float(b) / 63.0f);
                const int x = (b % 8) * 64 + r;
                const int y = (b / 8) * 64 + g;
                uint8_t *px = &image[(std::size_t(y) * kHaldSize + std::size_t(x)) * 4];
                px[0] = toByte(c[0]);
                px[1] = toByte(c[1]);
                px[2] = toByte(c[2]);
                px[3] = 255;
            }
    return image;
}

FilterLut::~FilterLut() {
    clear();
}

uint32_t FilterLut::textureFor(int64_t filterId, const std::string &path) {
    if (filterId != 0) {
        if (auto it = byId_.find(filterId); it != byId_.end()) return it->second;
        const uint32_t texture = load(path);
        byId_.emplace(filterId, texture);
        return texture;
    }
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    const uint32_t texture = load(path);
    byPath_.emplace(path, texture);
    return texture;
}

uint32_t FilterLut::load(const std::string &path) {
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "cube") return loadCube(path);
    if (ext == "3dl") return load3DL(path);
    return loadHaldPng(path);
}

uint32_t FilterLut::loadCube(const std::string &path) {
    std::string text;
    if (!readFile(path, text)) {
        SPDLOG_WARN("FilterLut: cannot open .cube [{}]", path);
        return 0;
    }
    ParsedCube cube;
    if (!parseCubeText(text, path, cube)) return 0;
    SPDLOG_DEBUG("FilterLut: parsed .cube size={} [{}]", cube.n, path);
    return buildHaldTexture(cube);
}

uint32_t FilterLut::load3DL(const std::string &path) {
    std::string text;
    if (!readFile(path, text)) {
        SPDLOG_WARN("FilterLut: cannot open .3dl [{}]", path);
        return 0;
    }
    ParsedCube cube;
    if (!parse3dlText(text, path, cube)) return 0;
    SPDLOG_DEBUG("FilterLut: parsed .3dl size={} [{}]", cube.n, path);
    return buildHaldTexture(cube);
}

uint32_t FilterLut::loadHaldPng(const std::string &path) {
    const QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        SPDLOG_WARN("FilterLut: failed to load PNG [{}]", path);
        return 0;
    }
    if (image.width() != image.height()) {
        SPDLOG_WARN("FilterLut: PNG is not square ({}x{}) [{}]", image.width(), image.height(), path);
        return 0;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const GLuint texture = uploadLookupImage(rgba.constBits(), rgba.width());
    if (texture == 0) {
        SPDLOG_ERROR("FilterLut: glGenTextures failed for [{}]", path);
        return 0;
    }
    SPDLOG_DEBUG("FilterLut: loaded {}x{} HALD PNG tex={} [{}]", rgba.width(), rgba.width(), texture, path);
    return texture;
}

uint32_t FilterLut::buildHaldTexture(const ParsedCube &cube) {
    if (cube.n < 2 || cube.entries.size() != std::size_t(cube.n) * cube.n * cube.n) return 0;
    const std::vector<uint8_t> image = haldImageFromCube(cube);
    const GLuint texture = uploadLookupImage(image.data(), kHaldSize);
    if (texture == 0) {
        SPDLOG_ERROR("FilterLut: glGenTextures failed (buildHaldTexture)");
        return 0;
    }
    SPDLOG_DEBUG("FilterLut: built HALD {}×{} from {}³ LUT tex={}", kHaldSize, kHaldSize, cube.n, texture);
    return texture;
}

void FilterLut::clear() {
    for (auto &[key, texture] : byId_)
        if (texture != 0) glDeleteTextures(1, &texture);
    byId_.clear();
    for (auto &[key, texture] : byPath_)
        if (texture != 0) glDeleteTextures(1, &texture);
    byPath_.clear();
}

float fxParam(const FxEvalAdjust &adjust, const char *name, float fallback) {
    const auto it = adjust.values.find(std::string(name));
    return it == adjust.values.end() ? fallback : it->second;
}

} // namespace jx
