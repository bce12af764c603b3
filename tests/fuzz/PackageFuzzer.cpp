// libFuzzer target: a zip package through the extractor.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    jx::fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return jx::fuzz::runPackageInput(data, size);
}
