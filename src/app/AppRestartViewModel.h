#pragma once
// Restarts the program in another interface language: saves the open
// project, launches a replacement process that waits for this one to end,
// stores the language and asks the composition root to quit. GUI thread;
// the launch itself runs on a pool thread and reports back here.

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace jx {

class AppPreferences;

class AppRestartViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // Everything outside the view model it depends on; tests replace them.
    struct Services {
        AppPreferences *preferences = nullptr;
        std::function<bool()> exportInProgress;
        // Saves the open project; false when edits would be left unsaved.
        std::function<bool()> saveOpenProject;
        // Starts the program detached; true when it runs. Called on a pool thread.
        std::function<bool(const QString &program, const QStringList &args, const QString &workingDir)>
            launchDetached;
        QString executablePath; // empty: the application's own file
    };

    explicit AppRestartViewModel(Services services, QObject *parent = nullptr);

    bool restarting() const { return restarting_; }
    QString errorText() const { return errorText_; }

    Q_INVOKABLE void applyLanguageAndRestart(const QString &localeKey);
    Q_INVOKABLE bool isExportInProgress() const;

Q_SIGNALS:
    void restartingChanged();
    void errorTextChanged();
    void quitForRestartRequested();

private:
    void setRestarting(bool value);
    void setErrorText(const QString &text);
    void fail(const char *key);
    void launchFinished(const QString &localeKey, bool started);

    Services services_;
    bool restarting_ = false;
    QString errorText_;
};

} // namespace jx
