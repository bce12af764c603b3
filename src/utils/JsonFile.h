#pragma once
// Reading and writing whole JSON files. Every JSON file of the program goes
// through these two functions: project files, autosave snapshots, the home
// project index, preferences and the library stores.
//
// writeJsonToFile never leaves a half-written target: the document goes to a
// uniquely named sibling "<target>.tmp.<thread>.<counter>.<clock>", which is
// flushed to the storage device; the previous target becomes
// "<target>.jxBackupLocal"; then the sibling replaces the target in one step
// (see AtomicFileWrite.h).
// Written form: UTF-8 without byte-order mark, 2-space indentation, object keys
// in ascending byte order, non-ASCII unescaped, doubles always with a fraction
// or an exponent, NaN and infinities as null, no final line feed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jx {

// Deepest nesting of arrays and objects any JSON text of the program may
// have. Deeper values are refused when read: serialising them again would
// recurse once per level and could exhaust the stack.
inline constexpr int kJsonMaxDepth = 256;

// Reads and strictly parses a whole file (no comments, nothing but white
// space after the value; a UTF-8 byte-order mark is skipped). Empty, with a
// logged error, when the path is not a readable regular file, the text does
// not parse, holds a number beyond a double or nests deeper than
// kJsonMaxDepth. Never throws; never creates, changes or deletes a file.
std::optional<nlohmann::json> readJsonFromFile(const std::filesystem::path &path);

// Strict parse of a text held in memory with the same limits (or a lower
// nesting limit); a discarded value (is_discarded()) when it is not
// acceptable. Never throws.
nlohmann::json parseJsonText(std::string_view text, std::string *errorText = nullptr, int maxDepth = kJsonMaxDepth);

// True when arrays and objects in `value` nest deeper than `limit` levels (a
// scalar has depth 0). Does not recurse, so it is safe on any value.
bool jsonNestsDeeperThan(const nlohmann::json &value, int limit);

// Replaces `target` with the serialised document through the atomic file
// write, keeping the previous file as "<target>.jxBackupLocal". False, with a
// logged error, when the document cannot be serialised (a string that is not
// UTF-8), the temporary file cannot be written or the replacing move fails;
// the target is then unchanged and the temporary file removed. The target's
// folder must exist.
bool writeJsonToFile(const std::filesystem::path &target, const nlohmann::json &document);

// The text writeJsonToFile puts in a file. Throws the library's type error
// for a string that is not valid UTF-8.
std::string serializeJsonDocument(const nlohmann::json &document);

// Suffix of the backup copy beside each written file.
inline constexpr const char *kJsonBackupSuffix = ".jxBackupLocal";

} // namespace jx
