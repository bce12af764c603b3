#pragma once
// The page the main window shows, as a string ("home", "editor", "settings",
// "expandPreview", "account", "signup"). Every screen navigates through
// navigateTo; the main window alone turns page changes into stack operations.
// The sign-in and sign-up overlays remember the page beneath them in
// returnPage so closing them leads back there.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace jx {

class ShellViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString returnPage READ returnPage NOTIFY returnPageChanged)

public:
    explicit ShellViewModel(QObject *parent = nullptr);

    QString currentPage() const { return currentPage_; }
    QString returnPage() const { return returnPage_; }

    // Ignores the page that is already current. Entering an overlay from a
    // page that is not one stores that page as returnPage first.
    Q_INVOKABLE void navigateTo(const QString &pageName);
    // A project was opened or created: rebuild the editor when it is current
    // (editorReentered), else navigate to it.
    Q_INVOKABLE void reenterEditor();

Q_SIGNALS:
    void currentPageChanged();
    void returnPageChanged();
    void editorReentered();

private:
    QString currentPage_;
    QString returnPage_;
};

} // namespace jx
