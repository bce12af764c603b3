#include "project/ImportJsonReaders.h"

#include <cmath>
#include <limits>

namespace jx {

namespace {

const nlohmann::json *member(const nlohmann::json &value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

} // namespace

float jsonFloatOr(const nlohmann::json &value, std::string_view key, float def) {
    const nlohmann::json *m = member(value, key);
    if (!m) return def;
    if (m->is_boolean()) return m->get<bool>() ? 1.0f : 0.0f;
    if (m->is_number_unsigned()) return static_cast<float>(m->get<uint64_t>());
    if (m->is_number_integer()) return static_cast<float>(m->get<int64_t>());
    if (m->is_number_float()) return static_cast<float>(m->get<double>());
    return def;
}

double jsonDoubleOr(const nlohmann::json &value, std::string_view key, double def) {
    const nlohmann::json *m = member(value, key);
    if (!m) return def;
    if (m->is_number_unsigned()) return static_cast<double>(m->get<uint64_t>());
    if (m->is_number_integer()) return static_cast<double>(m->get<int64_t>());
    if (m->is_number_float()) return m->get<double>();
    return def;
}

int64_t jsonInt64Or(const nlohmann::json &value, std::string_view key, int64_t def) {
    const nlohmann::json *m = member(value, key);
    if (!m) return def;
    if (m->is_number_unsigned()) return static_cast<int64_t>(m->get<uint64_t>());
    if (m->is_number_integer()) return m->get<int64_t>();
    if (m->is_number_float()) {
        const double d = m->get<double>();
        // NaN and values outside the 64-bit range have no integer: the default.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return def;
        return static_cast<int64_t>(d);
    }
    return def;
}

uint32_t backgroundColorArgb(const nlohmann::json &style) {
    const nlohmann::json *m = member(style, "backgroundColor");
    if (!m) return 0;
    uint32_t c = 0;
    if (m->is_number_unsigned())
        c = static_cast<uint32_t>(m->get<uint64_t>());
    else if (m->is_number_integer())
        c = static_cast<uint32_t>(static_cast<uint64_t>(m->get<int64_t>()));
    else
        return 0;
    return (c >> 8) | (c << 24);
}

} // namespace jx
