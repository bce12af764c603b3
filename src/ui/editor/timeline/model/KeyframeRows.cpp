#include "KeyframeRows.h"

#include <QVariantMap>

#include "project/Keyframe.h"

namespace jx {

QVariantList keyframeRows(const KeyframeContext &context, int64_t durationUs) {
    QVariantList rows;
    rows.reserve(int(context.keyframeArray.size()));
    for (const Keyframe &k : context.keyframeArray) {
        QVariantMap row;
        row.insert(QStringLiteral("timeMs"), double(k.timeOffsetUs) / 1000.0);
        row.insert(QStringLiteral("isCurve"), k.interpolateType != 0);
        row.insert(QStringLiteral("isBoundary"), k.timeOffsetUs <= 0 || k.timeOffsetUs >= durationUs);
        rows.append(row);
    }
    return rows;
}

} // namespace jx
