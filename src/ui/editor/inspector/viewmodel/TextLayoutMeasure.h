#pragma once
// Text measurements behind the inspector's anchor and width settings: letter
// case, word wrap at a pixel width, and the rounding that keeps a stored wrap
// width from growing past the pixels it was measured from.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace jx {

struct SubtitleTextStyle;

// Lowest edge a text may be moved to, and the highest, as canvas fractions.
inline constexpr double kTextPosMin = -0.1;
inline constexpr double kTextPosMax = 1.1;

// The largest x' <= x with ceil(width * x') <= px (x' stays x when it fits).
double fitNormToPixels(double x, double px, double width);

// `content` split at line feeds (empty lines kept) with the letter case
// applied: 1 upper, 2 lower, 3 capitalised words, anything else as typed.
QStringList caseTransformedLines(const QString &content, int textCase);

// Greedy word wrap at `maxWidth` pixels; runs of spaces collapse to one, a
// word wider than the limit is cut into prefixes that fit (at least one
// character each), a line without words stays one empty line.
QStringList wrapLinesToWidth(const QFontMetrics &metrics, const QStringList &lines, int maxWidth);

// A text laid out as the renderer lays it: line feeds always break, and
// lines wrap at word boundaries (or anywhere inside a longer word) at
// `wrapWidth` pixels when that is positive.
struct TextLineFit {
    int lineCount = 0;
    double width = 0.0;  // the widest laid-out line, pixels
    double height = 0.0; // the block, pixels
    bool cut = false;    // more lines than the limit
    QString kept;        // when cut: the text of the first `maxLines` lines
};
TextLineFit fitTextLines(const QFont &font, const QString &text, int wrapWidth, int maxLines = 0);

// The font a text style is measured with, its point size used as pixels.
QFont fontForTextStyle(const SubtitleTextStyle &style);

// Height in pixels of a block of `lineCount` lines as the layout estimates it
// without rendering: line advance from the metrics and the line-height
// percentage, plus the stroke pad above and below.
int estimatedTextBlockHeightPx(int lineCount, int lineHeightPercent, double strokeWidth, int metricsHeight);

// The vertical position that keeps a block of height `blockHeight` (canvas
// fraction) in place when its anchor moves from `fromAnchor` to `toAnchor`
// (0 top, 1 centre, 2 bottom), clamped to the allowed range.
double anchoredPosYAfterAnchorChange(int fromAnchor, int toAnchor, double posYNorm, double blockHeight);

} // namespace jx
