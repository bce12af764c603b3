#pragma once
// Small pieces of user state that are neither preferences nor project data:
// custom colour swatches, canvas background images, dismissed import tips,
// the cutout dialog's save-to-library switch and the missing-projects-folder
// prompt. Kept in "app-settings.json" in the application's local data folder.

#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace jx {

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList customColors READ customColors NOTIFY customColorsChanged)
    Q_PROPERTY(QStringList backgroundImages READ backgroundImages NOTIFY backgroundImagesChanged)
    Q_PROPERTY(bool cutoutSaveToLibrary READ cutoutSaveToLibrary WRITE setCutoutSaveToLibrary NOTIFY
                   cutoutSaveToLibraryChanged)

public:
    // Loads the file of the writable AppLocalDataLocation.
    explicit AppSettings(QObject *parent);
    // Loads (and later saves) filePath instead; an empty path keeps everything in memory.
    AppSettings(const QString &filePath, QObject *parent);

    QStringList customColors() const { return customColors_; }
    QStringList backgroundImages() const { return backgroundImages_; }
    bool cutoutSaveToLibrary() const { return cutoutSaveToLibrary_; }
    void setCutoutSaveToLibrary(bool value);

    Q_INVOKABLE void addCustomColor(const QColor &color);
    Q_INVOKABLE void removeCustomColorAt(int index);
    Q_INVOKABLE void clearCustomColors();
    Q_INVOKABLE void addBackgroundImage(const QString &path);
    Q_INVOKABLE void removeBackgroundImageAt(int index);
    // A drag-import tip is offered at most once per identifier and run; no
    // tip is offered once the identifier was dismissed.
    Q_INVOKABLE bool shouldShowCopyrightTips(const QString &identifier, bool isDragImport);
    Q_INVOKABLE void dismissCopyrightTips(const QString &identifier);
    Q_INVOKABLE bool shouldShowProjectPathNotFound() const { return !projectPathNotFoundDismissed_; }
    Q_INVOKABLE void dismissProjectPathNotFound();

    QString filePath() const { return path_; }
    static QString defaultFilePath();

Q_SIGNALS:
    void customColorsChanged();
    void backgroundImagesChanged();
    void cutoutSaveToLibraryChanged();

private:
    void load();
    void save();

    QString path_;
    QStringList customColors_;
    QStringList backgroundImages_;
    QSet<QString> copyrightTipsDismissed_;
    QSet<QString> tipsShownThisRun_;
    bool cutoutSaveToLibrary_ = false;
    bool projectPathNotFoundDismissed_ = false;
};

} // namespace jx
