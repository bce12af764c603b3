#pragma once
// The keyframe easing presets for QML: the keyframe-curve picker and the
// clip bubble menu draw each preset's thumbnail from its Bézier segments and
// tell presets apart by "curveType". Each view creates its own instance; the
// list is copied once at construction. GUI thread only.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace jx {

class KeyframeCurvePresetProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Maps of "label", "curveType" and "segments" (each segment "start",
    // "length", "fromPoint", "toPoint", "controlPoint1", "controlPoint2", the
    // points as {"x", "y"}).
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    explicit KeyframeCurvePresetProvider(QObject *parent = nullptr);

    QVariantList presets() const { return presets_; }

private:
    QVariantList presets_;
};

} // namespace jx
