#include "ui/settings/ClipboardHelper.h"

#include "session/EntryGuard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/QtFmt.h"
#include "utils/Log.h"

namespace jx {

bool ClipboardHelper::copyText(const QString &text) try {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        SPDLOG_WARN("ClipboardHelper: no clipboard");
        return false;
    }
    clipboard->setText(text);
    const bool arrived = clipboard->text() == text;
    if (!arrived) SPDLOG_WARN("ClipboardHelper: the clipboard did not take the text");
    return arrived;
} catch (...) {
    reportEntryFailure("ClipboardHelper::copyText");
    return {};
}

} // namespace jx
