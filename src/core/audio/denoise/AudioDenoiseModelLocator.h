#pragma once
// Finds the denoise model archive "deepfilter_onnx.tar.gz": JX_DFN3_MODEL_PATH
// when it names something that exists, else "models" beside the program or
// one folder above it. Searched once per process; the result (also an empty
// one) is kept.

#include <filesystem>
#include <string>

namespace jx::core::audio::denoise {

inline constexpr const char *kDfn3ModelFileName = "deepfilter_onnx.tar.gz";

// The kept result of the search; the first call searches (concurrent first
// callers wait for it).
std::filesystem::path findDfn3ModelTarball();

// One search: the environment variable, then appDir/models and
// appDir/../models. An empty appDir stands for "no application object".
std::filesystem::path doFindDfn3ModelTarball(const std::string &appDir);

} // namespace jx::core::audio::denoise
