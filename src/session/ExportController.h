#pragma once
// The editing session's exporter: turns the open project into one export
// configuration (segments, parameters, cover) and starts an export runner
// on its own thread, relaying the runner's signals to the session's export
// signals, which QML observes. Also the parameter defaults the export dialog
// and the settings page show (file name, folders, bit rates, write test).
//
// Threads: every operation runs on the GUI thread. The default cover frame
// is composed on the global thread pool and comes back on the GUI thread;
// the runner's signals arrive queued. Composing the cover counts as
// exporting: a second export is refused and a cancel aborts the launch.

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "av/GpuVendor.h"
#include "export/ExportConfig.h"
#include "export/ExportWork.h"

namespace jx {

class EditorSession;
class EncoderProbeThread;
class ExportRunner;
class VoiceEffectCatalog;

class ExportController : public QObject {
    Q_OBJECT
public:
    // What the controller reaches through the session's neighbours. Each one
    // may be left empty: the step it serves is then skipped.
    struct Services {
        // The project's frame at a timeline time, at a size (called off the
        // GUI thread). A null image: the export carries no cover art.
        std::function<QImage(int64_t timeUs, int width, int height)> composeCoverAt;
        // Blocks until pending cutout images are on disk.
        std::function<void()> waitForCutoutWrites;
        // The baked cutout matte of a slice, empty when none is ready.
        std::function<std::string(const std::string &sliceId)> cutoutMattePath;
        // The lookup table of a filter id (empty when unknown); unset while
        // the filter catalogue is not loaded.
        std::function<std::string(uint64_t filterId)> filterLutPath;
        // The voice-effect catalogue; null or unloaded skips the step.
        const VoiceEffectCatalog *voiceEffects = nullptr;
        // Whether the user chose the project cover.
        std::function<bool()> userPinnedCover;
        // The encoder preference chain (the hardware probe by default).
        std::function<std::vector<std::string>()> encoderChain;
        // Whether NVENC takes CUDA frames (the hardware probe by default);
        // asked only when the chain holds NVENC.
        std::function<bool()> cudaZeroCopyInput;
        // The display adapters (the platform's by default).
        std::function<std::vector<av::GpuAdapterInfo>()> adapters;
        // Usage events.
        std::function<void(const std::string &name, const std::map<std::string, std::string> &params)> analytics;
        // The work one export runs (the real pipeline by default).
        std::function<std::unique_ptr<ExportWork>(ExportConfig config)> makeWork;
        // The session's denoise cache, shared with the export's mix.
        core::audio::denoise::AudioDenoiseCache *denoiseCache = nullptr;
    };

    explicit ExportController(EditorSession *session);
    ~ExportController() override;

    Services &services() { return services_; }

    // Starts an export; false when refused (the reason went out as exportFailed).
    Q_INVOKABLE bool exportTo(const QString &outputPath, int width, int height, int fps, int videoBitRate,
                              int fitMode, bool audioOnly);
    Q_INVOKABLE void cancelExport();
    // An export is being prepared (its cover composed) or runs.
    Q_INVOKABLE bool isExporting() const;

    // --- Parameter defaults ---------------------------------------------------
    Q_INVOKABLE QVariantMap autoExportParams() const;
    Q_INVOKABLE double manualDefaultBitrateMbps(int resIdx, int w, int h, double fps) const;
    Q_INVOKABLE QString defaultExportFileName(bool audioOnly) const;
    Q_INVOKABLE QString defaultExportFileName() const noexcept { return defaultExportFileName(false); }
    Q_INVOKABLE QString defaultExportFolder() const;
    Q_INVOKABLE QString lastExportDir() const;
    Q_INVOKABLE void rememberExportDir(const QString &dir);
    Q_INVOKABLE bool isFolderWritable(const QString &path) const;
    Q_INVOKABLE void warmExportProbe();

    // w x h x fps / 6 bit/s, rounded to whole 100 kbit/s, kept in 1..300 Mbit/s.
    static double bitrateFormulaMbps(int w, int h, double fps);

    // Waits for a cover frame still being composed (the session's destructor
    // calls it before its members go).
    void waitForCoverFuture();
    // Waits for the cover, then cancels and joins a running export.
    void shutdown();

    ExportRunner *runner() const { return runner_; }

private:
    struct CoverLaunch;

    void launchExport(ExportConfig config, const QImage &cover, int width, int height, int fps, int fitMode);
    bool refuse(const char *reason);
    void logEvent(const std::string &name, const std::map<std::string, std::string> &params) const;
    void dropRunner();

    EditorSession *session_;
    Services services_;
    QFuture<QImage> coverFuture_;
    bool composingCover_ = false;     // between exportTo and the cover watcher's finish
    bool coverLaunchCancelled_ = false; // a cancel arrived while composing
    ExportRunner *runner_ = nullptr;  // owned; at most one
    qint64 exportStartMs_ = 0;
    std::unique_ptr<EncoderProbeThread> probeThread_; // the dialog's warm-up of the encoder probe
};

} // namespace jx
