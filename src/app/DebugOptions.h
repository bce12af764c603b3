#pragma once
// Developer and tester switches that change the running program without a
// rebuild. They persist in ".env" in the data root. Each option lives in a
// process-wide home (the denoise module, the cutout module, the logger, or a
// variable here) that its users read; the QObject mirrors them for the Debug
// Options window and writes the file on every change.

#include <atomic>
#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

namespace jx {

// Reads ".env" in the data root into the process-wide values (creating the
// file with the defaults when it is missing). Called once at start-up, after
// logging is set up and before any service exists.
void applyDebugOptionsFromEnv();

// "trace", "debug", or "info" for every other logger level.
QString logLevelName(int level);

class DebugOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(double postFilterBetaOverride READ postFilterBetaOverride WRITE setPostFilterBetaOverride NOTIFY
                   postFilterBetaOverrideChanged)
    Q_PROPERTY(bool postFilterBetaActive READ postFilterBetaActive NOTIFY postFilterBetaOverrideChanged)
    Q_PROPERTY(bool videoCutoutEnabled READ videoCutoutEnabled WRITE setVideoCutoutEnabled NOTIFY
                   videoCutoutEnabledChanged)
    Q_PROPERTY(int videoCutoutDeviceId READ videoCutoutDeviceId WRITE setVideoCutoutDeviceId NOTIFY
                   videoCutoutDeviceIdChanged)
    Q_PROPERTY(QString logLevel READ logLevel WRITE setLogLevel NOTIFY logLevelChanged)
    Q_PROPERTY(bool showBackupMaterialsOption READ showBackupMaterialsOption WRITE setShowBackupMaterialsOption
                   NOTIFY showBackupMaterialsOptionChanged)
    Q_PROPERTY(bool importProgressIncludesThumbnails READ importProgressIncludesThumbnails WRITE
                   setImportProgressIncludesThumbnails NOTIFY importProgressIncludesThumbnailsChanged)
    Q_PROPERTY(bool importProgressIncludesProxy READ importProgressIncludesProxy WRITE setImportProgressIncludesProxy
                   NOTIFY importProgressIncludesProxyChanged)
    Q_PROPERTY(bool mockVersionEnabled READ mockVersionEnabled WRITE setMockVersionEnabled NOTIFY
                   mockVersionEnabledChanged)
    Q_PROPERTY(QString mockVersionValue READ mockVersionValue WRITE setMockVersionValue NOTIFY
                   mockVersionValueChanged)

public:
    // One hardware adapter that inference can be forced onto.
    struct InferenceAdapter {
        int index = 0;        // the adapter's enumeration index
        QString description;  // as the system names it
    };
    using AdapterSource = std::function<std::vector<InferenceAdapter>()>;

    // Copies the current process-wide values; reads no file.
    explicit DebugOptions(QObject *parent = nullptr);

    double postFilterBetaOverride() const { return postFilterBetaOverride_; }
    bool postFilterBetaActive() const { return postFilterBetaOverride_ >= 0.0; }
    bool videoCutoutEnabled() const { return videoCutoutEnabled_; }
    int videoCutoutDeviceId() const { return videoCutoutDeviceId_; }
    QString logLevel() const { return logLevel_; }
    bool showBackupMaterialsOption() const { return showBackupMaterialsOption_; }
    bool importProgressIncludesThumbnails() const { return importProgressIncludesThumbnails_; }
    bool importProgressIncludesProxy() const { return importProgressIncludesProxy_; }
    bool mockVersionEnabled() const { return mockVersionEnabled_; }
    QString mockVersionValue() const { return mockVersionValue_; }

    void setPostFilterBetaOverride(double value);
    void setVideoCutoutEnabled(bool enabled);
    void setVideoCutoutDeviceId(int id);
    void setLogLevel(const QString &level);
    void setShowBackupMaterialsOption(bool enabled);
    void setImportProgressIncludesThumbnails(bool enabled);
    void setImportProgressIncludesProxy(bool enabled);
    void setMockVersionEnabled(bool enabled);
    void setMockVersionValue(const QString &value);

    Q_INVOKABLE void resetPostFilterBetaOverride();
    // {id, label}: automatic, CPU only, then one entry per hardware adapter.
    Q_INVOKABLE QVariantList availableInferenceDevices() const;
    Q_INVOKABLE QVariantList cutoutDebugHistory() const;
    Q_INVOKABLE void clearCutoutDebugHistory();
    // Opens ".env" with the desktop's handler (writing it first when missing).
    Q_INVOKABLE void openEnvFile();
    Q_INVOKABLE void requestOpenPanel();

    // Process-wide readers for modules that do not hold the object.
    static bool currentVideoCutoutEnabled();
    static bool currentShowBackupMaterialsOption();
    static bool currentImportProgressIncludesThumbnails();
    static bool currentImportProgressIncludesProxy();
    static bool currentMockVersionEnabled();
    static QString currentMockVersionValue();

    // Where the hardware adapter list comes from (none until set).
    static void setAdapterSource(AdapterSource source);

    static QString envFilePath();

Q_SIGNALS:
    void panelOpenRequested();
    void postFilterBetaOverrideChanged();
    void videoCutoutEnabledChanged();
    void videoCutoutDeviceIdChanged();
    void logLevelChanged();
    void showBackupMaterialsOptionChanged();
    void importProgressIncludesThumbnailsChanged();
    void importProgressIncludesProxyChanged();
    void mockVersionEnabledChanged();
    void mockVersionValueChanged();

private:
    void writeFile() const;
    // The shared pattern of the persisted switches: ignore an equal value,
    // else store here and process-wide, log, rewrite ".env" and signal.
    void setSwitch(bool &field, std::atomic<bool> &processWide, bool value, const char *logFormat,
                   void (DebugOptions::*changed)());

    double postFilterBetaOverride_ = -1.0;
    bool videoCutoutEnabled_ = true;
    int videoCutoutDeviceId_ = -1;
    QString logLevel_;
    bool showBackupMaterialsOption_ = false;
    bool importProgressIncludesThumbnails_ = false;
    bool importProgressIncludesProxy_ = false;
    bool mockVersionEnabled_ = false;
    QString mockVersionValue_;
};

} // namespace jx
