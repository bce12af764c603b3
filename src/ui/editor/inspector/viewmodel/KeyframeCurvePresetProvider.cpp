#include "ui/editor/inspector/viewmodel/KeyframeCurvePresetProvider.h"

#include <QVariantMap>

#include "project/KeyframeCurvePresets.h"

namespace jx {
namespace {

QVariantMap pointMap(const CurvePoint &p) { return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}}; }

} // namespace

KeyframeCurvePresetProvider::KeyframeCurvePresetProvider(QObject *parent) : QObject(parent) {
    for (const KeyframeCurvePreset &preset : keyframeCurvePresets()) {
        QVariantList segments;
        for (const CurveSegment &s : preset.segments)
            segments.append(QVariantMap{{QStringLiteral("start"), s.start},
                                        {QStringLiteral("length"), s.length},
                                        {QStringLiteral("fromPoint"), pointMap(s.fromPoint)},
                                        {QStringLiteral("toPoint"), pointMap(s.toPoint)},
                                        {QStringLiteral("controlPoint1"), pointMap(s.controlPoint1)},
                                        {QStringLiteral("controlPoint2"), pointMap(s.controlPoint2)}});
        presets_.append(QVariantMap{{QStringLiteral("label"), QString::fromStdString(preset.label)},
                                    {QStringLiteral("curveType"), preset.id},
                                    {QStringLiteral("segments"), segments}});
    }
}

} // namespace jx
