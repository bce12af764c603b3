#pragma once
// Reading and writing a project's "brief.json" for the home page. Writes
// change only the keys asked for and keep every other key of the file as it
// was, through the atomic JSON write.

#include <filesystem>

#include <nlohmann/json.hpp>

#include "project/ProjectBrief.h"

namespace jx {

// Reads <dir>/brief.json into `brief` (and its JSON into `raw` when given).
// False, with the reason logged, when the file is missing, unreadable, not
// JSON or holds a value of the wrong type; `brief` is then untouched.
bool loadBriefAt(const std::filesystem::path &dir, ProjectBrief &brief, nlohmann::json *raw = nullptr);

// Replaces <dir>/brief.json with `raw` atomically; false when the write failed
// (the previous file is then unchanged).
bool writeBriefAt(const std::filesystem::path &dir, const nlohmann::json &raw);

} // namespace jx
