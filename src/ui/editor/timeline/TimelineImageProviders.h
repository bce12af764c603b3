#pragma once
// The timeline's in-memory pictures for QML:
//  - "jxwave" (PictogramImageProvider): a clip's audio waveform as bars drawn
//    from the pictogram cache; a miss queues a build and answers a placeholder;
//  - "jxatlashero" (AtlasHeroImageProvider): the hero frame the atlas
//    registry keeps while an asset's filmstrip is being built.
// Neither owns what it reads: the session does, and the QML engine (which
// owns the providers) must be destroyed before the session. The hero provider
// may run on the engine's image thread; it only calls heroImageFor, which
// copies under the registry's lock.

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <cstdint>

namespace jx {

class PictogramCache;
class PictogramWorker;
class ThumbnailAtlasRegistry;

// 1 x 1 transparent premultiplied ARGB: what a provider answers with nothing to show.
QImage transparentPlaceholderImage();

struct WaveformRequest {
    QString path;
    int64_t startUs = 0;
    int64_t durationUs = 0;
    int width = 0;
    int height = 0;
    int barWidth = 1;
    int pitch = 2;
    QRgb color = qRgba(255, 255, 255, 128); // unpremultiplied
    bool valid = false;
};

class PictogramImageProvider : public QQuickImageProvider {
public:
    PictogramImageProvider(PictogramCache *cache, PictogramWorker *worker);
    // "<percent-encoded path>?us=&dur=&w=&h=[&barW=&pitch=&color=RRGGBBAA&v=]".
    static WaveformRequest parseId(const QString &id);
    // The bars of one request over a level series (480 values per second).
    static QImage drawBars(const WaveformRequest &request, const float *values, std::size_t count);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    PictogramCache *cache_;
    PictogramWorker *worker_;
};

class AtlasHeroImageProvider : public QQuickImageProvider {
public:
    explicit AtlasHeroImageProvider(ThumbnailAtlasRegistry *registry);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    ThumbnailAtlasRegistry *registry_;
};

} // namespace jx
