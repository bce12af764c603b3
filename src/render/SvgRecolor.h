#pragma once
// Colours of SVG stickers: listing the colours a document uses (fill, stroke
// and stop-color, as attributes and inside style attributes), ordering them by
// how much of the picture each covers, and writing a recoloured copy through a
// colour map. Colour keys are six upper-case hex digits (RRGGBB, no "#").
//
// Free functions without state, safe on any thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QStringList>

namespace jx {

// The colour key of a plain colour value, or "" (none, url(...), rgb(), ...).
std::string normalizeSvgColor(std::string_view value);
// Colour keys in document order, without duplicates.
std::vector<std::string> collectSvgColors(const QByteArray &svg);
// Appends the colours of a style attribute's colour declarations to list.
void collectStyleColors(const QString &style, std::vector<std::string> &list);
// The document painted without antialiasing at maxSide on its long side; null on failure.
QImage rasterizeSvgForCoverage(const QByteArray &svg, int maxSide);
// list sorted by opaque pixels of exactly that colour, most first; ties by key.
std::vector<std::string> orderColorsByCoverage(const QImage &image, const std::vector<std::string> &list);
std::vector<std::string> svgColorsByCoverage(const QByteArray &svg);
// The document with every mapped colour replaced by "#" + mapped text; an
// empty map returns svg as is, a malformed document returns svg unchanged.
QByteArray applySvgColorMap(const QByteArray &svg, const std::map<std::string, std::string> &map);
QString rewriteSvgStyleColors(const QString &style, const std::map<std::string, std::string> &map);

} // namespace jx
