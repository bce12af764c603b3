#pragma once
// Small helpers the slice, keyframe and media-info readers share on top of
// the field access rules.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jx {

// Deepest nesting of a JSON value kept as text in a record (opaque blobs,
// colour maps, title-template JSON, raw records). Well below the file limit,
// so a kept text written back into its file never makes that file too deep
// to read again.
inline constexpr int kKeptTextMaxDepth = 128;

// Compact JSON text of a value, keys sorted. Never throws: a string that is
// not valid UTF-8 (only possible for values built in memory) has the bad
// bytes replaced. Empty, with a logged repair, for a value nesting deeper
// than kKeptTextMaxDepth.
std::string compactText(const nlohmann::json &value);

// The member when it holds a JSON object; nullptr when absent or of another
// kind (a present member of another kind is logged as a repair).
const nlohmann::json *objectMember(const nlohmann::json &object, std::string_view key);

// The member of a sub-record that is read whenever its key is present: a
// value of another kind than object is logged as a repair and still returned,
// and then reads as an empty object (all defaults).
const nlohmann::json *subRecordMember(const nlohmann::json &object, std::string_view key);

// Compact text of a member that is an object (or, with allowArray, an array);
// empty when absent or of another kind (logged as a repair when present).
std::string compactObjectText(const nlohmann::json &object, std::string_view key, bool allowArray = false);

// Parses a kept JSON text; gives a discarded value when the text is empty,
// does not parse or nests deeper than kKeptTextMaxDepth.
nlohmann::json parseKeptText(const std::string &text);

// Parses a kept object text as the start of a written object: an empty object
// when the text is empty, does not parse or is no object.
nlohmann::json keptObjectOrEmpty(const std::string &text);

} // namespace jx
