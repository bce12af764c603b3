#include "render/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace jx {

namespace {

// Point sizes, outlines and corner radii are authored for this canvas width.
constexpr double kReferenceWidth = 375.0;

QColor argb(uint32_t c) { return QColor::fromRgba(static_cast<QRgb>(c)); }

// FNV-1a 64 over the bytes of each value, folded in order.
struct KeyFold {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void *p, size_t n)
    {
        const auto *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ull;
        }
    }
    template <typename T> void value(const T &v) { bytes(&v, sizeof v); }
    void text(const std::string &s)
    {
        value(s.size());
        bytes(s.data(), s.size());
    }
};

QString casedText(const CompositionLayer &s)
{
    QString text = QString::fromStdString(s.text);
    if (s.textCase == 1) return text.toUpper();
    if (s.textCase == 2) return text.toLower();
    return text;
}

RgbaPremulImage toRaster(const QImage &image)
{
    RgbaPremulImage raster;
    raster.width = image.width();
    raster.height = image.height();
    raster.bytes.resize(size_t(raster.width) * raster.height * 4);
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(raster.bytes.data() + size_t(y) * raster.width * 4, image.constScanLine(y),
                    size_t(raster.width) * 4);
    return raster;
}

QImage filledCanvas(uint32_t color, int width, int height)
{
    QImage canvas(std::max(1, width), std::max(1, height), QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(argb(color));
    return canvas;
}

void clearRect(QImage &canvas, const QRectF &rect)
{
    QPainter p(&canvas);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(rect, Qt::transparent);
}

} // namespace

RgbaPremulImage paintKnockoutTextCanvas(const RgbaPremulImage &text, uint32_t color, int width, int height, int rectX,
                                        int rectY, int rectW, int rectH, double degrees)
{
    QImage canvas = filledCanvas(color, width, height);
    if (text.isValid() && rectW > 0 && rectH > 0) {
        const QImage glyphs(text.bytes.data(), text.width, text.height, text.width * 4,
                            QImage::Format_RGBA8888_Premultiplied);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.translate(rectX + rectW / 2.0, rectY + rectH / 2.0);
        p.rotate(degrees);
        p.drawImage(QRectF(-rectW / 2.0, -rectH / 2.0, rectW, rectH), glyphs);
    }
    return toRaster(canvas);
}

RgbaPremulImage paintFrameBorderCanvas(uint32_t color, int width, int height)
{
    QImage canvas = filledCanvas(color, width, height);
    const double m = std::max(1.0, 0.12 * std::min(width, height));
    clearRect(canvas, QRectF(m, m, width - 2 * m, height - 2 * m));
    return toRaster(canvas);
}

RgbaPremulImage paintLetterboxBarsCanvas(uint32_t color, int width, int height)
{
    QImage canvas = filledCanvas(color, width, height);
    const double d = std::max(0.0, (height - width / 2.5) / 2.0);
    clearRect(canvas, QRectF(0, d, width, height - 2 * d));
    return toRaster(canvas);
}

int scaledFontPointSize(double stored, int canvasWidth)
{
    if (canvasWidth <= 0 || !std::isfinite(stored)) return 1;
    return int(std::clamp<long>(std::lround(stored * canvasWidth / kReferenceWidth), 1, 1000));
}

uint64_t TextRasterizer::cacheKeyFor(const CompositionLayer &l, int canvasWidth)
{
    KeyFold k;
    k.text(l.text);
    k.text(l.fontFamily);
    k.value(l.fontPointSize);
    k.value(l.bold);
    k.value(l.italic);
    k.value(l.underline);
    k.value(l.textCase);
    k.value(l.letterSpacing);
    k.value(l.lineHeight);
    k.value(l.fillColor);
    k.value(l.strokeColor);
    k.value(l.strokeWidth);
    k.value(l.borderEnabled);
    k.value(l.backgroundEnabled);
    k.value(l.backgroundColor);
    k.value(l.backgroundPaddingX);
    k.value(l.backgroundPaddingY);
    k.value(l.backgroundRadius);
    k.value(l.shadowEnabled);
    k.value(l.shadowColor);
    k.value(l.shadowOffsetX);
    k.value(l.shadowOffsetY);
    k.value(l.alignment);
    k.value(l.widthBehavior);
    k.value(l.widthNorm);
    k.value(canvasWidth);
    return k.h == 0 ? 1 : k.h;
}

void TextRasterizer::clearCache()
{
    lru_.clear();
    map_.clear();
}

TextRaster TextRasterizer::rasterize(const CompositionLayer &s, int canvasWidth)
{
    if (s.text.empty() || canvasWidth <= 0) return {};
    const uint64_t key = cacheKeyFor(s, canvasWidth);
    if (const auto it = map_.find(key); it != map_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return {it->second->second, key};
    }
    const double unit = canvasWidth / kReferenceWidth;
    QFont font(s.fontFamily.empty() ? QStringLiteral("sans-serif") : QString::fromStdString(s.fontFamily));
    font.setPixelSize(scaledFontPointSize(s.fontPointSize, canvasWidth));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing * unit);
    const QFontMetricsF metrics(font);
    const QString text = casedText(s);
    const double wrap = s.widthBehavior == 1 && s.widthNorm > 0.0 ? std::ceil(canvasWidth * s.widthNorm) : 0.0;

    // Lines laid out once; the outline, the shadow and the fill draw the same glyphs.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setAlignment(s.alignment == 0 ? Qt::AlignLeft : s.alignment == 2 ? Qt::AlignRight : Qt::AlignHCenter);
    option.setWrapMode(wrap > 0.0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    const double lineStep = metrics.height() * (1.0 + s.lineHeight / 100.0);
    double textWidth = 1.0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap > 0.0 ? wrap : 1e6);
        textWidth = std::max(textWidth, line.naturalTextWidth());
    }
    layout.endLayout();
    const int lines = std::max(1, layout.lineCount());

    const double pixel = font.pixelSize();
    const double stroke = s.borderEnabled ? std::max(0.0, s.strokeWidth) * unit * 0.25 : 0.0;
    const double padX = s.backgroundEnabled ? s.backgroundPaddingX * pixel : 0.0;
    const double padY = s.backgroundEnabled ? s.backgroundPaddingY * pixel : 0.0;
    const double shadow = s.shadowEnabled ? metrics.height() * 0.2 : 0.0;
    const double margin = stroke + shadow;
    const int width = std::max(1, int(std::ceil(textWidth + 2 * (padX + margin))));
    const int height = std::max(1, int(std::ceil(lineStep * lines + 2 * (padY + margin))));

    QPainterPath path;
    std::vector<QLineF> underlines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double w = line.naturalTextWidth();
        double x = margin + padX;
        if (s.alignment == 1) x += (textWidth - w) / 2.0;
        if (s.alignment == 2) x += textWidth - w;
        const QPointF origin(x - line.naturalTextRect().left(), margin + padY + lineStep * i);
        for (const QGlyphRun &run : line.glyphRuns()) {
            const auto indexes = run.glyphIndexes();
            const auto positions = run.positions();
            for (int g = 0; g < indexes.size(); ++g)
                path.addPath(run.rawFont().pathForGlyph(indexes[g]).translated(positions[g] + origin));
        }
        if (s.underline) {
            const double y = origin.y() + metrics.ascent() + metrics.underlinePos();
            underlines.emplace_back(x, y, x + w, y);
        }
    }

    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (s.backgroundEnabled) {
            p.setPen(Qt::NoPen);
            p.setBrush(argb(s.backgroundColor));
            const double r = s.backgroundRadius * unit;
            p.drawRoundedRect(QRectF(margin, margin, width - 2 * margin, height - 2 * margin), r, r);
        }
        const QPen underlinePen(argb(s.fillColor), metrics.lineWidth());
        if (s.shadowEnabled) {
            const QPointF d(s.shadowOffsetX * metrics.height() * 0.05, s.shadowOffsetY * metrics.height() * 0.05);
            p.fillPath(path.translated(d), argb(s.shadowColor));
        }
        if (stroke > 0.0) {
            // Half of the outline lies under the fill.
            p.strokePath(path, QPen(argb(s.strokeColor), stroke * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.fillPath(path, argb(s.fillColor));
        p.setPen(underlinePen);
        for (const QLineF &u : underlines) p.drawLine(u);
    }
    auto raster = std::make_shared<const RgbaPremulImage>(toRaster(image));
    lru_.emplace_front(key, raster);
    map_[key] = lru_.begin();
    while (lru_.size() > kCapacity) {
        map_.erase(lru_.back().first);
        lru_.pop_back();
    }
    return {raster, key};
}

} // namespace jx
