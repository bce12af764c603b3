#include "TextFocusProbe.h"

#include "session/EntryGuard.h"

namespace jx {

bool TextFocusProbe::isTextEntry(QObject *item) try {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
} catch (...) {
    reportEntryFailure("TextFocusProbe::isTextEntry");
    return {};
}

} // namespace jx
