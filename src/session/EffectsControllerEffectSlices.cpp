// Mosaic and magnifier slices made from their sheets: the undo entry that
// spans the creation and the sheet's edits.

#include "session/EditorSession.h"

#include "session/EntryGuard.h"
#include "session/EffectsController.h"
#include "session/MacroScope.h"
#include "utils/Log.h"

namespace jx {

QString EffectsController::addMosaicAtPlayhead() try {
    return addEffectSliceAtPlayhead("addMosaicAtPlayhead", QStringLiteral("Add Mosaic"));
} catch (...) {
    reportEntryFailure("EffectsController::addMosaicAtPlayhead");
    return {};
}

QString EffectsController::addMagnifierAtPlayhead() try {
    return addEffectSliceAtPlayhead("addMagnifierAtPlayhead", QStringLiteral("Add Magnifier"));
} catch (...) {
    reportEntryFailure("EffectsController::addMagnifierAtPlayhead");
    return {};
}

QString EffectsController::addEffectSliceAtPlayhead(const char *op, const QString &entryLabel) {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return {};
    }
    // A sheet settles its creation before another one opens; one still
    // pending here is kept rather than folded into the new entry.
    keepCreatedSlice();
    auto entry = std::make_shared<MacroScope>(*session_, entryLabel);
    const QString uuid = createEffectSliceAtPlayhead(op);
    if (uuid.isEmpty()) {
        entry->abort();
        return {};
    }
    creation_ = std::move(entry);
    return uuid;
}

// Building the slice itself (its record, the composition snapshot and the
// timeline row) is not there yet: the user is told, nothing is recorded.
QString EffectsController::createEffectSliceAtPlayhead(const char *op) {
    SPDLOG_INFO("{}: refused: mosaic and magnifier slices are not available yet", op);
    Q_EMIT operationNotAvailable(QString::fromLatin1(op));
    return {};
}

void EffectsController::keepCreatedSlice() try {
    if (creation_)
        creation_->close();
    creation_.reset();
} catch (...) {
    reportEntryFailure("EffectsController::keepCreatedSlice");
}

void EffectsController::discardCreatedSlice() try {
    if (creation_)
        creation_->abort();
    creation_.reset();
} catch (...) {
    reportEntryFailure("EffectsController::discardCreatedSlice");
}

} // namespace jx
