// The session's QML entry points to filmstrip atlases and waveforms.

#include <algorithm>

#include "session/EntryGuard.h"

#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/PictogramWorker.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/ThumbnailServices.h"

namespace jx {

void EditorSession::ensureAtlasBuilt(const QString &hash, const QString &path, int rotation90Step) try {
    if (hash.isEmpty() || path.isEmpty() || !project_->isOpen()) return;
    thumbnails_->ensureAtlasBuilt(project_->projectDir(), hash, path, rotation90Step);
} catch (...) {
    reportEntryFailure("ensureAtlasBuilt");
}


void EditorSession::requestPictogram(const QString &absPath) try { thumbnails_->requestPictogram(absPath); } catch (...) {
    reportEntryFailure("requestPictogram");
}

void EditorSession::setPictogramCacheSoftLimitBytes(qint64 bytes) try {
    thumbnails_->pictogramCache()->setSoftLimitBytes(bytes);
} catch (...) {
    reportEntryFailure("setPictogramCacheSoftLimitBytes");
}

QVariantList EditorSession::pictogramLevelBars(const QString &absPath, qlonglong beginUs, qlonglong durUs,
                                               int barCount) try {
    QVariantList bars;
    if (barCount < 1) return bars;
    const Pictogram raw = thumbnails_->pictogramCache()->get(absPath.toStdString());
    const auto [values, n] = pictogramWindow(raw.values, beginUs, durUs);
    if (!values) return bars;
    bars.reserve(barCount);
    for (int i = 0; i < barCount; ++i) {
        const std::size_t begin = std::size_t(i) * n / std::size_t(barCount);
        const std::size_t end = std::min(n, std::max(begin + 1, std::size_t(i + 1) * n / std::size_t(barCount)));
        float peak = 0.0f;
        for (std::size_t k = begin; k < end; ++k) peak = std::max(peak, values[k]);
        bars.append(double(peak));
    }
    return bars;
} catch (...) {
    reportEntryFailure("pictogramLevelBars");
    return {};
}

} // namespace jx
