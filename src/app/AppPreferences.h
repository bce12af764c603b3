#pragma once
// The user's application-wide preferences, held as Qt properties for QML and
// written whole to "preferences.json" after every accepted change.

#include <cstdint>

#include <QObject>
#include <QString>
#include <QStringList>

#include "ui/editor/viewmodel/UiPreferences.h"

namespace jx {

class AppPreferences : public UiPreferences {
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "AppPreferences")
    Q_CLASSINFO("QML.Creatable", "false")
    Q_CLASSINFO("QML.UncreatableReason", "AppPreferences is provided by the application")
    Q_PROPERTY(double defaultPhotoDurationSec READ defaultPhotoDurationSec WRITE setDefaultPhotoDurationSec NOTIFY
                   defaultPhotoDurationSecChanged)
    Q_PROPERTY(QString mediaFillMode READ mediaFillMode WRITE setMediaFillMode NOTIFY mediaFillModeChanged)
    Q_PROPERTY(QString pipFillMode READ pipFillMode WRITE setPipFillMode NOTIFY pipFillModeChanged)
    Q_PROPERTY(QString audioPitchMode READ audioPitchMode WRITE setAudioPitchMode NOTIFY audioPitchModeChanged)
    Q_PROPERTY(bool linkLayersEnabled READ linkLayersEnabled WRITE setLinkLayersEnabled NOTIFY
                   linkLayersEnabledChanged)
    Q_PROPERTY(bool proxiesEnabled READ proxiesEnabled WRITE setProxiesEnabled NOTIFY proxiesEnabledChanged)
    Q_PROPERTY(bool backupUsedMaterials READ backupUsedMaterials WRITE setBackupUsedMaterials NOTIFY
                   backupUsedMaterialsChanged)
    Q_PROPERTY(double trimCustomDurationSec READ trimCustomDurationSec WRITE setTrimCustomDurationSec NOTIFY
                   trimCustomDurationSecChanged)
    Q_PROPERTY(QString uiLanguage READ uiLanguage WRITE setUiLanguage NOTIFY uiLanguageChanged)
    Q_PROPERTY(QString projectsSaveRoot READ projectsSaveRoot WRITE setProjectsSaveRoot NOTIFY
                   projectsSaveRootChanged)

public:
    // Slice scale-mode ids of the project model.
    static constexpr int kScaleModeFit = 1000;
    static constexpr int kScaleModeFill = 1001;
    static constexpr int kScaleModeDefaultOverlay = 1002;

    // Sets the defaults, then loads the file; emits and writes nothing.
    explicit AppPreferences(QObject *parent = nullptr);

    double defaultPhotoDurationSec() const { return defaultPhotoDurationSec_; }
    QString mediaFillMode() const override { return mediaFillMode_; }
    QString pipFillMode() const { return pipFillMode_; }
    QString audioPitchMode() const override { return audioPitchMode_; }
    bool linkLayersEnabled() const override { return linkLayersEnabled_; }
    bool proxiesEnabled() const override { return proxiesEnabled_; }
    bool backupUsedMaterials() const override { return backupUsedMaterials_; }
    double trimCustomDurationSec() const override { return trimCustomDurationSec_; }
    QString uiLanguage() const { return uiLanguage_; }
    QString projectsSaveRoot() const { return projectsSaveRoot_; }

    void setDefaultPhotoDurationSec(double seconds);
    void setMediaFillMode(const QString &mode);
    void setPipFillMode(const QString &mode);
    void setAudioPitchMode(const QString &mode);
    void setLinkLayersEnabled(bool enabled) override;
    void setProxiesEnabled(bool enabled) override;
    void setBackupUsedMaterials(bool enabled);
    void setTrimCustomDurationSec(double seconds) override;
    void setUiLanguage(const QString &code);
    // A picked folder gets a "JX Projects" sub-folder unless it is the default
    // folder, the current folder or already named so; the folder is created.
    // An empty string goes back to the default folder.
    void setProjectsSaveRoot(const QString &folder);

    // Flags that remember that a GPU report was already sent (no signal, no log).
    bool gpuLimitSupportReported() const { return gpuLimitSupportReported_; }
    bool gpuNotSupportedReported() const { return gpuNotSupportedReported_; }
    void setGpuLimitSupportReported(bool reported);
    void setGpuNotSupportedReported(bool reported);

    // The chosen projects folder, else "Projects" in the data root (native separators).
    Q_INVOKABLE QString effectiveProjectsSaveRoot() const;
    int effectiveMediaScaleMode() const override;
    int effectivePipScaleMode() const override;
    std::int64_t defaultPhotoDurationUs() const override;

    // Only the saved UI language, as stored; for start-up before any object exists.
    static QString loadUiLanguageFromDisk();
    // "preferences.json" in the writable AppLocalDataLocation; empty when there is none.
    static QString preferencesFilePath();

    void load();
    void save();

Q_SIGNALS:
    void defaultPhotoDurationSecChanged();
    void pipFillModeChanged();
    void backupUsedMaterialsChanged();
    void trimCustomDurationSecChanged();
    void uiLanguageChanged();
    void projectsSaveRootChanged();
    // A change stays in effect for this run but could not be written.
    void saveFailed(const QString &reason);

private:
    // The shared pattern of the plain switches: ignore an equal value, else
    // store, log, signal and save.
    void setFlag(bool &field, bool value, const char *logFormat, void (AppPreferences::*changed)());
    // The same for the mode strings, which must be one of the accepted ids
    // (exact case) or are refused with a warning naming the setter.
    void setMode(QString &field, const QString &mode, const QStringList &accepted, const char *setter,
                 void (AppPreferences::*changed)());

    double defaultPhotoDurationSec_ = 3.0;
    QString mediaFillMode_ = QStringLiteral("fit");
    QString pipFillMode_ = QStringLiteral("default");
    QString audioPitchMode_ = QStringLiteral("follow");
    bool linkLayersEnabled_ = true;
    bool proxiesEnabled_ = false;
    bool backupUsedMaterials_ = true;
    double trimCustomDurationSec_ = 0.0;
    QString uiLanguage_;
    QString projectsSaveRoot_;
    bool gpuLimitSupportReported_ = false;
    bool gpuNotSupportedReported_ = false;
};

} // namespace jx
