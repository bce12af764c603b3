#pragma once
// Start-up steps of the entry point that do not depend on the event loop.

#include <string>

#include <QString>
#include <QtGlobal>

namespace jx {

// Application version, also the QCoreApplication version.
inline constexpr const char *kAppVersion = "0.4.2.173";

// Organisation and application "JX" (per-user folders JX/JX), version, icon.
void applyApplicationIdentity();

// Registers the bundled UI fonts from fontDir and the title font of the
// "DefaultText" assets; makes Noto Sans the application font. Returns the id
// of Noto Sans Regular, -1 when it could not be registered.
int registerBundledFonts(const QString &fontDir);

// Routes Qt's own messages into the default logger as "[Qt] ...".
void qtMessageToLog(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Log level (spdlog numbering) for a Qt message; -1 means not logged.
int qtMessageLogLevel(QtMsgType type, const QString &message);

} // namespace jx
