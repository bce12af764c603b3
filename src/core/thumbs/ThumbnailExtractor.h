#pragma once
// One picture of one media file, made synchronously on the calling thread:
// cover thumbnails (scaled to fill, centre cut) of stills, vector images and
// a video's first frame; stills fitted inside a box; a video's first frame
// fitted and turned upright; one timeline cell of a video at a time through
// the shared media source cache. Stateless and re-entrant; every failure is a
// null picture (logged, except non-positive sizes).

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstdint>

namespace jx {

class IMediaSourceCache;

// Scaled size and cut offsets that make a src picture cover dst (halves round
// away from zero); all zero for a non-positive input.
struct CoverGeometry {
    int scaledW = 0;
    int scaledH = 0;
    int offX = 0;
    int offY = 0;
};
CoverGeometry coverGeometry(int srcW, int srcH, int dstW, int dstH);
// The src size fitted inside the box, each side at least 1; 0x0 for a non-positive input.
QSize fitInside(int srcW, int srcH, int boxW, int boxH);
// The image turned clockwise by (degrees / 90) quarter turns (truncating).
QImage rotateImageBy90s(const QImage &image, int degrees);

class ThumbnailExtractor {
public:
    static QPixmap extractThumbnailPixmap(const QString &path, int w, int h);
    static QImage extractThumbnailImage(const QString &path, int w, int h);
    static QImage extractImageFit(const QString &path, int w, int h);
    static QImage extractVideoFirstFrameImageFit(const QString &path, int maxW, int maxH);
    static QImage decodeThumbnailCell(IMediaSourceCache *cache, const QString &path, int64_t timeUs, int cellW,
                                      int cellH);

    static bool isSvgPath(const QString &path);
    static bool isImagePath(const QString &path);
    static bool isHeifPath(const QString &path);
};

} // namespace jx
