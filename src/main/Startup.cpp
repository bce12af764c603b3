#include "main/Startup.h"

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQmlError>
#include <QUrl>

#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"
#include "utils/Log.h"
#include "utils/ThreadReaper.h"
#include "utils/WorkerThread.h"

namespace jx {
namespace {

constexpr std::array<const char *, 24> kBundledFonts = {
    "NotoSans-Regular.ttf",          "NotoSans-Bold.ttf",
    "NotoSansSC-Regular.ttf",        "NotoSansSC-Bold.ttf",
    "NotoSansSC-UI-Regular.ttf",     "NotoSansSC-UI-Bold.ttf",
    "NotoSansTC-Regular.ttf",        "NotoSansTC-Bold.ttf",
    "NotoSansTC-UI-Regular.ttf",     "NotoSansTC-UI-Bold.ttf",
    "NotoSansJP-Regular.ttf",        "NotoSansJP-Bold.ttf",
    "NotoSansJP-UI-Regular.ttf",     "NotoSansJP-UI-Bold.ttf",
    "NotoSansKR-Regular.ttf",        "NotoSansKR-Bold.ttf",
    "NotoSansKR-UI-Regular.ttf",     "NotoSansKR-UI-Bold.ttf",
    "NotoSansThai-UI-Regular.ttf",   "NotoSansThai-UI-Bold.ttf",
    "NotoSansDevanagari-UI-Regular.ttf", "NotoSansDevanagari-UI-Bold.ttf",
    "Inter-Regular.ttf",             "Inter-Bold.ttf",
};

// Warnings about images and resources that the UI tolerates; they would
// otherwise flood the log at warning level.
constexpr std::array<const char *, 5> kQuietWarnings = {"QQuickImage", "Error decoding", "Unsupported image format",
                                                        "Cannot open", "qrc"};

} // namespace

void applyApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("JX"));
    QCoreApplication::setApplicationName(QStringLiteral("JX"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/JX/resources/components/jx.ico")));
}

int registerBundledFonts(const QString &fontDir) {
    bool chosen = false;
    int defaultId = -1;
    for (const char *file : kBundledFonts) {
        const QString name = QString::fromLatin1(file);
        const int id = QFontDatabase::addApplicationFont(fontDir + name);
        if (!chosen && name.contains(QStringLiteral("NotoSans-Regular"))) {
            chosen = true;
            defaultId = id;
        }
    }
    if (defaultId >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(defaultId);
        if (!families.isEmpty()) QGuiApplication::setFont(QFont(families.first(), -1, -1, false));
    }

    const QString textRoot = builtinAssetRoot(QStringLiteral("DefaultText"));
    if (textRoot.isEmpty()) {
        SPDLOG_WARN("main: DefaultText asset root not staged, BebasNeueBold unavailable");
    } else {
        const QString path = textRoot + QStringLiteral("/BebasNeueBold.otf");
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) SPDLOG_WARN("main: addApplicationFont failed for '{}'", path);
        else
            SPDLOG_INFO("main: registered bundled font '{}' as families {}", path,
                        QFontDatabase::applicationFontFamilies(id).join(QStringLiteral("/")));
    }
    return defaultId;
}

int qtMessageLogLevel(QtMsgType type, const QString &message) {
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg: return SPDLOG_LEVEL_DEBUG;
    case QtWarningMsg:
        for (const char *quiet : kQuietWarnings)
            if (message.contains(QLatin1String(quiet), Qt::CaseInsensitive)) return SPDLOG_LEVEL_DEBUG;
        return SPDLOG_LEVEL_WARN;
    case QtCriticalMsg: return SPDLOG_LEVEL_ERROR;
    case QtFatalMsg: return SPDLOG_LEVEL_CRITICAL;
    }
    return -1;
}

void qtMessageToLog(QtMsgType type, const QMessageLogContext &, const QString &message) {
    const int level = qtMessageLogLevel(type, message);
    if (level < 0) return;
    spdlog::default_logger()->log(static_cast<spdlog::level::level_enum>(level), "[Qt] {}", message);
}

void logQmlError(const QQmlError &error) {
    const QUrl url = error.url();
    const QString file = url.isEmpty() ? QStringLiteral("<unknown file>")
                         : url.isLocalFile() ? url.toLocalFile() : url.toString();
    const int level = qtMessageLogLevel(error.messageType(), error.description());
    if (level < 0) return;
    spdlog::default_logger()->log(static_cast<spdlog::level::level_enum>(level), "[QML] {}:{}:{}: {}", file,
                                  error.line(), error.column(), error.description());
}

void routeQmlErrorsToLog(QQmlEngine &engine) {
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) logQmlError(error);
    });
}

long leadingInteger(const std::string &text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value > 100000000000L) break; // far beyond any pid; stop before overflow
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

long relaunchParentPid(const std::vector<std::string> &args) {
    static const std::string prefix = "--relaunch-wait-pid=";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.size() < prefix.size()) continue;
        bool match = true;
        for (std::size_t k = 0; k < prefix.size() && match; ++k)
            match = std::tolower(static_cast<unsigned char>(a[k])) == prefix[k];
        if (!match) continue;
        const long pid = leadingInteger(a.substr(prefix.size()));
        if (pid != 0) return pid;
    }
    return 0;
}

QString packageArgumentUrl(const QStringList &args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a.startsWith(QLatin1Char('-'))) continue;
        const QString lower = a.toLower();
        if (lower.endsWith(QStringLiteral(".jx")) || lower.endsWith(QStringLiteral(".jxs")))
            return QUrl::fromLocalFile(a).toString();
    }
    return {};
}

std::string launchFileExtension(const std::string &element) {
    if (element.empty()) return {};
    std::string ext = std::filesystem::path(element).extension().string();
    if (ext.size() < 2) return {};
    ext.erase(0, 1);
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool ensureSingleInstance(long parentPid) {
    using namespace std::chrono_literals;
    if (parentPid != 0) {
        SPDLOG_INFO("Relaunch: waiting for parent pid {} to exit", parentPid);
        constexpr int kWaitMs = 10000;
        if (!platform::waitForProcessExit(parentPid, kWaitMs))
            SPDLOG_WARN("Relaunch: parent pid {} still alive after {} ms", parentPid, kWaitMs);
    }
    // After a relaunch the old instance may still be on its way out.
    const int limitMs = parentPid != 0 ? 3000 : 0;
    for (int waited = 0;; waited += 50) {
        switch (platform::acquireInstanceLock(kSingleInstanceName)) {
        case platform::InstanceLockResult::Acquired: return true;
        case platform::InstanceLockResult::Failed:
            SPDLOG_WARN("Relaunch: could not lock the single-instance lock file (error {}); proceeding anyway", errno);
            return true;
        case platform::InstanceLockResult::HeldElsewhere: break;
        }
        if (waited >= limitMs) break;
        std::this_thread::sleep_for(50ms);
    }
    if (const auto window = platform::readPublishedWindow(kMainWindowName, kSingleInstanceName))
        platform::activateForeignWindow(*window);
    return false;
}

namespace {
std::atomic<bool> g_watchdogsCancelled{false};
std::atomic<int> g_watchdogsStoodDown{0};

// The running watchdogs; cancelShutdownWatchdogs wakes them and hands them to
// the reaper, which joins them with the other leftover workers.
struct Watchdogs {
    std::mutex mutex;
    std::vector<WorkerThread> threads; // under mutex
};
Watchdogs &watchdogs() {
    static Watchdogs *w = new Watchdogs; // outlives every static that could still quit
    return *w;
}
} // namespace

void startShutdownWatchdog(std::string criticalLine) {
    WorkerThread watchdog("ShutdownWatchdog", [line = std::move(criticalLine)](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, std::chrono::milliseconds(1500), [] { return false; });
        if (stop.stop_requested() || g_watchdogsCancelled.load(std::memory_order_acquire)) {
            g_watchdogsStoodDown.fetch_add(1, std::memory_order_release);
            return;
        }
        SPDLOG_CRITICAL("{}", line);
        spdlog::default_logger()->flush();
        if (auto op = operationLogger()) op->flush();
        // A forced end is not a clean exit; say so to whoever started us.
        _exit(kWatchdogExitCode);
    });
    Watchdogs &w = watchdogs();
    std::lock_guard lock(w.mutex);
    if (g_watchdogsCancelled.load(std::memory_order_acquire))
        ThreadReaper::instance().adopt(std::move(watchdog));
    else
        w.threads.push_back(std::move(watchdog));
}

void cancelShutdownWatchdogs() {
    Watchdogs &w = watchdogs();
    std::lock_guard lock(w.mutex);
    g_watchdogsCancelled.store(true, std::memory_order_release);
    for (WorkerThread &t : w.threads) ThreadReaper::instance().adopt(std::move(t));
    w.threads.clear();
}

int shutdownWatchdogsStoodDown() { return g_watchdogsStoodDown.load(std::memory_order_acquire); }

} // namespace jx
