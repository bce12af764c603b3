#include "utils/ZipCommon.h"

namespace jx {

int zipResultFromError(int error) {
    switch (error) {
    case kZipOk:
    case kZipEndOfList:
        return kZipExtractOk;
    case kZipPasswordError:
    case kZipCryptError:
        return kZipExtractBadPassword;
    case kZipCrcError:
    case kZipInternalError:
    case kZipFormatError:
    case kZipVersionError:
    case kZipBufError:
    case kZipDataError:
        return kZipExtractDamaged;
    default:
        return kZipExtractFailed;
    }
}

std::string widePathToUtf8(const std::filesystem::path &path) { return path.string(); }

} // namespace jx
