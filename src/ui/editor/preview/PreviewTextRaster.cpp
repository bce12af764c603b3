#include "ui/editor/preview/PreviewTextRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "project/CompositionLayer.h"

namespace jx {

namespace {

constexpr double kReferenceWidth = 375.0;

// FNV-1a 64 over the bytes of each value, folded in order.
struct KeyFold {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ull;
        }
    }
    template <typename T>
    void value(const T &v) {
        bytes(&v, sizeof v);
    }
    void text(const std::string &s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
};

QColor argb(uint32_t c) { return QColor::fromRgba(c); }

} // namespace

int scaledFontPointSize(double stored, int canvasWidth) {
    if (canvasWidth <= 0 || !std::isfinite(stored)) return 1;
    return int(std::clamp<long>(std::lround(stored * canvasWidth / kReferenceWidth), 1, 1000));
}

uint64_t PreviewTextRaster::keyOf(const CompositionLayer &l, int canvasWidth) {
    KeyFold k;
    k.text(l.text);
    k.text(l.fontFamily);
    k.value(l.fontPointSize);
    k.value(l.bold);
    k.value(l.italic);
    k.value(l.underline);
    k.value(l.fillColor);
    k.value(l.strokeColor);
    k.value(l.strokeWidth);
    k.value(l.borderEnabled);
    k.value(l.backgroundEnabled);
    k.value(l.backgroundColor);
    k.value(l.backgroundPaddingX);
    k.value(l.backgroundPaddingY);
    k.value(l.alignment);
    k.value(l.widthBehavior);
    k.value(l.widthNorm);
    k.value(canvasWidth);
    return k.h == 0 ? 1 : k.h;
}

PreviewTextRaster::Raster PreviewTextRaster::rasterize(const CompositionLayer &l, int canvasWidth) {
    if (l.text.empty() || canvasWidth <= 0) return {};
    const uint64_t key = keyOf(l, canvasWidth);
    if (const auto it = map_.find(key); it != map_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return {it->second->second, key};
    }

    QFont font(l.fontFamily.empty() ? QStringLiteral("sans-serif") : QString::fromStdString(l.fontFamily));
    font.setPixelSize(scaledFontPointSize(l.fontPointSize, canvasWidth));
    font.setBold(l.bold);
    font.setItalic(l.italic);
    font.setUnderline(l.underline);
    const QFontMetricsF fm(font);
    const QString text = QString::fromStdString(l.text);
    const double wrap = l.widthBehavior == 1 && l.widthNorm > 0.0 ? std::ceil(canvasWidth * l.widthNorm) : 0.0;
    const int flags = (l.alignment == 0 ? Qt::AlignLeft : l.alignment == 2 ? Qt::AlignRight : Qt::AlignHCenter) |
                      (wrap > 0.0 ? Qt::TextWordWrap : 0);
    const QRectF bounds = fm.boundingRect(QRectF(0, 0, wrap > 0.0 ? wrap : 1e6, 1e6), flags, text);
    const double unit = canvasWidth / kReferenceWidth;
    const double stroke = l.borderEnabled ? std::max(0.0, l.strokeWidth) * unit * 0.25 : 0.0;
    const double padX = l.backgroundEnabled ? l.backgroundPaddingX * font.pixelSize() : 0.0;
    const double padY = l.backgroundEnabled ? l.backgroundPaddingY * font.pixelSize() : 0.0;
    const int w = std::max(1, int(std::ceil(bounds.width() + 2 * (stroke + padX))));
    const int h = std::max(1, int(std::ceil(bounds.height() + 2 * (stroke + padY))));

    QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (l.backgroundEnabled) p.fillRect(img.rect(), argb(l.backgroundColor));
        const QRectF box(stroke + padX, stroke + padY, bounds.width(), bounds.height());
        if (stroke > 0.0) {
            // The outline: every line's glyphs as a path, stroked under the fill.
            QTextLayout layout(text, font);
            QTextOption option;
            option.setAlignment(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
            option.setWrapMode(wrap > 0.0 ? QTextOption::WordWrap : QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            double y = 0.0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(bounds.width());
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            QPainterPath path;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                for (const QGlyphRun &run : line.glyphRuns()) {
                    const auto indexes = run.glyphIndexes();
                    const auto positions = run.positions();
                    for (int g = 0; g < indexes.size(); ++g)
                        path.addPath(run.rawFont().pathForGlyph(indexes[g]).translated(positions[g] + box.topLeft()));
                }
            }
            p.setPen(QPen(argb(l.strokeColor), stroke * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        p.setFont(font);
        p.setPen(argb(l.fillColor));
        p.drawText(box, flags, text);
    }
    auto image = std::make_shared<RgbaPremulImage>(rgbaPremulImageFromQImage(img));
    lru_.emplace_front(key, image);
    map_[key] = lru_.begin();
    while (lru_.size() > kCapacity) {
        map_.erase(lru_.back().first);
        lru_.pop_back();
    }
    return {image, key};
}

PreviewTextRaster::Raster PreviewTextRaster::composeTemplate(const CompositionLayer &layer, int canvasWidth,
                                                             int canvasHeight, int64_t localUs,
                                                             const tpl::TemplateImageLoader &imageLoader) {
    Raster out;
    const auto composed = templates_.compose(layer.titleTemplateMd5, canvasWidth, canvasHeight, std::max<int64_t>(0, localUs),
                                             imageLoader, layer.titleTemplateTexts, layer.titleTemplateJSON);
    if (!composed || !composed->image.isValid()) return out;
    // The image lives as long as its composition does.
    // The image lives as long as its composition does; no content key, as a
    // composed template is drawn from its pixels, never from a pooled texture.
    out.image = std::shared_ptr<const RgbaPremulImage>(composed, &composed->image);
    return out;
}

std::vector<tpl::TitleFieldRect> PreviewTextRaster::templateFieldRects(const CompositionLayer &layer, int canvasWidth,
                                                                       int canvasHeight) {
    return templates_.titleFieldRects(layer.titleTemplateMd5, layer.titleTemplateJSON, canvasWidth, canvasHeight,
                                      layer.titleTemplateTexts);
}

} // namespace jx
