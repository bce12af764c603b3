#include "app/AppRestartViewModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

#include "app/AppPreferences.h"
#include "utils/I18nManager.h"
#include "platform/QtFmt.h"
#include "utils/Log.h"

namespace jx {

namespace {
bool startDetached(const QString &program, const QStringList &args, const QString &workingDir) {
    qint64 pid = 0;
    const bool ok = QProcess::startDetached(program, args, workingDir, &pid);
    if (ok) SPDLOG_INFO("AppRestartViewModel: replacement started pid={}", pid);
    return ok;
}

bool isSupportedCode(const QString &code) {
    for (const QVariant &entry : I18nManager::supportedLanguages())
        if (entry.toMap().value(QStringLiteral("code")).toString() == code) return true;
    return false;
}
} // namespace

AppRestartViewModel::AppRestartViewModel(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services)) {
    if (!services_.launchDetached) services_.launchDetached = startDetached;
}

bool AppRestartViewModel::isExportInProgress() const {
    return services_.exportInProgress && services_.exportInProgress();
}

void AppRestartViewModel::applyLanguageAndRestart(const QString &localeKey) {
    setErrorText(QString());
    if (restarting_) return;
    if (!localeKey.isEmpty() && !isSupportedCode(localeKey)) {
        SPDLOG_ERROR("AppRestartViewModel: refusing unsupported locale '{}'", localeKey);
        return fail("settings.language.restart_failed");
    }
    if (isExportInProgress()) {
        SPDLOG_WARN("AppRestartViewModel: restart blocked, export in progress");
        return fail("settings.language.export_in_progress");
    }
    if (!services_.preferences) {
        SPDLOG_ERROR("AppRestartViewModel: no AppPreferences; cannot persist language");
        return fail("settings.language.restart_failed");
    }
    // A restart must not cost the user their edits: when the open project
    // cannot be saved the program keeps running and says why.
    if (services_.saveOpenProject && !services_.saveOpenProject()) {
        SPDLOG_ERROR("AppRestartViewModel: restart refused, the open project could not be saved");
        return fail("settings.language.save_failed");
    }
    const QString exe =
        services_.executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : services_.executablePath;
    setRestarting(true);
    if (!QFileInfo::exists(exe)) {
        SPDLOG_ERROR("AppRestartViewModel: executable not found '{}'", exe);
        setRestarting(false);
        return fail("settings.language.restart_failed");
    }
    const QStringList args{QStringLiteral("--relaunch-wait-pid=%1").arg(QCoreApplication::applicationPid())};
    const QString workingDir = QFileInfo(exe).absolutePath();
    SPDLOG_INFO("AppRestartViewModel: launching '{}' (parent pid={})", exe, QCoreApplication::applicationPid());
    QPointer<AppRestartViewModel> self(this);
    const auto launch = services_.launchDetached;
    QThreadPool::globalInstance()->start([self, launch, exe, args, workingDir, localeKey] {
        const bool started = launch(exe, args, workingDir);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, localeKey, started] {
                if (self) self->launchFinished(localeKey, started);
            },
            Qt::QueuedConnection);
    });
}

void AppRestartViewModel::launchFinished(const QString &localeKey, bool started) {
    if (!started) {
        SPDLOG_ERROR("AppRestartViewModel: failed to launch replacement process");
        setRestarting(false);
        return fail("settings.language.restart_failed");
    }
    services_.preferences->setUiLanguage(localeKey);
    Q_EMIT quitForRestartRequested();
}

void AppRestartViewModel::fail(const char *key) { setErrorText(I18nManager::instance()->tr(QString::fromLatin1(key))); }

void AppRestartViewModel::setRestarting(bool value) {
    if (restarting_ == value) return;
    restarting_ = value;
    Q_EMIT restartingChanged();
}

void AppRestartViewModel::setErrorText(const QString &text) {
    if (errorText_ == text) return;
    errorText_ = text;
    Q_EMIT errorTextChanged();
}

} // namespace jx
