#include "project/SvgSize.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>

namespace jx {

namespace {

constexpr int kFallbackMaskSide = 1000;

// Width before height inside one <svg ...> start tag, each a plain decimal
// number without sign or unit.
const std::regex &svgSizePattern() {
    static const std::regex pattern(R"re(<svg[^>]*\bwidth="(\d+(?:\.\d+)?)"[^>]*\bheight="(\d+(?:\.\d+)?)")re",
                                    std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}

// Rounded half away from zero; a number that does not fit counts as 0.
int roundedDimension(const std::string &digits) {
    const double value = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(value) || value > double(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(std::round(value));
}

} // namespace

SvgPixelSize svgPixelSize(const std::string &svgText) {
    if (svgText.empty())
        return {};
    // The pattern never crosses a '>', so it is tried on one start tag at a
    // time: the recursive regex engine then only walks a short text, also
    // when the SVG document itself is large.
    const std::regex &pattern = svgSizePattern();
    std::size_t at = svgText.find("<svg");
    while (at != std::string::npos) {
        const std::size_t close = svgText.find('>', at);
        const auto begin = svgText.begin() + static_cast<std::ptrdiff_t>(at);
        const auto end = close == std::string::npos ? svgText.end()
                                                    : svgText.begin() + static_cast<std::ptrdiff_t>(close);
        std::smatch match;
        if (std::regex_search(begin, end, match, pattern, std::regex_constants::match_continuous)) {
            const int width = roundedDimension(match[1].str());
            const int height = roundedDimension(match[2].str());
            if (width > 0 && height > 0)
                return {width, height};
            return {};
        }
        at = svgText.find("<svg", at + 1);
    }
    return {};
}

SvgPixelSize magnifierMaskPixelSize(const MagnifierModel &m) {
    const SvgPixelSize size = svgPixelSize(m.maskSVGContent);
    if (size.width > 0 && size.height > 0)
        return size;
    return {kFallbackMaskSide, kFallbackMaskSide};
}

SvgPixelSize mosaicMaskPixelSize(const MosaicModel &m) {
    const SvgPixelSize size = svgPixelSize(m.mask.svgContent);
    if (size.width > 0 && size.height > 0)
        return size;
    if (m.mask.width > 0 && m.mask.height > 0)
        return {m.mask.width, m.mask.height};
    return {kFallbackMaskSide, kFallbackMaskSide};
}

} // namespace jx
