#include "main/Startup.h"

#include <array>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>

#include "main/DataRoot.h"
#include "utils/Log.h"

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

} // namespace jx
