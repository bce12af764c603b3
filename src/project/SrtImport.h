#pragma once
// Reading SubRip (.srt) subtitle files into subtitle items, and the caption
// segment that the speech recogniser hands to the session.
//
// The reader is forgiving: it keeps every cue it can make sense of and reports
// every problem as a warning text ("line N: ..."), so a file with one broken
// cue still imports the others. Cues come back in file order with the subtitle
// item's record defaults, their times (µs) and their text; styling and uuids
// are the importer's business.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "project/SubtitleItem.h"

namespace jx {

// One recognised caption: [startUs, endUs) on the timeline and its text.
struct CaptionSegment {
    int64_t startUs = 0;
    int64_t endUs = 0;
    QString text;
};

// Files larger than this are refused as not being subtitles.
inline constexpr std::uintmax_t kMaxSrtFileBytes = 32u * 1024u * 1024u;

// Decodes and parses the bytes of an SRT file. Text encodings: UTF-8 (with or
// without byte-order mark), UTF-16 LE/BE and UTF-32 with a byte-order mark;
// bytes that are not valid UTF-8 and carry no mark are read as Latin-1 with a
// warning.
std::vector<SubtitleItem> parseSrtBytes(std::string_view bytes, std::vector<std::string> &warnings);

// Reads the file at pathUtf8 and parses it. An unreadable, oversized or empty
// file gives no cues and a warning.
std::vector<SubtitleItem> loadSrtFromFile(const std::string &pathUtf8, std::vector<std::string> &warnings);

} // namespace jx
