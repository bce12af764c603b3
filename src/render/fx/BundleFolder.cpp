#include "render/fx/BundleFolder.h"

#include <filesystem>
#include <system_error>

namespace jx {

std::string locateBundleFolderFrom(const std::string &applicationDir, const std::string &relative) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir(applicationDir); // paths are UTF-8 bytes here
    if (fs::exists(dir / relative, ec)) return fs::absolute(dir / relative, ec).string();
    for (int level = 0; level < 4; ++level) {
        const fs::path candidate = dir / "resources" / relative;
        if (fs::exists(candidate, ec)) return fs::absolute(candidate, ec).string();
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    return {};
}

} // namespace jx
