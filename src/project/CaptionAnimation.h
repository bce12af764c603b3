#pragma once
// Caption animations of text items: word, letter and line units of a UTF-8
// text, their per-unit states at a time, the line sweep, and the default
// intervals of the animation types.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/AnimationEval.h"
#include "project/CompositionLayer.h"

namespace jx {

using ByteRange = std::pair<int64_t, int64_t>; // [start, end)

struct CaptionLineSweep {
    double lineOffset = 0.0;
    RevealState reveal;
};

double lineSweepProgress(int64_t lineCount, int64_t elapsedUs, int64_t spanUs);
CaptionLineSweep lineByLineSweepAt(const CaptionAnimState &sweep, int64_t realLineCount);
std::vector<CaptionAnimUnit> captionLineUnitsAt(const CaptionAnimState &sweep, int64_t realLineCount);
bool captionAnimMovesLines(int type);
double subtitleAnimDefaultIntervalSec(int type, const std::string &text, int lineCountOverride);

std::vector<ByteRange> captionWordRanges(const std::string &text);
std::vector<ByteRange> captionGraphemeRanges(const std::string &text);
std::vector<ByteRange> captionLineRanges(const std::string &text);
std::vector<std::string> splitLines(const std::string &text);
// (code point, byte length) at a byte position.
std::pair<uint32_t, int> utf8DecodeAt(const std::string &text, std::size_t pos);

} // namespace jx
