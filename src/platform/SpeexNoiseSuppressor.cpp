#include "platform/SpeexNoiseSuppressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <speex/speex_preprocess.h>
#include <spdlog/spdlog.h>
#include <zlib.h>

struct DFState {
    SpeexPreprocessState *speex = nullptr;
    int frameLength = 0;
    float postFilterBeta = 0.0f;
    std::vector<spx_int16_t> scratch;
};

namespace {

constexpr const char *kConfigName = "suppressor.conf";
constexpr const char *kFormat = "jx-speex-suppressor";
constexpr size_t kMaxArchiveBytes = 1 << 20;  // the settings are a few hundred bytes

// Whole (decompressed) content of the archive; gzread passes plain files through.
bool readArchive(const char *path, std::string &out) {
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    char buf[4096];
    int n = 0;
    while ((n = gzread(file, buf, sizeof buf)) > 0) {
        out.append(buf, size_t(n));
        if (out.size() > kMaxArchiveBytes) break;
    }
    const bool ok = n == 0 && out.size() <= kMaxArchiveBytes;
    gzclose(file);
    return ok;
}

// The settings text: the tar member named suppressor.conf, or the whole
// content when it is not a tar archive.
std::string settingsText(const std::string &content) {
    const bool isTar = content.size() >= 512 && std::memcmp(content.data() + 257, "ustar", 5) == 0;
    if (!isTar) return content;
    size_t pos = 0;
    while (pos + 512 <= content.size()) {
        const char *header = content.data() + pos;
        if (header[0] == '\0') break;  // end-of-archive block
        const std::string name(header, strnlen(header, 100));
        const std::string sizeField(header + 124, strnlen(header + 124, 12));
        const unsigned long long size = std::strtoull(sizeField.c_str(), nullptr, 8);
        const size_t dataStart = pos + 512;
        if (size > content.size() - std::min(content.size(), dataStart)) break;
        const std::string suffix = std::string("/") + kConfigName;
        const bool matches = name == kConfigName ||
                             (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
        if (matches) return content.substr(dataStart, size_t(size));
        pos = dataStart + ((size_t(size) + 511) / 512) * 512;
    }
    return {};
}

std::map<std::string, std::string> parseSettings(const std::string &text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t\r");
            const auto e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return values;
}

int positiveInt(const std::map<std::string, std::string> &values, const char *key) {
    const auto it = values.find(key);
    if (it == values.end()) return 0;
    char *end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0' || v <= 0 || v > 1'000'000) return 0;
    return int(v);
}

} // namespace

extern "C" {

DFState *df_create(const char *modelPath, float attenLimDb, const char * /*logLevel*/) {
    if (!modelPath || !*modelPath) return nullptr;
    std::string content;
    if (!readArchive(modelPath, content)) {
        SPDLOG_WARN("SpeexNoiseSuppressor: cannot read settings archive '{}'", modelPath);
        return nullptr;
    }
    const auto values = parseSettings(settingsText(content));
    const auto format = values.find("format");
    const int rate = positiveInt(values, "sample_rate");
    const int frame = positiveInt(values, "frame_length");
    if (format == values.end() || format->second != kFormat || rate == 0 || frame == 0) {
        SPDLOG_WARN("SpeexNoiseSuppressor: '{}' holds no valid suppressor settings", modelPath);
        return nullptr;
    }
    SpeexPreprocessState *speex = speex_preprocess_state_init(frame, rate);
    if (!speex) return nullptr;
    spx_int32_t on = 1;
    spx_int32_t off = 0;
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_VAD, &off);
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    // The attenuation limit is the deepest suppression allowed, in negative dB.
    const float limit = std::isfinite(attenLimDb) ? std::clamp(attenLimDb, 0.0f, 100.0f) : 15.0f;
    spx_int32_t suppress = -spx_int32_t(std::lround(limit));
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
    auto *state = new DFState;
    state->speex = speex;
    state->frameLength = frame;
    state->scratch.resize(size_t(frame));
    return state;
}

void df_set_post_filter_beta(DFState *state, float beta) {
    if (state) state->postFilterBeta = beta;
}

size_t df_get_frame_length(DFState *state) { return state ? size_t(state->frameLength) : 0; }

float df_process_frame(DFState *state, float *input, float *output) {
    if (!state || !input || !output) return 0.0f;
    for (int i = 0; i < state->frameLength; ++i) {
        const float v = std::isfinite(input[i]) ? std::clamp(input[i], -1.0f, 1.0f) : 0.0f;
        state->scratch[size_t(i)] = spx_int16_t(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L));
    }
    speex_preprocess_run(state->speex, state->scratch.data());
    for (int i = 0; i < state->frameLength; ++i) output[i] = float(state->scratch[size_t(i)]) / 32768.0f;
    spx_int32_t prob = 0;
    speex_preprocess_ctl(state->speex, SPEEX_PREPROCESS_GET_PROB, &prob);
    return float(prob) / 100.0f;
}

void df_free(DFState *state) {
    if (!state) return;
    speex_preprocess_state_destroy(state->speex);
    delete state;
}
}

namespace jx::platform {

float speexSuppressorPostFilterBeta(const DFState *state) { return state ? state->postFilterBeta : -1.0f; }

} // namespace jx::platform
