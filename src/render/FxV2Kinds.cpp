#include "render/FxV2Kinds.h"
#include "render/fx/BundleFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include <QCoreApplication>

#include "utils/Log.h"

namespace jx {

ShakeOffset fxV2ShakeOffset(float fps, float intensityScale, float intensity, float timeSeconds) {
    const float amplitude = intensityScale * intensity;
    if (!(amplitude > 0.0f) || !(fps > 0.0f)) return {};
    // The frame number, wrapped to 32 bits like the rest of the hash.
    const double frame = std::max(std::floor(double(fps) * double(timeSeconds)), 0.0);
    const uint32_t n = uint32_t(uint64_t(std::fmod(frame, 4294967296.0)));
    uint32_t h = 1013904223u - n * 1640531535u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    uint32_t g = 374761393u - h * 1028477379u;
    g ^= g >> 16;
    g *= 668265263u;
    g ^= g >> 15;
    const float unit = 1.0f / 2147483648.0f; // 2^-31
    return {amplitude * (2.0f * float(h >> 1) * unit - 1.0f), amplitude * (2.0f * float(g >> 1) * unit - 1.0f)};
}

int fxV2ScanLineDirection(float angleDegrees) {
    const long quarter = std::lround(angleDegrees / 90.0f);
    return int(quarter & 1L);
}

int64_t fxV2FilterId(float idParam) {
    return int64_t(std::llround(double(idParam)));
}

void warnFxV2MissingFilterOnce(int64_t filterId) {
    static std::mutex mutex;
    static std::unordered_set<int64_t> warned;
    {
        std::lock_guard lock(mutex);
        if (!warned.insert(filterId).second) return;
    }
    SPDLOG_WARN("fx_v2 filter: unknown filterId {}, falling back to passthrough", filterId);
}

void warnFxV2RotationUnsupportedOnce() {
    static std::once_flag once;
    std::call_once(once, [] { SPDLOG_WARN("fx_v2 transform: rotation is not implemented, ignoring a non-zero value"); });
}

std::string locateFiltersBundleDirFrom(const std::string &applicationDir) {
    return locateBundleFolderFrom(applicationDir, "filters");
}

std::string locateFiltersBundleDir() {
    return locateFiltersBundleDirFrom(QCoreApplication::applicationDirPath().toStdString());
}

} // namespace jx
