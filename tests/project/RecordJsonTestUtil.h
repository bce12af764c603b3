#pragma once
// Read and write one project record through its JSON reader and writer.

#include <nlohmann/json.hpp>

namespace jx::test {

template <typename T>
T readRecord(const nlohmann::json &j) {
    T record;
    from_json(j, record);
    return record;
}

template <typename T>
nlohmann::json writeRecord(const T &record) {
    nlohmann::json j;
    to_json(j, record);
    return j;
}

template <typename T>
nlohmann::json roundTripRecord(const nlohmann::json &j) {
    return writeRecord(readRecord<T>(j));
}

} // namespace jx::test
