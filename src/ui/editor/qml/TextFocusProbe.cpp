#include "TextFocusProbe.h"

namespace jx {

bool TextFocusProbe::isTextEntry(QObject *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace jx
