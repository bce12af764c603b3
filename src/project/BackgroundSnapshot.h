#pragma once
// The five background values of a slice as one undo step carries them (old
// and new value of the background command); the slice itself keeps them in
// its BackgroundModel.

#include <cstdint>
#include <string>

#include "project/EffectStates.h"

namespace jx {

struct BackgroundSnapshot {
    int type = static_cast<int>(BackgroundType::SolidColor);
    uint32_t color = 0xFF000000u; // 0xAARRGGBB
    int blurRadius = 30;
    std::string imagePath;
    std::string gradientId;

    static BackgroundSnapshot of(const BackgroundModel &m) {
        return {m.type, m.color, m.blurRadius, m.imagePath, m.gradientId};
    }
    BackgroundModel model() const { return {type, color, blurRadius, imagePath, gradientId}; }
    bool operator==(const BackgroundSnapshot &) const = default;
};

} // namespace jx
