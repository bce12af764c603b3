#pragma once
// Puts text on the system clipboard and says whether it arrived (QML
// singleton `ClipboardHelper`): a page confirms a copy only when it did.

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace jx {

class ClipboardHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True when the clipboard reads back exactly `text` after the copy.
    Q_INVOKABLE bool copyText(const QString &text);
};

} // namespace jx
