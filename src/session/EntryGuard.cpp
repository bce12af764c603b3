#include "session/EntryGuard.h"

#include <exception>

#include "utils/Log.h"

namespace jx {

std::string entryFailureReason() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception &e) {
            return e.what();
        } catch (...) {
        }
        return "non-standard exception";
    } catch (...) {
        return {}; // the words themselves could not be made
    }
}

void reportEntryFailure(const char *entry) noexcept {
    try {
        SPDLOG_ERROR("{}: failed with an exception: {}", entry, entryFailureReason());
    } catch (...) {
        // Nothing may leave the boundary, a failing logger included.
    }
}

} // namespace jx
