#include "render/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>

namespace jx {

namespace {

// Point sizes are given for a 1080-pixel-wide reference canvas.
constexpr double kReferenceWidth = 1080.0;

QColor argb(uint32_t c) { return QColor::fromRgba(static_cast<QRgb>(c)); }

std::string cacheKey(const CompositionLayer &s, int canvasWidth)
{
    return fmt::format("{}|{}|{}|{}|{}{}{}|{:08x}|{:08x}|{}|{}|{:08x}|{}|{:08x}|{}|{}|{}", s.text, s.fontFamily,
                       s.fontStyle, s.fontPointSize, int(s.bold), int(s.italic), int(s.underline), s.fillColor,
                       s.strokeColor, s.strokeWidth, int(s.borderEnabled), s.backgroundColor,
                       int(s.backgroundEnabled), s.shadowColor, int(s.shadowEnabled), s.alignment, canvasWidth);
}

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

void TextRasterizer::clearCache()
{
    entries_.clear();
    index_.clear();
}

const RgbaPremulImage &TextRasterizer::rasterize(const CompositionLayer &s, int canvasWidth)
{
    if (s.text.empty() || canvasWidth <= 0) return empty_;
    const std::string key = cacheKey(s, canvasWidth);
    if (auto it = index_.find(key); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return entries_.front().second;
    }
    const double scale = canvasWidth / kReferenceWidth;
    QFont font(s.fontFamily.empty() ? QStringLiteral("sans-serif") : QString::fromStdString(s.fontFamily));
    font.setPixelSize(std::max(1, int(std::lround(s.fontPointSize * scale * 1.5))));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing * scale);
    const QFontMetricsF metrics(font);
    const QStringList lines = casedText(s).split(QLatin1Char('\n'));
    double textWidth = 1.0;
    for (const auto &line : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const double lineStep = metrics.height() * (1.0 + s.lineHeight / 100.0);
    const double stroke = s.borderEnabled ? std::max(0.0, s.strokeWidth * scale) : 0.0;
    const double padX = s.backgroundEnabled ? s.backgroundPaddingX * metrics.height() : 0.0;
    const double padY = s.backgroundEnabled ? s.backgroundPaddingY * metrics.height() * 0.5 : 0.0;
    const double margin = stroke + (s.shadowEnabled ? metrics.height() * 0.2 : 0.0);
    const int width = int(std::ceil(textWidth + 2 * (padX + margin)));
    const int height = int(std::ceil(lineStep * lines.size() + 2 * (padY + margin)));

    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (s.backgroundEnabled) {
            p.setPen(Qt::NoPen);
            p.setBrush(argb(s.backgroundColor));
            p.drawRoundedRect(QRectF(margin, margin, width - 2 * margin, height - 2 * margin),
                              s.backgroundRadius * scale, s.backgroundRadius * scale);
        }
        QPainterPath path;
        for (int i = 0; i < lines.size(); ++i) {
            const double w = metrics.horizontalAdvance(lines[i]);
            double x = margin + padX;
            if (s.alignment == 1) x += (textWidth - w) / 2.0;
            if (s.alignment == 2) x += textWidth - w;
            path.addText(QPointF(x, margin + padY + lineStep * i + metrics.ascent()), font, lines[i]);
        }
        if (s.shadowEnabled) {
            const double d = metrics.height() * 0.05;
            p.fillPath(path.translated(s.shadowOffsetX * d, s.shadowOffsetY * d), argb(s.shadowColor));
        }
        if (stroke > 0.0) {
            p.strokePath(path, QPen(argb(s.strokeColor), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.fillPath(path, argb(s.fillColor));
    }
    entries_.emplace_front(key, toRaster(image));
    index_[key] = entries_.begin();
    if (entries_.size() > kCapacity) {
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
    return entries_.front().second;
}

} // namespace jx
