#pragma once
// Window limits of the basic (built-in) effects by code, in seconds. Loop
// fields are 0 except for the two flashes.

#include <cstdint>

namespace jx {

struct BasicFxDurationSpec {
    float defaultLength = 1.0f;
    float minLength = 0.2f;
    float maxLength = 5.0f;
    float loopDefaultLength = 0.0f;
    float loopMinLength = 0.0f;
    float loopMaxLength = 0.0f;
};

// The limits of a code; codes without a row of their own (200 to 219, 1000,
// anything else) get the defaults above.
BasicFxDurationSpec basicFxDurationSpec(int32_t type);

} // namespace jx
