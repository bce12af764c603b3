#pragma once
// Reading and writing whole JSON files. Every JSON file of the program goes
// through these two functions: project files, autosave snapshots, the home
// project index, preferences and the library stores.
//
// writeJsonToFile never leaves a half-written target: the document goes to a
// uniquely named sibling "<target>.tmp.<thread>.<counter>.<clock>", which is
// flushed to the storage device; the previous target is copied to
// "<target>.jxBackupLocal"; then the sibling replaces the target in one step.
// Written form: UTF-8 without byte-order mark, 2-space indentation, object keys
// in ascending byte order, non-ASCII unescaped, doubles always with a fraction
// or an exponent, NaN and infinities as null, no final line feed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace jx {

// Reads and strictly parses a whole file (no comments, nothing but white
// space after the value; a UTF-8 byte-order mark is skipped). Empty, with a
// logged error, when the file cannot be opened or does not parse. Never
// creates, changes or deletes a file.
std::optional<nlohmann::json> readJsonFromFile(const std::filesystem::path &path);

// Replaces `target` with the serialised document. False, with a logged error,
// when the document cannot be serialised (a string that is not UTF-8), the
// temporary file cannot be written or the replacing move fails; the target is
// then unchanged and the temporary file removed. The target's folder must
// exist.
bool writeJsonToFile(const std::filesystem::path &target, const nlohmann::json &document);

// The text writeJsonToFile puts in a file. Throws the library's type error
// for a string that is not valid UTF-8.
std::string serializeJsonDocument(const nlohmann::json &document);

// Suffix of the backup copy beside each written file.
inline constexpr const char *kJsonBackupSuffix = ".jxBackupLocal";

namespace detail {

// Points of writeJsonToFile at which a test can stop the process, to show
// what an interrupted save leaves on disk.
enum class JsonWriteStage { TemporaryWritten, BackupRefreshed };
using JsonWriteStageHook = void (*)(JsonWriteStage stage, const std::filesystem::path &target);
void setJsonWriteStageHook(JsonWriteStageHook hook);

// The temporary sibling name for one call, from its three fields.
std::string jsonTemporarySuffix(std::uint64_t threadHash, std::uint64_t counter, std::uint32_t clockLow);

} // namespace detail

} // namespace jx
