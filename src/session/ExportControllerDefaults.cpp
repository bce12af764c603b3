// The export parameters the dialog and the settings page start from: the
// recommended size, frame rate and bit rate of the open project, the bit
// rate of a manual choice, the file name and the export folders.

#include <QDateTime>

#include "session/EntryGuard.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>

#include "av/HwEncoderProbe.h"
#include "project/MediaInfo.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr const char *kLastExportDirKey = "editor/lastExportDir";

// Resolution tiers by their shorter side, and the pixel counts their
// recommendation snaps to (the 1520 tier counts the 16:9 area).
constexpr std::array<int, 5> kTierLines = {480, 720, 1080, 1520, 2160};
constexpr std::array<double, 5> kTierPixels = {409600.0, 921600.0, 2073600.0, 1520.0 * 1520.0 * 16.0 / 9.0,
                                               8294400.0};
constexpr std::array<double, 6> kFpsChoices = {24, 25, 30, 50, 60, 120};

// The recommended upload bit rates (Mbit/s) by tier, up to 30 fps and up to
// 60 fps; a negative entry means "use the formula".
constexpr std::array<std::array<double, 2>, 5> kTierBitrates = {{
    {2.5, 4.0},
    {5.0, 7.5},
    {8.0, 12.0},
    {-1.0, -1.0},
    {45.0, 68.0},
}};

// The index of the closest value, a tie going to the lower index.
template <size_t N> int closestIndex(const std::array<double, N> &values, double x) {
    int best = 0;
    for (size_t i = 1; i < N; ++i)
        if (std::abs(values[i] - x) < std::abs(values[best] - x)) best = static_cast<int>(i);
    return best;
}

long roundHalfAway(double v) { return std::lround(v); }

} // namespace

double ExportController::bitrateFormulaMbps(int w, int h, double fps) {
    const double kbitExact = static_cast<double>(w) * h * fps / 6.0 / 1000000.0 * 1000.0;
    const long kbit = std::clamp(roundHalfAway(kbitExact / 100.0) * 100, 1000L, 300000L);
    return static_cast<double>(kbit) / 1000.0;
}

QVariantMap ExportController::autoExportParams() const try {
    QVariantMap result{{QStringLiteral("resolutionIdx"), 2},      {QStringLiteral("fpsIdx"), 2},
                       {QStringLiteral("bitrateMbps"), 8.0},      {QStringLiteral("rawWidth"), 1920},
                       {QStringLiteral("rawHeight"), 1080},       {QStringLiteral("rawFps"), 30.0}};
    if (!session_->hasProject()) return result;
    const PageState &page = session_->project().page();
    const bool anySlice =
        std::any_of(page.videoTracks.begin(), page.videoTracks.end(), [](const VideoTrack &t) { return !t.items.empty(); });
    if (!anySlice) return result;

    // A canvas without a positive side would divide by zero below: it
    // counts as the default 1920 x 1080.
    const bool canvasValid = page.renderRatioWidth > 0 && page.renderRatioHeight > 0;
    const int cw = canvasValid ? page.renderRatioWidth : 1920;
    const int ch = canvasValid ? page.renderRatioHeight : 1080;
    double rectH = 480.0;
    double rectW = 480.0 * cw / ch;
    double fpsMax = 0.0;
    bool sawVideo = false;
    for (const VideoTrack &track : page.videoTracks) {
        for (const VideoSlice &slice : track.items) {
            const MediaInfo &m = slice.mediaInfo;
            const double iw = m.imageWidth;
            const double ih = m.imageHeight;
            if (iw > 0 && ih > 0 && iw * ih > rectW * rectH) {
                const double k = std::min(ih / rectH, iw / rectW);
                rectW *= k;
                rectH *= k;
            }
            if (m.type == kMediaTypeVideo && m.fps > 0) {
                fpsMax = std::max({24.0, static_cast<double>(roundHalfAway(m.fps)), fpsMax});
                sawVideo = true;
            }
        }
    }
    const double rawFps = sawVideo ? fpsMax : 30.0;
    const int rawWidth = static_cast<int>(roundHalfAway(rectW));
    const int rawHeight = static_cast<int>(roundHalfAway(rectH));
    const int resIdx = (rawWidth >= 1 && rawHeight >= 1)
                           ? closestIndex(kTierPixels, static_cast<double>(rawWidth) * rawHeight)
                           : 2;
    const int fpsIdx = rawFps > 0 ? closestIndex(kFpsChoices, rawFps) : 2;

    const double lines = kTierLines[resIdx];
    const double cwd = cw;
    const double chd = ch;
    int outW, outH;
    if (cwd >= chd) {
        outW = 2 * static_cast<int>(roundHalfAway(cwd * lines / chd * 0.5));
        outH = static_cast<int>(lines);
    } else {
        outW = static_cast<int>(lines);
        outH = 2 * static_cast<int>(roundHalfAway(lines * chd / cwd * 0.5));
    }
    // The recommendation never grows a side past both the canvas and what the
    // sources fill (a 1918 x 1078 clip on its own canvas is not stretched to
    // 1922 x 1080): a tier above that gives that size, each side rounded down
    // to even. The source box has the canvas's aspect, so either keeps it.
    const int limitW = std::max(cw, rawWidth);
    const int limitH = std::max(ch, rawHeight);
    if (outW > limitW || outH > limitH) {
        const bool sourcesRule = rawWidth > cw || rawHeight > ch;
        outW = std::max(2, (sourcesRule ? rawWidth : cw) & ~1);
        outH = std::max(2, (sourcesRule ? rawHeight : ch) & ~1);
    }
    const double bitrate = bitrateFormulaMbps(outW, outH, rawFps);
    SPDLOG_INFO("autoExportParams: raw {}x{}@{:.2f} -> snap {}x{} idx res={} fps={} bitrateMbps={:.1f} "
                "(pre-clamp {:.1f})",
                rawWidth, rawHeight, rawFps, outW, outH, resIdx, fpsIdx, bitrate,
                static_cast<double>(outW) * outH * rawFps / 6.0 / 1000000.0);
    result[QStringLiteral("resolutionIdx")] = resIdx;
    result[QStringLiteral("fpsIdx")] = fpsIdx;
    result[QStringLiteral("bitrateMbps")] = bitrate;
    result[QStringLiteral("rawWidth")] = rawWidth;
    result[QStringLiteral("rawHeight")] = rawHeight;
    result[QStringLiteral("rawFps")] = rawFps;
    result[QStringLiteral("width")] = outW;
    result[QStringLiteral("height")] = outH;
    return result;
} catch (...) {
    reportEntryFailure("ExportController::autoExportParams");
    return {};
}

double ExportController::manualDefaultBitrateMbps(int resIdx, int w, int h, double fps) const try {
    if (fps > 60.0) return bitrateFormulaMbps(w, h, fps);
    const int row = (resIdx >= 0 && resIdx <= 4) ? resIdx : 2;
    const double value = kTierBitrates[row][fps > 30.0 ? 1 : 0];
    return value < 0 ? bitrateFormulaMbps(w, h, fps) : value;
} catch (...) {
    reportEntryFailure("ExportController::manualDefaultBitrateMbps");
    return {};
}

QString ExportController::defaultExportFileName(bool audioOnly) const try {
    const qint64 us = QDateTime::currentMSecsSinceEpoch() * 1000 +
                      static_cast<qint64>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count() %
                                          1000);
    return QString::number(us) + (audioOnly ? QStringLiteral(".mp3") : QStringLiteral(".mp4"));
} catch (...) {
    reportEntryFailure("ExportController::defaultExportFileName");
    return {};
}

QString ExportController::defaultExportFolder() const try {
    QString home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty()) home = QDir::homePath();
    QString folder;
    if (home.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    else
        folder = QDir::fromNativeSeparators(home) + QStringLiteral("/Videos/JX");
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        SPDLOG_WARN("defaultExportFolder: mkpath failed for '{}'", folder);
    return QDir::toNativeSeparators(folder);
} catch (...) {
    reportEntryFailure("ExportController::defaultExportFolder");
    return {};
}

QString ExportController::lastExportDir() const try {
    const QString dir = QSettings().value(QString::fromLatin1(kLastExportDirKey)).toString();
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) return QDir::toNativeSeparators(dir);
    return defaultExportFolder();
} catch (...) {
    reportEntryFailure("ExportController::lastExportDir");
    return {};
}

void ExportController::rememberExportDir(const QString &dir) try {
    if (dir.isEmpty()) return;
    QSettings().setValue(QString::fromLatin1(kLastExportDirKey), QDir::toNativeSeparators(dir));
} catch (...) {
    reportEntryFailure("ExportController::rememberExportDir");
}

bool ExportController::isFolderWritable(const QString &path) const try {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || !info.isWritable()) return false;
    QFile probe(path + QStringLiteral("/.jx_write_probe"));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
} catch (...) {
    reportEntryFailure("ExportController::isFolderWritable");
    return {};
}

void ExportController::warmExportProbe() try {
    // The probe runs once per process; later callers only read its answer.
    // The thread is the controller's, so it is stopped before the process's
    // statics go.
    if (!probeThread_) probeThread_ = std::make_unique<EncoderProbeThread>();
} catch (...) {
    reportEntryFailure("ExportController::warmExportProbe");
}

} // namespace jx
