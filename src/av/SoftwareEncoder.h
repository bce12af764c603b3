#pragma once
// The software H.264 encoder that every encoder chain ends with.
//
// The preferred software encoder is "libopenh264"; FFmpeg builds without it
// (Debian's, for one) get "libx264" instead. The name is resolved once per
// process from what the linked libavcodec offers, and every place that
// compares a chain entry with "the software encoder" uses this name.

#include <string>

namespace jx::av {

// The name a build prefers for software H.264 encoding.
inline constexpr const char *kPreferredSoftwareH264Encoder = "libopenh264";
// The fallback when the build lacks the preferred one.
inline constexpr const char *kFallbackSoftwareH264Encoder = "libx264";

// "libopenh264" when this FFmpeg build has it, else "libx264". Thread-safe.
const std::string &softwareH264Encoder();

// True for the hardware H.264 encoders that get per-encoder tuning.
bool isHardwareH264Encoder(const std::string &name);

} // namespace jx::av
