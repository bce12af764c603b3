#pragma once
// Selection rules of the composition frame query, kept apart from the layer
// record so they can be read and tested on their own. A layer needs `kind`,
// `startUs`, `endUs` (exclusive) and `zOrder`; a transition window needs
// `startUs`, `endUs` (exclusive) and `kind` (its edge: 0 cut, 1 head, 2 tail).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace jx::detail {

inline constexpr int kTextLayerKind = 3;
inline constexpr int kCutWindowEdge = 0;
inline constexpr int64_t kUpcomingTransitionLookaheadUs = 1500000;

// Positions into one layer list, valid only for that list. Text layers (which
// captions can make numerous) are kept in start order with the running maximum
// of their ends, so a query finds them by binary search and a short walk back.
struct CompositionLayerQueryIndex {
    std::vector<size_t> otherLayers;
    std::vector<size_t> textLayers;
    std::vector<int64_t> textEndPrefixMaxUs;
};

template <class Layer>
bool layerActiveAt(const Layer &layer, int64_t timeUs) {
    return layer.startUs <= timeUs && timeUs < layer.endUs;
}

// `layers` must be sorted by start, as the layer builder returns them.
template <class Layer>
CompositionLayerQueryIndex buildLayerQueryIndex(const std::vector<Layer> &layers) {
    CompositionLayerQueryIndex index;
    int64_t runningMax = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].kind == kTextLayerKind) {
            runningMax = std::max(runningMax, static_cast<int64_t>(layers[i].endUs));
            index.textLayers.push_back(i);
            index.textEndPrefixMaxUs.push_back(runningMax);
        } else {
            index.otherLayers.push_back(i);
        }
    }
    return index;
}

// Positions of the layers active at timeUs, ascending. Without an index every
// layer is tested.
template <class Layer>
std::vector<size_t> activeLayerPositions(const std::vector<Layer> &layers, const CompositionLayerQueryIndex *index,
                                         int64_t timeUs) {
    std::vector<size_t> chosen;
    if (!index) {
        for (size_t i = 0; i < layers.size(); ++i)
            if (layerActiveAt(layers[i], timeUs))
                chosen.push_back(i);
        return chosen;
    }
    for (size_t position : index->otherLayers)
        if (position < layers.size() && layerActiveAt(layers[position], timeUs))
            chosen.push_back(position);

    const std::vector<size_t> &text = index->textLayers;
    const auto firstAfter = std::upper_bound(text.begin(), text.end(), timeUs, [&](int64_t t, size_t position) {
        return t < static_cast<int64_t>(layers[position].startUs);
    });
    for (auto k = static_cast<std::ptrdiff_t>(firstAfter - text.begin()) - 1; k >= 0; --k) {
        if (index->textEndPrefixMaxUs[static_cast<size_t>(k)] <= timeUs)
            break;
        const size_t position = text[static_cast<size_t>(k)];
        if (layers[position].endUs > timeUs)
            chosen.push_back(position);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Stacking order ascending; for equal order a canvas-base layer goes after the
// others, and otherwise the list order stays.
template <class Layer, class IsCanvasBase>
void stableSortByStacking(std::vector<Layer> &layers, IsCanvasBase isCanvasBase) {
    std::stable_sort(layers.begin(), layers.end(), [&](const Layer &a, const Layer &b) {
        if (a.zOrder != b.zOrder)
            return a.zOrder < b.zOrder;
        return !isCanvasBase(a) && isCanvasBase(b);
    });
}

template <class Window>
const Window *activeTransitionWindow(const std::vector<Window> &windows, int64_t timeUs) {
    for (const Window &window : windows)
        if (window.startUs <= timeUs && timeUs < window.endUs)
            return &window;
    return nullptr;
}

// The next cut window that starts after timeUs and no later than the lookahead.
template <class Window>
const Window *upcomingCutWindow(const std::vector<Window> &windows, int64_t timeUs) {
    for (const Window &window : windows) {
        if (window.startUs <= timeUs)
            continue;
        if (window.startUs > timeUs + kUpcomingTransitionLookaheadUs)
            break;
        if (window.kind != kCutWindowEdge)
            continue;
        return &window;
    }
    return nullptr;
}

inline double transitionProgress(int64_t startUs, int64_t endUs, int64_t timeUs) {
    const int64_t span = endUs - startUs;
    if (span < 1)
        return 0.0;
    return static_cast<double>(timeUs - startUs) / static_cast<double>(span);
}

} // namespace jx::detail
