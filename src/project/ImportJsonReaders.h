#pragma once
// Lenient number readers for step documents of the mobile project format:
// never throw, never log; a missing member, a non-object value or a member of
// a type the reader does not convert gives the caller's default.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jx {

float jsonFloatOr(const nlohmann::json &value, std::string_view key, float def);
double jsonDoubleOr(const nlohmann::json &value, std::string_view key, double def);
int64_t jsonInt64Or(const nlohmann::json &value, std::string_view key, int64_t def);
// "backgroundColor" of a text style, stored as RRGGBBAA in one integer, as ARGB; 0 when absent or not an integer.
uint32_t backgroundColorArgb(const nlohmann::json &style);

} // namespace jx
