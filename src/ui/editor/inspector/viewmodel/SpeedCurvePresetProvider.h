#pragma once
// Speed curves for QML: the default points of each speed-curve preset, and a
// sampled polyline of any curve drawn the way playback runs it (the eased
// steps between points, within the speeds playback allows). Points travel as
// lists of {"x", "y"} maps: x the progress through the clip, y the curve
// value (0 normal speed). Stateless; GUI thread only.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace jx {

class SpeedCurvePresetProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SpeedCurvePresetProvider(QObject *parent = nullptr) : QObject(parent) {}

    // An unknown type answers the points of type 0 (constant normal speed).
    Q_INVOKABLE QVariantList pointsForPreset(int presetType) const;
    // sampleCount samples from x 0 to x 1; empty for a count of 1 or less.
    Q_INVOKABLE QVariantList sampleCurveForDrawing(const QVariantList &points, int sampleCount) const;
};

} // namespace jx
