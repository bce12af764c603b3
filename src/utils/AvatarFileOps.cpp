#include "utils/AvatarFileOps.h"

#include <fstream>

#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

bool looksLikePngOrJpeg(const std::string &bytes) {
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    static const std::string jpeg("\xff\xd8\xff", 3);
    auto startsWith = [&](const std::string &sig) {
        return bytes.size() >= sig.size() && bytes.compare(0, sig.size(), sig) == 0;
    };
    return startsWith(png) || startsWith(jpeg);
}

bool writeAvatarAtomically(const fs::path &target, const std::string &bytes) {
    const fs::path tmp = fs::path(target.string() + ".tmp");
    std::error_code ignored;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            SPDLOG_WARN("jx::writeAvatarAtomically: cannot open tmp {}", tmp.string());
            return false;
        }
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ignored);
            SPDLOG_WARN("jx::writeAvatarAtomically: write failed for {}", tmp.string());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ignored);
        SPDLOG_WARN("jx::writeAvatarAtomically: rename failed: {}", ec.message());
        return false;
    }
    return true;
}

} // namespace jx
