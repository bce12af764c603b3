#include "ShellViewModel.h"

#include "session/EntryGuard.h"

#include "utils/Log.h"

namespace jx {

namespace {
bool isOverlay(const QString &page) {
    return page == QLatin1String("account") || page == QLatin1String("signup");
}
} // namespace

ShellViewModel::ShellViewModel(QObject *parent)
    : QObject(parent), currentPage_(QStringLiteral("home")), returnPage_(QStringLiteral("home")) {}

void ShellViewModel::navigateTo(const QString &pageName) try {
    if (pageName == currentPage_) return;
    if (isOverlay(pageName) && !isOverlay(currentPage_)) {
        returnPage_ = currentPage_;
        Q_EMIT returnPageChanged();
    }
    SPDLOG_DEBUG("ShellViewModel::navigateTo: {} -> {}", currentPage_, pageName);
    currentPage_ = pageName;
    Q_EMIT currentPageChanged();
} catch (...) {
    reportEntryFailure("ShellViewModel::navigateTo");
}

void ShellViewModel::reenterEditor() try {
    if (currentPage_ == QLatin1String("editor")) {
        Q_EMIT editorReentered();
        return;
    }
    navigateTo(QStringLiteral("editor"));
} catch (...) {
    reportEntryFailure("ShellViewModel::reenterEditor");
}

} // namespace jx
