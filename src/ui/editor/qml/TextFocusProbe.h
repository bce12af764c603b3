#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace jx {

// Tells the editor page's shortcuts whether the focused item is a text entry
// (a single-line input or a multi-line edit, or any control built on them), so
// editing keys stay with the field. A type test in C++ is exact where QML's
// `instanceof` is not for controls that wrap the text items.
class TextFocusProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool isTextEntry(QObject *item);
};

} // namespace jx
