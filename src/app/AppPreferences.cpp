#include "app/AppPreferences.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

#include "platform/DataRoot.h"
#include "utils/JsonFile.h"
#include "utils/I18nManager.h"
#include "utils/Log.h"

namespace jx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kPhotoDurationMinSec = 0.1;
constexpr double kPhotoDurationMaxSec = 10.0;
constexpr double kTrimCustomMaxSec = 86400.0;
// Durations closer than this count as unchanged, so slider jitter writes nothing.
constexpr double kDurationEpsilon = 0.000001;
constexpr const char *kProjectsSubfolder = "JX Projects";

QString sanitizedUiLanguage(const QString &code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || I18nManager::isSupportedLanguage(trimmed)) return trimmed;
    SPDLOG_WARN("AppPreferences: unsupported uiLanguage '{}'; falling back to system locale", trimmed);
    return QString();
}

QString orPlaceholder(const QString &value, const char *placeholder) {
    return value.isEmpty() ? QString::fromLatin1(placeholder) : value;
}

// The parsed file, or a discarded value when it cannot be read or parsed.
json readPreferencesFile(const QString &path) {
    auto doc = readJsonFromFile(fs::path(path.toStdString()));
    return doc ? std::move(*doc) : json(json::value_t::discarded);
}

// Member readers: a missing member takes the default; a member of the wrong
// JSON type takes the default too, with a warning, and the next write repairs it.
void warnWrongType(const char *key) {
    SPDLOG_WARN("AppPreferences::load: '{}' has the wrong type; using its default", key);
}

double readNumber(const json &doc, const char *key, double fallback) {
    const auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    if (!it->is_number()) {
        warnWrongType(key);
        return fallback;
    }
    return it->get<double>();
}

bool readBool(const json &doc, const char *key, bool fallback) {
    const auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    if (!it->is_boolean()) {
        warnWrongType(key);
        return fallback;
    }
    return it->get<bool>();
}

QString readString(const json &doc, const char *key, const QString &fallback) {
    const auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    if (!it->is_string()) {
        warnWrongType(key);
        return fallback;
    }
    return QString::fromStdString(it->get<std::string>());
}

fs::path toPath(const QString &s) { return fs::path(s.toStdString()); }

fs::path comparable(const fs::path &p) {
    std::error_code ec;
    fs::path result = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : result;
}

int scaleModeFor(const QString &mode) {
    if (mode == QLatin1String("fit")) return AppPreferences::kScaleModeFit;
    return AppPreferences::kScaleModeFill;
}

} // namespace

AppPreferences::AppPreferences(QObject *parent) : UiPreferences(parent) { load(); }

QString AppPreferences::preferencesFilePath() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return location.isEmpty() ? QString() : QDir(location).filePath(QStringLiteral("preferences.json"));
}

void AppPreferences::load() {
    const QString path = preferencesFilePath();
    if (path.isEmpty()) {
        SPDLOG_WARN("AppPreferences::load: AppLocalDataLocation unavailable; using defaults");
        return;
    }
    if (!QFileInfo::exists(path)) {
        SPDLOG_INFO("AppPreferences::load: no preferences.json yet; using defaults");
        return;
    }
    const json doc = readPreferencesFile(path);
    if (doc.is_discarded() || !doc.is_object()) {
        SPDLOG_WARN("AppPreferences::load: preferences.json corrupt, using defaults");
        return;
    }

    defaultPhotoDurationSec_ = std::clamp(readNumber(doc, "defaultPhotoDurationSec", 3.0), kPhotoDurationMinSec,
                                          kPhotoDurationMaxSec);
    mediaFillMode_ = readString(doc, "mediaFillMode", QStringLiteral("fit"));
    pipFillMode_ = readString(doc, "pipFillMode", QStringLiteral("default"));
    audioPitchMode_ = readString(doc, "audioPitchMode", QStringLiteral("follow"));
    linkLayersEnabled_ = readBool(doc, "linkLayersEnabled", true);
    proxiesEnabled_ = readBool(doc, "proxiesEnabled", false);
    backupUsedMaterials_ = readBool(doc, "backupUsedMaterials", true);
    trimCustomDurationSec_ = std::clamp(readNumber(doc, "trimCustomDurationSec", 0.0), 0.0, kTrimCustomMaxSec);
    gpuLimitSupportReported_ = readBool(doc, "gpuLimitSupportReported", false);
    gpuNotSupportedReported_ = readBool(doc, "gpuNotSupportedReported", false);
    uiLanguage_ = sanitizedUiLanguage(readString(doc, "uiLanguage", QString()));
    projectsSaveRoot_ = readString(doc, "projectsSaveRoot", QString());

    SPDLOG_INFO("AppPreferences::load: photoDur={}s media={} pip={} audioPitch={} link={} proxies={} "
                "backupUsedMaterials={} trimCustom={}s gpuLimitSupportReported={} gpuNotSupportedReported={} "
                "uiLanguage={} projectsSaveRoot={}",
                defaultPhotoDurationSec_, mediaFillMode_, pipFillMode_, audioPitchMode_, linkLayersEnabled_,
                proxiesEnabled_, backupUsedMaterials_, trimCustomDurationSec_, gpuLimitSupportReported_,
                gpuNotSupportedReported_, orPlaceholder(uiLanguage_, "<system>"),
                orPlaceholder(projectsSaveRoot_, "<default>"));
}

void AppPreferences::save() {
    const QString path = preferencesFilePath();
    if (path.isEmpty()) {
        SPDLOG_WARN("AppPreferences::save: AppLocalDataLocation unavailable; skipping write");
        Q_EMIT saveFailed(QStringLiteral("no data folder"));
        return;
    }
    std::error_code ec;
    fs::create_directories(toPath(path).parent_path(), ec);
    if (ec) {
        SPDLOG_WARN("AppPreferences::save: create_directories failed: {}", ec.message());
        Q_EMIT saveFailed(QString::fromStdString(ec.message()));
        return;
    }
    // nlohmann's object keeps its members in ascending key order.
    const json doc = {
        {"schemaVersion", 1},
        {"defaultPhotoDurationSec", defaultPhotoDurationSec_},
        {"mediaFillMode", mediaFillMode_.toStdString()},
        {"pipFillMode", pipFillMode_.toStdString()},
        {"audioPitchMode", audioPitchMode_.toStdString()},
        {"linkLayersEnabled", linkLayersEnabled_},
        {"proxiesEnabled", proxiesEnabled_},
        {"backupUsedMaterials", backupUsedMaterials_},
        {"trimCustomDurationSec", trimCustomDurationSec_},
        {"gpuLimitSupportReported", gpuLimitSupportReported_},
        {"gpuNotSupportedReported", gpuNotSupportedReported_},
        {"uiLanguage", uiLanguage_.toStdString()},
        {"projectsSaveRoot", projectsSaveRoot_.toStdString()},
    };
    if (!writeJsonToFile(toPath(path), doc)) {
        SPDLOG_WARN("AppPreferences::save: writeJsonToFile failed for {}", path);
        Q_EMIT saveFailed(QStringLiteral("cannot write %1").arg(path));
    }
}

QString AppPreferences::loadUiLanguageFromDisk() {
    const QString path = preferencesFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return QString();
    const json doc = readPreferencesFile(path);
    if (doc.is_discarded() || !doc.is_object()) {
        SPDLOG_WARN("AppPreferences::loadUiLanguageFromDisk: preferences.json corrupt");
        return QString();
    }
    const auto it = doc.find("uiLanguage");
    if (it == doc.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>());
}

void AppPreferences::setDefaultPhotoDurationSec(double seconds) {
    const double value = std::clamp(seconds, kPhotoDurationMinSec, kPhotoDurationMaxSec);
    if (std::isnan(seconds) || std::abs(value - defaultPhotoDurationSec_) < kDurationEpsilon) return;
    defaultPhotoDurationSec_ = value;
    Q_EMIT defaultPhotoDurationSecChanged();
    save();
}

void AppPreferences::setMode(QString &field, const QString &mode, const QStringList &accepted, const char *setter,
                             void (AppPreferences::*changed)()) {
    if (!accepted.contains(mode)) {
        SPDLOG_WARN("AppPreferences::{}: ignoring invalid id '{}'", setter, mode);
        return;
    }
    if (mode == field) return;
    field = mode;
    Q_EMIT(this->*changed)();
    save();
}

void AppPreferences::setMediaFillMode(const QString &mode) {
    setMode(mediaFillMode_, mode, {QStringLiteral("fill"), QStringLiteral("fit")}, "setMediaFillMode",
            &AppPreferences::mediaFillModeChanged);
}

void AppPreferences::setPipFillMode(const QString &mode) {
    setMode(pipFillMode_, mode, {QStringLiteral("default"), QStringLiteral("fill"), QStringLiteral("fit")},
            "setPipFillMode", &AppPreferences::pipFillModeChanged);
}

void AppPreferences::setAudioPitchMode(const QString &mode) {
    setMode(audioPitchMode_, mode, {QStringLiteral("follow"), QStringLiteral("remain")}, "setAudioPitchMode",
            &AppPreferences::audioPitchModeChanged);
}

void AppPreferences::setLinkLayersEnabled(bool enabled) {
    setFlag(linkLayersEnabled_, enabled,
            "AppPreferences::setLinkLayersEnabled: {}", &AppPreferences::linkLayersEnabledChanged);
}

void AppPreferences::setProxiesEnabled(bool enabled) {
    setFlag(proxiesEnabled_, enabled,
            "AppPreferences::setProxiesEnabled: {}", &AppPreferences::proxiesEnabledChanged);
}

void AppPreferences::setBackupUsedMaterials(bool enabled) {
    setFlag(backupUsedMaterials_, enabled,
            "AppPreferences::setBackupUsedMaterials: {}", &AppPreferences::backupUsedMaterialsChanged);
}

void AppPreferences::setFlag(bool &field, bool value, const char *logFormat, void (AppPreferences::*changed)()) {
    if (value == field) return;
    field = value;
    SPDLOG_INFO(fmt::runtime(logFormat), value);
    Q_EMIT(this->*changed)();
    save();
}

void AppPreferences::setTrimCustomDurationSec(double seconds) {
    const double value = std::clamp(seconds, 0.0, kTrimCustomMaxSec);
    if (std::isnan(seconds) || std::abs(value - trimCustomDurationSec_) < kDurationEpsilon) return;
    trimCustomDurationSec_ = value;
    SPDLOG_INFO("AppPreferences::setTrimCustomDurationSec: {}s", value);
    Q_EMIT trimCustomDurationSecChanged();
    save();
}

void AppPreferences::setUiLanguage(const QString &code) {
    const QString value = sanitizedUiLanguage(code);
    if (value == uiLanguage_) return;
    uiLanguage_ = value;
    SPDLOG_INFO("AppPreferences::setUiLanguage: {}", orPlaceholder(value, "<system>"));
    Q_EMIT uiLanguageChanged();
    save();
}

void AppPreferences::setProjectsSaveRoot(const QString &folder) {
    QString value;
    if (!folder.isEmpty()) {
        QString chosen = folder;
        while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/'))) chosen.chop(1);
        const fs::path chosenPath = toPath(chosen);
        const fs::path canonicalChosen = comparable(chosenPath);
        const bool isDefault = canonicalChosen == comparable(dataRootDir() / "Projects");
        const bool isCurrent = !projectsSaveRoot_.isEmpty() && canonicalChosen == comparable(toPath(projectsSaveRoot_));
        const bool isNamed = chosenPath.filename() == kProjectsSubfolder;
        const fs::path target = (isDefault || isCurrent || isNamed) ? chosenPath : chosenPath / kProjectsSubfolder;

        std::error_code ec;
        fs::create_directories(target, ec);
        if (ec) {
            SPDLOG_WARN("AppPreferences::setProjectsSaveRoot: cannot create '{}': {}", target.string(), ec.message());
            return;
        }
        value = QDir::toNativeSeparators(QString::fromStdString(target.string()));
    }
    if (value == projectsSaveRoot_) return;
    projectsSaveRoot_ = value;
    SPDLOG_INFO("AppPreferences::setProjectsSaveRoot: {}", orPlaceholder(value, "<default>"));
    Q_EMIT projectsSaveRootChanged();
    save();
}

void AppPreferences::setGpuLimitSupportReported(bool reported) {
    if (reported == gpuLimitSupportReported_) return;
    gpuLimitSupportReported_ = reported;
    save();
}

void AppPreferences::setGpuNotSupportedReported(bool reported) {
    if (reported == gpuNotSupportedReported_) return;
    gpuNotSupportedReported_ = reported;
    save();
}

QString AppPreferences::effectiveProjectsSaveRoot() const {
    if (!projectsSaveRoot_.isEmpty()) return projectsSaveRoot_;
    return QDir::toNativeSeparators(QString::fromStdString((dataRootDir() / "Projects").string()));
}

int AppPreferences::effectiveMediaScaleMode() const {
    const int mode = scaleModeFor(mediaFillMode_);
    SPDLOG_DEBUG("[FILL-STYLE] effectiveMediaScaleMode raw='{}' resolved={}", mediaFillMode_, mode);
    return mode;
}

int AppPreferences::effectivePipScaleMode() const {
    const int mode = pipFillMode_ == QLatin1String("default") ? kScaleModeDefaultOverlay : scaleModeFor(pipFillMode_);
    SPDLOG_DEBUG("[FILL-STYLE] effectivePipScaleMode raw='{}' resolved={}", pipFillMode_, mode);
    return mode;
}

std::int64_t AppPreferences::defaultPhotoDurationUs() const {
    return static_cast<std::int64_t>(std::llround(defaultPhotoDurationSec_ * 1000000.0));
}

} // namespace jx
