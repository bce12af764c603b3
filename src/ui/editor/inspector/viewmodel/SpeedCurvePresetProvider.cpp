#include "ui/editor/inspector/viewmodel/SpeedCurvePresetProvider.h"

#include "session/EntryGuard.h"

#include <QVariantMap>

#include "project/KeyframeCurvePresets.h"
#include "project/SpeedCurve.h"

namespace jx {

QVariantList SpeedCurvePresetProvider::pointsForPreset(int presetType) const try {
    return speedPointsToVariantList(speedCurvePresetPoints(presetType));
} catch (...) {
    reportEntryFailure("SpeedCurvePresetProvider::pointsForPreset");
    return {};
}

QVariantList SpeedCurvePresetProvider::sampleCurveForDrawing(const QVariantList &points, int sampleCount) const try {
    QVariantList samples;
    if (sampleCount <= 1)
        return samples;
    const std::vector<SpeedPoint> curve = speedPointsFromVariantList(points);
    for (int i = 0; i < sampleCount; ++i) {
        const double x = static_cast<double>(i) / (sampleCount - 1);
        const double speed = curve.size() < 2 ? 1.0 : speedAtCurveProgress(curve, x);
        samples.append(QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), curveYFromSpeed(speed)}});
    }
    return samples;
} catch (...) {
    reportEntryFailure("SpeedCurvePresetProvider::sampleCurveForDrawing");
    return {};
}

} // namespace jx
