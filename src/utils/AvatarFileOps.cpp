#include "utils/AvatarFileOps.h"

#include "utils/AtomicFileWrite.h"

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
    AtomicWriteOptions options;
    options.logName = "jx::writeAvatarAtomically";
    return replaceFileAtomically(target, bytes, options);
}

} // namespace jx
