#include "core/audio/denoise/AudioDenoiseModelLocator.h"

#include <cstdlib>
#include <mutex>

#include <QCoreApplication>
#include <spdlog/spdlog.h>

namespace jx::core::audio::denoise {
namespace fs = std::filesystem;

fs::path doFindDfn3ModelTarball(const std::string &appDir) {
    std::error_code ec;
    if (const char *env = std::getenv("JX_DFN3_MODEL_PATH")) {
        const fs::path fromEnv(env);
        // Any existing entry counts; an entry we may not examine is treated as missing.
        if (fs::exists(fromEnv, ec)) {
            SPDLOG_INFO("denoise: using model from JX_DFN3_MODEL_PATH={}", env);
            return fromEnv;
        }
        SPDLOG_WARN("denoise: JX_DFN3_MODEL_PATH set but missing: {}", env);
    }
    if (!appDir.empty()) {
        const fs::path app = fs::path(appDir);
        for (const fs::path &built : {app / "models" / kDfn3ModelFileName, app / ".." / "models" / kDfn3ModelFileName}) {
            std::error_code canonicalError;
            fs::path candidate = fs::weakly_canonical(built, canonicalError);
            if (canonicalError) candidate = built;
            std::error_code existsError;
            if (fs::exists(candidate, existsError)) {
                SPDLOG_INFO("denoise: located model at {}", candidate.string());
                return candidate;
            }
        }
    }
    SPDLOG_WARN("denoise: DFN3 model not found. Expected {}/models/{} or set JX_DFN3_MODEL_PATH. Denoise will be "
                "disabled until the model is available.",
                appDir, kDfn3ModelFileName);
    return {};
}

fs::path findDfn3ModelTarball() {
    static std::mutex mutex;
    static bool searched = false;  // guarded by mutex
    static fs::path result;        // guarded by mutex
    std::lock_guard lock(mutex);
    if (!searched) {
        const std::string appDir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath().toStdString() : std::string();
        result = doFindDfn3ModelTarball(appDir);  // a throw leaves it unsearched for the next call
        searched = true;
    }
    return result;
}

} // namespace jx::core::audio::denoise
