#pragma once
// Field access shared by every project record reader and writer.
//
// Reading: a record field is read with `valueOr(object, key, default)`. A
// missing key, or a value that is not a JSON object, gives the default. A
// present member of the wrong JSON type (null included) also gives the
// default: the reader logs the library's type error (number 302) as a
// warning and goes on, so a damaged member never aborts the read of a whole
// project file. Which JSON types each field type accepts:
//
//   int, uint32_t, float   boolean, integer, unsigned, floating-point
//   double, int64_t        integer, unsigned, floating-point
//   bool                   boolean only
//   std::string            string only
//
// A floating-point value read into an integer field is truncated toward zero;
// one that is NaN or outside the field's range is treated as a wrong type.
//
// Opaque JSON text: some members of the mobile apps' files are kept as their
// compact JSON text and written back unchanged (`readOpaqueBlob`,
// `writeOpaqueBlob`).
//
// Project-relative paths: while a `ScopedProjectDirectory` is open on the
// calling thread, writers store paths inside the project folder as
// "jxTargetDirectory:///" + relative path (`toTargetDirectoryUri`) and readers
// turn them back into absolute paths (`resolveProjectPath`). A stored relative
// path that would lead out of the project folder is rejected, never followed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace jx {

using json = nlohmann::json;

// Prefix of a path stored relative to the project folder.
inline constexpr std::string_view kTargetDirectoryPrefix = "jxTargetDirectory:///";

// True when `object` is a JSON object holding a member named `key`.
bool hasMember(const json &object, std::string_view key);

// Pointer to the member, or nullptr when absent (or `object` is no object).
const json *findMember(const json &object, std::string_view key);

// Reads one field. Pass the default in the field's own type (or the field
// itself: `r.x = valueOr(j, "x", r.x)`), so the right conversion is chosen.
int valueOr(const json &object, std::string_view key, int fallback);
std::uint32_t valueOr(const json &object, std::string_view key, std::uint32_t fallback);
float valueOr(const json &object, std::string_view key, float fallback);
double valueOr(const json &object, std::string_view key, double fallback);
std::int64_t valueOr(const json &object, std::string_view key, std::int64_t fallback);
inline std::int64_t valueOr(const json &object, std::string_view key, long long fallback) {
    return valueOr(object, key, static_cast<std::int64_t>(fallback));
}
bool valueOr(const json &object, std::string_view key, bool fallback);
std::string valueOr(const json &object, std::string_view key, const std::string &fallback);
inline std::string valueOr(const json &object, std::string_view key, const char *fallback) {
    return valueOr(object, key, std::string(fallback));
}

// Logs a repaired member of the wrong type: the warning
// "Serialization: member '<key>' <reason>; read as its default".
void logTypeRepair(std::string_view key, std::string_view reason);

// Number of wrong-type members this thread has read as defaults since it
// started; a caller may compare it before and after a read to learn whether
// the file needed repairs.
std::uint64_t typeRepairCount();

// The array member `key`, or nullptr when it is absent. A present member that
// is not an array is logged as a repair ("type must be array, but is ...") and
// gives nullptr, so the field keeps its default.
const json *arrayMember(const json &object, std::string_view key);

// Reads an array of strings when present; elements that are not strings are
// skipped with a logged repair. Leaves `out` unchanged when the key is absent
// or not an array.
void readStringArray(const json &object, std::string_view key, std::vector<std::string> &out);

// Reads an array of records with `from_json(element, T&)`, each element into a
// default-constructed T, appended in array order. Leaves `out` unchanged when
// the key is absent or not an array.
template <typename T>
void readRecordArray(const json &object, std::string_view key, std::vector<T> &out) {
    const json *array = arrayMember(object, key);
    if (!array)
        return;
    out.clear();
    out.reserve(array->size());
    for (const json &element : *array) {
        T record{};
        from_json(element, record);
        out.push_back(std::move(record));
    }
}

// Writes records as a JSON array in list order with `to_json`.
template <typename T>
json writeRecordArray(const std::vector<T> &records) {
    json array = json::array();
    for (const T &record : records) {
        json element;
        to_json(element, record);
        array.push_back(std::move(element));
    }
    return array;
}

// Copies the member as compact JSON text (keys sorted) into `target`. An
// absent member, null, "", {} or [] leaves `target` unchanged. A string member
// keeps its quotes, so the text is itself valid JSON.
void readOpaqueBlob(std::string &target, const json &object, std::string_view key);

// Puts the JSON value that `text` holds under `key`. Empty text and "null"
// write nothing; malformed text is left out with a warning.
void writeOpaqueBlob(json &object, std::string_view key, const std::string &text);

// Thread-local current project directory (UTF-8, '/' separators), empty by
// default. The previous value comes back when the scope ends; scopes nest.
class ScopedProjectDirectory {
public:
    explicit ScopedProjectDirectory(std::string directory);
    ~ScopedProjectDirectory();
    ScopedProjectDirectory(const ScopedProjectDirectory &) = delete;
    ScopedProjectDirectory &operator=(const ScopedProjectDirectory &) = delete;

private:
    std::string previous_;
};

// The calling thread's current project directory ("" outside any scope).
const std::string &currentProjectDirectory();

// Text to store for a path-valued field: inside the current project directory
// it becomes "jxTargetDirectory:///" + the relative rest; anything else
// (including a path whose rest would climb out with "..") is stored unchanged.
std::string toTargetDirectoryUri(const std::string &path);

// Resolves a stored "jxTargetDirectory:///" text against `base`: the rest,
// with '\\' turned into '/', joined to base with '/'. Other texts come back
// unchanged. A rest that is absolute, starts with a drive letter, contains a
// ".." component or a NUL byte is rejected with a warning and gives "".
std::string resolveTargetDirectoryUri(const std::string &text, const std::string &base);

// What readers call on every path-valued field: resolves against the current
// project directory when both the value and the directory are non-empty,
// otherwise returns the value unchanged.
std::string resolveProjectPath(const std::string &stored);

} // namespace jx
