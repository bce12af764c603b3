#include "TimelineImageProviders.h"

#include <QPainter>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#include "core/thumbs/Pictogram.h"
#include "core/thumbs/PictogramCache.h"
#include "core/thumbs/PictogramWorker.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "utils/Log.h"

namespace jx {
namespace {

QImage finish(QImage image, QSize *size) {
    if (size)
        *size = image.size();
    return image;
}

bool parseHexColour(QString text, QRgb *out) {
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.size() != 8)
        return false;
    bool ok = false;
    const uint rgba = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    *out = qRgba(int((rgba >> 24) & 0xff), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff), int(rgba & 0xff));
    return true;
}

} // namespace

QImage transparentPlaceholderImage() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// --- Waveform ----------------------------------------------------------------------------------

PictogramImageProvider::PictogramImageProvider(PictogramCache *cache, PictogramWorker *worker)
    : QQuickImageProvider(QQmlImageProviderBase::Image), cache_(cache), worker_(worker) {}

WaveformRequest PictogramImageProvider::parseId(const QString &id) {
    WaveformRequest r;
    const qsizetype q = id.indexOf(QLatin1Char('?'));
    if (q < 0)
        return r;
    // QML percent-encodes the path so that '?', '#' and '%' in file names survive.
    r.path = QUrl::fromPercentEncoding(id.left(q).toUtf8());
    const QUrlQuery query(id.mid(q + 1));
    const auto integer = [&](const char *key, bool *ok) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toLongLong(ok);
    };
    bool okUs = false, okDur = false, okW = false, okH = false, ok = false;
    r.startUs = integer("us", &okUs);
    r.durationUs = integer("dur", &okDur);
    const qlonglong w = integer("w", &okW), h = integer("h", &okH);
    r.width = okW && w > 0 && w <= 1 << 16 ? int(w) : 0;
    r.height = okH && h > 0 && h <= 1 << 16 ? int(h) : 0;
    const qlonglong barW = integer("barW", &ok);
    r.barWidth = ok && barW > 0 ? int(std::min<qlonglong>(barW, 16)) : 1;
    const qlonglong pitch = integer("pitch", &ok);
    r.pitch = ok && pitch > 0 ? int(std::min<qlonglong>(pitch, 32)) : 2;
    r.pitch = std::max(r.pitch, r.barWidth);
    if (!parseHexColour(query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded), &r.color))
        r.color = qRgba(255, 255, 255, 128);
    r.valid = !r.path.isEmpty() && okUs && okDur && r.durationUs > 0 && r.width > 0 && r.height > 0;
    return r;
}

QImage PictogramImageProvider::drawBars(const WaveformRequest &r, const float *values, std::size_t count) {
    QImage image(r.width, r.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!values || count == 0)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = QColor::fromRgba(r.color);
    const double ratio = double(count) / r.width;
    const int baseline = r.height - 1;
    const double scale = std::max(0, r.height - 1);
    for (int x = 0; x < r.width; x += r.pitch) {
        const auto lo = static_cast<std::size_t>(std::floor(x * ratio));
        if (lo >= count)
            break;
        const auto hi = static_cast<std::size_t>(std::ceil((x + r.pitch) * ratio));
        const std::size_t end = std::min(count, std::max(hi, lo + 1));
        float peak = 0.0f;
        double sum = 0.0;
        for (std::size_t k = lo; k < end; ++k) {
            peak = std::max(peak, values[k]);
            sum += values[k];
        }
        const double mean = sum / double(end - lo);
        const double level = 0.2 * mean + 0.8 * peak;
        const int barHeight = static_cast<int>(std::lround(scale * level));
        painter.fillRect(x, baseline - barHeight, std::min(r.width - x, r.barWidth), barHeight + 1, colour);
    }
    return image;
}

QImage PictogramImageProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    const WaveformRequest r = parseId(id);
    if (!r.valid) {
        SPDLOG_WARN("PictogramImageProvider: malformed id '{}'", id.toStdString());
        return finish(transparentPlaceholderImage(), size);
    }
    if (!cache_)
        return finish(transparentPlaceholderImage(), size);
    const std::string key = r.path.toStdString();
    // A copy: an eviction meanwhile cannot pull the values from under the drawing.
    const Pictogram pictogram = cache_->lookup(key);
    if (!pictogram.present) {
        if (worker_)
            worker_->request(key);
        return finish(transparentPlaceholderImage(), size);
    }
    const auto [values, count] = pictogramWindow(pictogram.values, r.startUs, r.durationUs);
    return finish(drawBars(r, values, count), size);
}

// --- Hero frame ------------------------------------------------------------------------------------

AtlasHeroImageProvider::AtlasHeroImageProvider(ThumbnailAtlasRegistry *registry)
    : QQuickImageProvider(QQmlImageProviderBase::Image), registry_(registry) {}

QImage AtlasHeroImageProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    if (!registry_)
        return finish(transparentPlaceholderImage(), size);
    const QString hash = id.section(QLatin1Char('?'), 0, 0);
    if (hash.isEmpty())
        return finish(transparentPlaceholderImage(), size);
    QImage hero = registry_->heroImageFor(hash);
    if (hero.isNull()) {
        SPDLOG_DEBUG("AtlasHeroImageProvider: hero miss for hash='{}' (build not yet emitted firstFrameReady, or hero "
                     "already released after Ready)",
                     hash.toStdString());
        return finish(transparentPlaceholderImage(), size);
    }
    return finish(std::move(hero), size);
}

} // namespace jx
