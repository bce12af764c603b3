#include "app/DebugOptions.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

#include "app/DebugEnvFile.h"
#include "core/audio/denoise/PostFilterBetaOverride.h"
#include "core/cutout/CutoutDebugHistory.h"
#include "core/cutout/CutoutDeviceSelection.h"
#include "platform/DataRoot.h"
#include "utils/Log.h"

namespace jx {
namespace {

namespace denoise = core::audio::denoise;
namespace cutout = core::cutout;

// Written on the GUI thread, read from workers; single words that publish
// nothing else, so relaxed ordering is enough.
std::atomic<bool> g_videoCutoutEnabled{true};
std::atomic<bool> g_showBackupMaterialsOption{false};
std::atomic<bool> g_importProgressIncludesThumbnails{false};
std::atomic<bool> g_importProgressIncludesProxy{false};
std::atomic<bool> g_mockVersionEnabled{false};

std::mutex g_mockVersionMutex;
QString g_mockVersionValue; // guarded by g_mockVersionMutex

std::mutex g_adapterSourceMutex;
DebugOptions::AdapterSource g_adapterSource; // guarded by g_adapterSourceMutex

QString runningLevelName() {
    const auto level = static_cast<spdlog::level::level_enum>(defaultLogLevel());
    const auto name = spdlog::level::to_string_view(level);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

bool environmentLevelIsSet() {
    const char *value = std::getenv("JX_SPDLOG_LEVEL");
    return value && logLevelFromName(value, -1) >= 0;
}

debugenv::EnvFileValues processWideValues() {
    debugenv::EnvFileValues v;
    v.postFilterBeta = denoise::postFilterBetaOverride();
    v.videoCutoutEnabled = g_videoCutoutEnabled.load(std::memory_order_relaxed);
    v.cutoutDeviceId = cutout::videoCutoutDeviceId();
    v.logLevel = logLevelName(defaultLogLevel());
    v.showBackupMaterialsOption = g_showBackupMaterialsOption.load(std::memory_order_relaxed);
    v.importProgressIncludesThumbnails = g_importProgressIncludesThumbnails.load(std::memory_order_relaxed);
    v.importProgressIncludesProxy = g_importProgressIncludesProxy.load(std::memory_order_relaxed);
    return v;
}

void applyLogLevel(const QString &raw) {
    if (environmentLevelIsSet()) {
        SPDLOG_INFO("DebugOptions: JX_SPDLOG_LEVEL is set; keeping log level {} and ignoring {}='{}'",
                    runningLevelName(), debugenv::kLogLevelKey, raw);
        return;
    }
    const QString level = raw.toLower();
    if (level == QLatin1String("trace")) setDefaultLogLevel(0);
    else if (level == QLatin1String("debug")) setDefaultLogLevel(1);
    else if (level == QLatin1String("info")) setDefaultLogLevel(2);
    else SPDLOG_WARN("DebugOptions: ignoring unknown {}='{}'", debugenv::kLogLevelKey, raw);
}

} // namespace

QString logLevelName(int level) {
    if (level == 0) return QStringLiteral("trace");
    if (level == 1) return QStringLiteral("debug");
    return QStringLiteral("info");
}

QString DebugOptions::envFilePath() { return QString::fromStdString((dataRootDir() / ".env").string()); }

void applyDebugOptionsFromEnv() {
    const QString path = DebugOptions::envFilePath();
    if (!QFileInfo::exists(path)) {
        SPDLOG_INFO("DebugOptions: no {} yet; creating it with the defaults", path);
        debugenv::writeEnvFile(path, processWideValues());
        return;
    }
    const QMap<QString, QString> values = debugenv::readEnvFile(path);
    if (values.isEmpty()) {
        SPDLOG_WARN("DebugOptions: {} has no readable keys; using defaults", path);
        return;
    }
    auto has = [&](const char *key) { return values.contains(QLatin1String(key)); };
    auto raw = [&](const char *key) { return values.value(QLatin1String(key)); };

    if (has(debugenv::kPostFilterBetaKey)) {
        bool ok = false;
        const double beta = raw(debugenv::kPostFilterBetaKey).toDouble(&ok);
        if (ok) denoise::setPostFilterBetaOverride(float(beta));
        else SPDLOG_WARN("DebugOptions: ignoring unparseable {}='{}'", debugenv::kPostFilterBetaKey,
                         raw(debugenv::kPostFilterBetaKey));
    }
    if (has(debugenv::kVideoCutoutEnabledKey))
        g_videoCutoutEnabled.store(debugenv::parseBool(raw(debugenv::kVideoCutoutEnabledKey), true),
                                   std::memory_order_relaxed);
    if (has(debugenv::kCutoutDeviceIdKey)) {
        bool ok = false;
        const int id = raw(debugenv::kCutoutDeviceIdKey).toInt(&ok, 10);
        if (ok) cutout::setVideoCutoutDeviceId(id);
        else SPDLOG_WARN("DebugOptions: ignoring unparseable {}='{}'", debugenv::kCutoutDeviceIdKey,
                         raw(debugenv::kCutoutDeviceIdKey));
    }
    if (has(debugenv::kLogLevelKey)) applyLogLevel(raw(debugenv::kLogLevelKey));
    const std::pair<const char *, std::atomic<bool> *> switches[] = {
        {debugenv::kShowBackupMaterialsKey, &g_showBackupMaterialsOption},
        {debugenv::kImportProgressThumbnailsKey, &g_importProgressIncludesThumbnails},
        {debugenv::kImportProgressProxyKey, &g_importProgressIncludesProxy},
    };
    for (const auto &[key, target] : switches)
        if (has(key)) target->store(debugenv::parseBool(raw(key), false), std::memory_order_relaxed);

    SPDLOG_DEBUG("DebugOptions: applied {} (beta={:.3f} cutoutEnabled={} cutoutDevice={} logLevel={} "
                 "showBackupMaterialsOption={} importProgressIncludesThumbnails={} importProgressIncludesProxy={})",
                 path, denoise::postFilterBetaOverride(), g_videoCutoutEnabled.load(), cutout::videoCutoutDeviceId(),
                 runningLevelName(), g_showBackupMaterialsOption.load(), g_importProgressIncludesThumbnails.load(),
                 g_importProgressIncludesProxy.load());
}

DebugOptions::DebugOptions(QObject *parent)
    : QObject(parent),
      postFilterBetaOverride_(double(denoise::postFilterBetaOverride())),
      videoCutoutEnabled_(g_videoCutoutEnabled.load(std::memory_order_relaxed)),
      videoCutoutDeviceId_(cutout::videoCutoutDeviceId()),
      logLevel_(logLevelName(defaultLogLevel())),
      showBackupMaterialsOption_(g_showBackupMaterialsOption.load(std::memory_order_relaxed)),
      importProgressIncludesThumbnails_(g_importProgressIncludesThumbnails.load(std::memory_order_relaxed)),
      importProgressIncludesProxy_(g_importProgressIncludesProxy.load(std::memory_order_relaxed)),
      mockVersionEnabled_(g_mockVersionEnabled.load(std::memory_order_relaxed)),
      mockVersionValue_(currentMockVersionValue()) {}

void DebugOptions::writeFile() const {
    debugenv::EnvFileValues v;
    v.postFilterBeta = float(postFilterBetaOverride_);
    v.videoCutoutEnabled = videoCutoutEnabled_;
    v.cutoutDeviceId = videoCutoutDeviceId_;
    v.logLevel = logLevel_;
    v.showBackupMaterialsOption = showBackupMaterialsOption_;
    v.importProgressIncludesThumbnails = importProgressIncludesThumbnails_;
    v.importProgressIncludesProxy = importProgressIncludesProxy_;
    debugenv::writeEnvFile(envFilePath(), v);
}

void DebugOptions::setPostFilterBetaOverride(double value) {
    const double stored = double(denoise::setPostFilterBetaOverride(float(value)));
    if (stored == postFilterBetaOverride_) return;
    postFilterBetaOverride_ = stored;
    SPDLOG_INFO("DebugOptions: postFilterBetaOverride = {:.3f} (active={})", stored, stored >= 0.0);
    writeFile();
    Q_EMIT postFilterBetaOverrideChanged();
}

void DebugOptions::resetPostFilterBetaOverride() { setPostFilterBetaOverride(-1.0); }

void DebugOptions::setVideoCutoutEnabled(bool enabled) {
    setSwitch(videoCutoutEnabled_, g_videoCutoutEnabled, enabled,
              "DebugOptions: videoCutoutEnabled = {}", &DebugOptions::videoCutoutEnabledChanged);
}

void DebugOptions::setSwitch(bool &field, std::atomic<bool> &processWide, bool value, const char *logFormat,
                             void (DebugOptions::*changed)()) {
    if (value == field) return;
    field = value;
    processWide.store(value, std::memory_order_relaxed);
    SPDLOG_INFO(fmt::runtime(logFormat), value);
    writeFile();
    Q_EMIT(this->*changed)();
}

void DebugOptions::setVideoCutoutDeviceId(int id) {
    if (id == videoCutoutDeviceId_) return;
    videoCutoutDeviceId_ = id;
    cutout::setVideoCutoutDeviceId(id);
    SPDLOG_INFO("DebugOptions: videoCutoutDeviceId = {}", id);
    writeFile();
    Q_EMIT videoCutoutDeviceIdChanged();
}

void DebugOptions::setLogLevel(const QString &level) {
    int numeric = -1;
    if (level == QLatin1String("trace")) numeric = 0;
    else if (level == QLatin1String("debug")) numeric = 1;
    else if (level == QLatin1String("info")) numeric = 2;
    if (numeric < 0) {
        SPDLOG_WARN("DebugOptions: setLogLevel ignoring unknown level '{}'", level);
        return;
    }
    if (level == logLevel_) return;
    logLevel_ = level;
    setDefaultLogLevel(numeric);
    SPDLOG_INFO("DebugOptions: logLevel = {}", level);
    writeFile();
    Q_EMIT logLevelChanged();
}

void DebugOptions::setShowBackupMaterialsOption(bool enabled) {
    setSwitch(showBackupMaterialsOption_, g_showBackupMaterialsOption, enabled,
              "DebugOptions: showBackupMaterialsOption = {}", &DebugOptions::showBackupMaterialsOptionChanged);
}

void DebugOptions::setImportProgressIncludesThumbnails(bool enabled) {
    setSwitch(importProgressIncludesThumbnails_, g_importProgressIncludesThumbnails, enabled,
              "DebugOptions: importProgressIncludesThumbnails = {}",
              &DebugOptions::importProgressIncludesThumbnailsChanged);
}

void DebugOptions::setImportProgressIncludesProxy(bool enabled) {
    setSwitch(importProgressIncludesProxy_, g_importProgressIncludesProxy, enabled,
              "DebugOptions: importProgressIncludesProxy = {}", &DebugOptions::importProgressIncludesProxyChanged);
}

void DebugOptions::setMockVersionEnabled(bool enabled) {
    if (enabled == mockVersionEnabled_) return;
    mockVersionEnabled_ = enabled;
    g_mockVersionEnabled.store(enabled, std::memory_order_relaxed);
    SPDLOG_INFO("DebugOptions: mockVersionEnabled = {}", enabled);
    Q_EMIT mockVersionEnabledChanged();
}

void DebugOptions::setMockVersionValue(const QString &value) {
    if (value == mockVersionValue_) return;
    mockVersionValue_ = value;
    {
        std::lock_guard lock(g_mockVersionMutex);
        g_mockVersionValue = value;
    }
    SPDLOG_INFO("DebugOptions: mockVersionValue = {}", value);
    Q_EMIT mockVersionValueChanged();
}

QVariantList DebugOptions::availableInferenceDevices() const {
    auto entry = [](int id, const QString &label) {
        QVariantMap map;
        map.insert(QStringLiteral("id"), id);
        map.insert(QStringLiteral("label"), label);
        return QVariant(map);
    };
    QVariantList list{entry(-1, QStringLiteral("Auto (default)")), entry(-2, QStringLiteral("CPU only"))};
    AdapterSource source;
    {
        std::lock_guard lock(g_adapterSourceMutex);
        source = g_adapterSource;
    }
    if (source) {
        int position = 0;
        for (const InferenceAdapter &adapter : source())
            list << entry(adapter.index, QStringLiteral("GPU %1: %2").arg(++position).arg(adapter.description));
    }
    return list;
}

QVariantList DebugOptions::cutoutDebugHistory() const {
    QVariantList list;
    for (const cutout::CutoutDebugHistoryEntry &e : cutout::cutoutDebugHistory()) {
        QVariantMap map;
        map.insert(QStringLiteral("triggeredAtMs"), qint64(e.triggeredAtMs));
        map.insert(QStringLiteral("projectName"), QString::fromStdString(e.projectName));
        map.insert(QStringLiteral("device"), QString::fromStdString(e.device));
        map.insert(QStringLiteral("ok"), e.ok);
        map.insert(QStringLiteral("processingMs"), qint64(e.processingMs));
        map.insert(QStringLiteral("queuedMs"), qint64(e.queuedMs));
        map.insert(QStringLiteral("elapsedMs"), qint64(e.elapsedMs));
        map.insert(QStringLiteral("sourceDurationUs"), qint64(e.sourceDurationUs));
        map.insert(QStringLiteral("sourceFps"), e.sourceFps);
        map.insert(QStringLiteral("sourceWidth"), e.sourceWidth);
        map.insert(QStringLiteral("sourceHeight"), e.sourceHeight);
        map.insert(QStringLiteral("sourceFileSizeBytes"), qint64(e.sourceFileSizeBytes));
        map.insert(QStringLiteral("sourcePath"), QString::fromStdString(e.sourcePath));
        list << map;
    }
    return list;
}

void DebugOptions::clearCutoutDebugHistory() {
    cutout::clearCutoutDebugHistory();
    SPDLOG_INFO("DebugOptions: cutout debug history cleared");
}

void DebugOptions::openEnvFile() {
    const QString path = envFilePath();
    if (!QFileInfo::exists(path)) writeFile();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) SPDLOG_ERROR("DebugOptions: could not open {}", path);
}

void DebugOptions::requestOpenPanel() { Q_EMIT panelOpenRequested(); }

bool DebugOptions::currentVideoCutoutEnabled() { return g_videoCutoutEnabled.load(std::memory_order_relaxed); }
bool DebugOptions::currentShowBackupMaterialsOption() {
    return g_showBackupMaterialsOption.load(std::memory_order_relaxed);
}
bool DebugOptions::currentImportProgressIncludesThumbnails() {
    return g_importProgressIncludesThumbnails.load(std::memory_order_relaxed);
}
bool DebugOptions::currentImportProgressIncludesProxy() {
    return g_importProgressIncludesProxy.load(std::memory_order_relaxed);
}
bool DebugOptions::currentMockVersionEnabled() { return g_mockVersionEnabled.load(std::memory_order_relaxed); }
QString DebugOptions::currentMockVersionValue() {
    std::lock_guard lock(g_mockVersionMutex);
    return g_mockVersionValue;
}

void DebugOptions::setAdapterSource(AdapterSource source) {
    std::lock_guard lock(g_adapterSourceMutex);
    g_adapterSource = std::move(source);
}

} // namespace jx
