#pragma once
// Start-up steps of the entry point that do not depend on the event loop.

#include <string>
#include <vector>

#include <QStringList>

#include <QString>
#include <QtGlobal>

class QQmlEngine;
class QQmlError;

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

// Every error the QML engine reports (a component that fails to compile or
// to load, a failing binding or signal handler) as one log line naming its
// file, line and column: "[QML] <file>:<line>:<column>: <message>". The
// engine stops printing them itself, so each is logged once.
void routeQmlErrorsToLog(QQmlEngine &engine);
void logQmlError(const QQmlError &error);

// Names of the per-user objects that keep one instance running.
inline constexpr const char *kSingleInstanceName = "DeZoruza_SingleInstance";
inline constexpr const char *kMainWindowName = "DeZoruza_MainHwnd";

// Parent pid of a relaunch: the first "--relaunch-wait-pid=" element (prefix in
// any letter case) whose value reads as a non-zero integer; 0 when none.
long relaunchParentPid(const std::vector<std::string> &args);

// Leading integer of text the way C's atoi reads it (0 when there is none).
long leadingInteger(const std::string &text);

// File URL of the first argument (after the program) that does not start with
// '-' and ends in ".jx" or ".jxs" in any letter case; empty when none.
QString packageArgumentUrl(const QStringList &args);

// Lower-case extension without the dot of a command-line element; empty when
// it has none.
std::string launchFileExtension(const std::string &element);

// Waits for a relaunching parent, then takes the single-instance lock. False
// when another instance runs: it was asked to come forward and this process
// should end with exit code 0.
bool ensureSingleInstance(long parentPid);

inline constexpr int kWatchdogExitCode = 2;

// A thread that ends the process with kWatchdogExitCode after 1500 ms,
// logging criticalLine first, unless the event loop has returned by then.
void startShutdownWatchdog(std::string criticalLine);
// Called when the event loop has returned: the teardown after it (saves, log
// flush) must not be cut short. The watchdogs stand down at once and go to the
// ThreadReaper, which joins them.
void cancelShutdownWatchdogs();
// How many watchdogs woke, found the teardown in progress and ended quietly.
int shutdownWatchdogsStoodDown();

} // namespace jx
