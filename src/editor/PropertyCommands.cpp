#include "editor/PropertyCommands.h"

#include <typeinfo>

namespace jx {

long SetSubtitleTitleTextsCommand::singleChangedLine() const {
    const auto &oldLines = std::get<0>(oldValue());
    const auto &newLines = std::get<0>(newValue());
    if (oldLines.size() != newLines.size()) return -1;
    long changed = -1;
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
        if (oldLines[i] == newLines[i]) continue;
        if (changed >= 0) return -1;
        changed = static_cast<long>(i);
    }
    return changed;
}

bool SetSubtitleTitleTextsCommand::acceptsMerge(const SetSubtitleTitleTextsCommand &newer) const {
    const long mine = singleChangedLine();
    return mine >= 0 && mine == newer.singleChangedLine();
}

bool EdgeTransitionCommand::mergeWith(const UndoCommand &newer) {
    if (typeid(newer) != typeid(*this)) return false;
    const auto &other = static_cast<const EdgeTransitionCommand &>(newer);
    newType_ = other.newType_;
    newIntervalUs_ = other.newIntervalUs_;
    return true;
}

} // namespace jx
