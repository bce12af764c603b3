#pragma once
// Helpers of the page and item record tests.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "project/PageState.h"

namespace jx::test {

// The member names of a JSON object, in its (sorted) order.
inline std::vector<std::string> keysOf(const nlohmann::json &object) {
    std::vector<std::string> keys;
    for (const auto &[key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Removes any installed mobile page-form builder for the scope, so a written
// page holds only what this subsystem writes.
struct WithoutCanonicalPageForm {
    WithoutCanonicalPageForm() : previous(setCanonicalPageFormBuilder(nullptr)) {}
    ~WithoutCanonicalPageForm() { setCanonicalPageFormBuilder(previous); }
    WithoutCanonicalPageForm(const WithoutCanonicalPageForm &) = delete;
    WithoutCanonicalPageForm &operator=(const WithoutCanonicalPageForm &) = delete;
    CanonicalPageFormBuilder previous;
};

} // namespace jx::test
