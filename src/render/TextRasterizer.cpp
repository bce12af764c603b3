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

TextRasterStyle textRasterStyleForSubtitle(const SubtitleTextStyle &style, int canvasWidth)
{
    TextRasterStyle r;
    static_cast<SubtitleTextStyle &>(r) = style;
    const int width = std::max(1, canvasWidth);
    r.unit = width / kReferenceWidth;
    r.fontPointSize = scaledFontPointSize(style.fontPointSize, width);
    r.paddingX = style.backgroundEnabled ? style.backgroundPaddingX * r.fontPointSize : 0.0;
    r.paddingY = style.backgroundEnabled ? style.backgroundPaddingY * r.fontPointSize : 0.0;
    r.wrapWidth = style.widthBehavior == 1 && style.widthNorm > 0.0 ? int(std::ceil(width * style.widthNorm)) : 0;
    return r;
}

TextRasterStyle textRasterStyleForSubtitleScaled(const SubtitleTextStyle &style, int canvasWidth, double previewScale)
{
    TextRasterStyle r = textRasterStyleForSubtitle(style, canvasWidth);
    if (r.wrapWidth > 0) r.wrapWidth = int(std::ceil(r.wrapWidth / std::max(previewScale, 0.01)));
    return r;
}

TextStyledRuns styledRunsForSubtitle(const CompositionLayer &layer, double styleScale)
{
    TextStyledRuns runs;
    const auto size = int64_t(layer.text.size());
    const double lineStep = std::max(1.0, layer.fontPointSize * styleScale);
    for (const CaptionAnimUnit &u : layer.captionAnimUnits) {
        TextStyledRun r;
        r.byteStart = int32_t(std::clamp<int64_t>(u.byteStart, 0, size));
        r.byteEnd = int32_t(std::clamp<int64_t>(u.byteEnd, r.byteStart, size));
        r.flag = uint8_t((u.highlighted ? TextStyledRun::kHighlighted : 0) | (u.focused ? TextStyledRun::kFocused : 0));
        r.opacity = std::clamp(u.opacity, 0.0, 1.0);
        r.scale = std::isfinite(u.scale) ? std::clamp(u.scale, 0.0, 4.0) : 1.0;
        r.offsetYPx = std::isfinite(u.offsetY) ? u.offsetY * lineStep : 0.0;
        r.revealFraction = std::clamp(u.revealFraction, 0.0, 1.0);
        r.highlightColor = u.highlightColor;
        runs.push_back(r);
    }
    return runs;
}

std::pair<int, int> minimumTextBoxPx(double pt)
{
    const double f = std::min(1.0, 36.0 / std::max(pt, 1.0));
    return {int(std::lround(pt * 0.22 * f)), int(std::lround(pt * 0.28 * f))};
}

uint64_t TextRasterizer::cacheKeyFor(const std::string &text, const TextRasterStyle &s, const TextStyledRuns *runs,
                                     const CaptionAnimState *anim)
{
    KeyFold k;
    k.text(text);
    k.text(s.fontFamily);
    k.text(s.fontStyle);
    k.value(s.fontPointSize);
    k.value(s.bold);
    k.value(s.italic);
    k.value(s.underline);
    k.value(s.fillColor);
    k.value(s.strokeColor);
    k.value(s.strokeWidth);
    k.value(s.borderEnabled);
    k.value(s.shadowEnabled);
    k.value(s.shadowColor);
    k.value(s.shadowBlur);
    k.value(s.shadowOffsetX);
    k.value(s.shadowOffsetY);
    k.value(s.backgroundEnabled);
    k.value(s.backgroundColor);
    k.value(s.backgroundRadius);
    k.value(s.backgroundPaddingX);
    k.value(s.backgroundPaddingY);
    k.value(s.backgroundOffsetX);
    k.value(s.backgroundOffsetY);
    k.value(s.alignment);
    k.value(s.listStyle);
    k.value(s.textCase);
    k.value(s.widthBehavior);
    k.value(s.widthNorm);
    k.value(s.letterSpacing);
    k.value(s.lineHeight);
    k.value(s.unit);
    k.value(s.paddingX);
    k.value(s.paddingY);
    k.value(s.offsetX);
    k.value(s.offsetY);
    k.value(s.wrapWidth);
    const size_t n = runs ? runs->size() : 0;
    k.value(n);
    for (size_t i = 0; i < n; ++i) {
        const TextStyledRun &r = (*runs)[i];
        k.value(r.byteStart);
        k.value(r.byteEnd);
        k.value(r.flag);
        k.value(r.opacity);
        k.value(r.scale);
        k.value(r.offsetYPx);
        k.value(r.revealFraction);
        k.value(r.highlightColor);
    }
    // The line sweep (line by line) moves and masks the whole layer where it
    // is placed; the raster's pixels do not depend on it, so it is not part of
    // the key (folding its time in would rasterise the caption every frame).
    (void)anim;
    return k.h == 0 ? 1 : k.h;
}

uint64_t TextRasterizer::cacheKeyFor(const CompositionLayer &l, int canvasWidth)
{
    const TextRasterStyle style = textRasterStyleForSubtitle(l, canvasWidth);
    const TextStyledRuns runs = styledRunsForSubtitle(l, style.unit);
    return cacheKeyFor(l.text, style, &runs, &l.captionAnimState);
}

TextRasterizer::TextRasterizer(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}

void TextRasterizer::clearCache()
{
    lru_.clear();
    map_.clear();
}

TextRaster TextRasterizer::rasterize(const CompositionLayer &l, int canvasWidth)
{
    if (l.text.empty() || canvasWidth <= 0) return {};
    const TextRasterStyle style = textRasterStyleForSubtitle(l, canvasWidth);
    const TextStyledRuns runs = styledRunsForSubtitle(l, style.unit);
    const auto raster = rasterize(l.text, style, &runs, &l.captionAnimState);
    if (!raster) return {};
    return {std::shared_ptr<const RgbaPremulImage>(raster, &raster->image),
            cacheKeyFor(l.text, style, &runs, &l.captionAnimState)};
}

namespace {

// UTF-16 index of each UTF-8 byte offset of text (size + 1 entries).
std::vector<int> utf16IndexOfBytes(const std::string &text)
{
    std::vector<int> index(text.size() + 1, 0);
    int u16 = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = uint8_t(text[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        for (size_t j = 0; j < len && i + j < text.size(); ++j) index[i + j] = u16;
        i += len;
        u16 += len == 4 ? 2 : 1;
        if (i <= text.size()) index[std::min(i, text.size())] = u16;
    }
    return index;
}

void inkBounds(const QImage &image, RasterizedText &out)
{
    out.top = out.bottom = out.left = out.right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *px = reinterpret_cast<const uint8_t *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (px[x * 4 + 3] == 0) continue;
            if (out.top < 0) out.top = y;
            out.bottom = y;
            if (out.left < 0 || x < out.left) out.left = x;
            if (x > out.right) out.right = x;
        }
    }
}

} // namespace

std::shared_ptr<const RasterizedText> TextRasterizer::rasterize(const std::string &rawText, const TextRasterStyle &s,
                                                                const TextStyledRuns *runs,
                                                                const CaptionAnimState *anim)
{
    if (rawText.empty() || !(s.fontPointSize > 0.0)) return nullptr;
    const uint64_t key = cacheKeyFor(rawText, s, runs, anim);
    if (const auto it = map_.find(key); it != map_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->second;
    }
    const double unit = s.unit > 0.0 ? s.unit : 1.0;
    QFont font(s.fontFamily.empty() ? QStringLiteral("sans-serif") : QString::fromStdString(s.fontFamily));
    font.setPixelSize(std::clamp(int(std::lround(s.fontPointSize)), 1, 1000));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing * unit);
    const QFontMetricsF metrics(font);
    QString text = QString::fromStdString(rawText);
    const QString cased = s.textCase == 1 ? text.toUpper() : s.textCase == 2 ? text.toLower() : text;
    // The runs address the typed text; a case change that alters its length
    // (German sharp s) leaves them unplaceable, and the text is drawn plain.
    const bool runsPlaceable = runs && !runs->empty() && cased.size() == text.size();
    text = cased;
    const double wrap = s.wrapWidth > 0 ? double(s.wrapWidth) : 0.0;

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
    const double padX = s.paddingX;
    const double padY = s.paddingY;
    const double shadow = s.shadowEnabled ? metrics.height() * 0.2 : 0.0;
    // Animated words grow and move inside a margin that does not depend on
    // the time, so the raster keeps its size (and place) while it plays.
    const double motion = runsPlaceable ? pixel * 0.5 : 0.0;
    const double margin = stroke + shadow + motion;
    const int width = std::max(1, int(std::ceil(textWidth + 2 * (padX + margin))));
    const int height = std::max(1, int(std::ceil(lineStep * lines + 2 * (padY + margin))));

    // Glyph outlines of [from, from + length) of the text, placed on the raster.
    std::vector<QPointF> origins;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double w = line.naturalTextWidth();
        double x = margin + padX;
        if (s.alignment == 1) x += (textWidth - w) / 2.0;
        if (s.alignment == 2) x += textWidth - w;
        origins.emplace_back(x - line.naturalTextRect().left(), margin + padY + lineStep * i);
    }
    const auto pathOf = [&](int from, int length) {
        QPainterPath path;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const int a = std::max(from, line.textStart());
            const int b = std::min(from + length, line.textStart() + line.textLength());
            if (b <= a) continue;
            for (const QGlyphRun &run : line.glyphRuns(a, b - a)) {
                const auto indexes = run.glyphIndexes();
                const auto positions = run.positions();
                for (int g = 0; g < indexes.size(); ++g)
                    path.addPath(run.rawFont().pathForGlyph(indexes[g]).translated(positions[g] + origins[size_t(i)]));
            }
        }
        return path;
    };

    // The text cut into pieces: stretches outside every run are drawn as they
    // are, each run with its own opacity, scale, lift, reveal and colour.
    struct Piece {
        QPainterPath path;
        const TextStyledRun *run = nullptr;
    };
    std::vector<Piece> pieces;
    if (runsPlaceable) {
        const std::vector<int> u16 = utf16IndexOfBytes(rawText);
        std::vector<bool> covered(size_t(text.size()), false);
        for (const TextStyledRun &r : *runs) {
            const int a = u16[size_t(r.byteStart)];
            const int b = u16[size_t(r.byteEnd)];
            if (b <= a) continue;
            for (int i = a; i < b; ++i) covered[size_t(i)] = true;
            pieces.push_back({pathOf(a, b - a), &r});
        }
        for (int i = 0; i < text.size();) {
            if (covered[size_t(i)]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < text.size() && !covered[size_t(j)]) ++j;
            pieces.push_back({pathOf(i, j - i), nullptr});
            i = j;
        }
    } else {
        pieces.push_back({pathOf(0, int(text.size())), nullptr});
    }

    std::vector<QLineF> underlines;
    if (s.underline) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double x = origins[size_t(i)].x() + line.naturalTextRect().left();
            const double y = origins[size_t(i)].y() + metrics.ascent() + metrics.underlinePos();
            underlines.emplace_back(x, y, x + line.naturalTextWidth(), y);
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
        const QPointF shadowShift(s.shadowOffsetX * metrics.height() * 0.05, s.shadowOffsetY * metrics.height() * 0.05);
        for (const Piece &piece : pieces) {
            if (piece.path.isEmpty()) continue;
            const TextStyledRun *r = piece.run;
            if (r && (r->opacity <= 0.0 || r->scale <= 0.0 || r->revealFraction <= 0.0)) continue;
            p.save();
            if (r) {
                p.setOpacity(r->opacity);
                const QRectF box = piece.path.boundingRect();
                if (r->revealFraction < 1.0)
                    p.setClipRect(QRectF(box.left() - margin, 0, (box.width() + 2 * margin) * r->revealFraction,
                                         height));
                p.translate(0, r->offsetYPx);
                p.translate(box.center());
                p.scale(r->scale, r->scale);
                p.translate(-box.center());
            }
            if (s.shadowEnabled) p.fillPath(piece.path.translated(shadowShift), argb(s.shadowColor));
            if (stroke > 0.0) {
                // Half of the outline lies under the fill.
                p.strokePath(piece.path,
                             QPen(argb(s.strokeColor), stroke * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
            const bool lit = r && (r->flag & TextStyledRun::kHighlighted) && r->highlightColor != 0;
            p.fillPath(piece.path, argb(lit ? r->highlightColor : s.fillColor));
            p.restore();
        }
        p.setPen(QPen(argb(s.fillColor), metrics.lineWidth()));
        for (const QLineF &u : underlines) p.drawLine(u);
    }
    auto raster = std::make_shared<RasterizedText>();
    raster->image = toRaster(image);
    raster->textWidth = int(std::ceil(textWidth));
    inkBounds(image, *raster);
    lru_.emplace_front(key, raster);
    map_[key] = lru_.begin();
    while (lru_.size() > capacity_) {
        map_.erase(lru_.back().first);
        lru_.pop_back();
    }
    return raster;
}

bool textLayerSizePx(TextRasterizer &rasterizer, const std::string &text, const TextRasterStyle &style,
                     double pt, TextLayerSize *out, bool noOffset)
{
    TextRasterStyle copy = style;
    const auto raster = rasterizer.rasterize(text, copy);
    if (!raster || raster->image.width <= 0 || raster->image.height <= 0 || !out) return false;
    const RasterizedText &r = *raster;
    const auto [padX, padY] = minimumTextBoxPx(pt);
    const int inkW = r.right >= r.left && r.left >= 0 ? r.right - r.left + 1 : 1;
    const int inkH = r.bottom >= r.top && r.top >= 0 ? r.bottom - r.top + 1 : 1;
    const bool wrapBox = copy.wrapWidth > 0 && r.textWidth < copy.wrapWidth;
    out->width = wrapBox ? r.image.width : std::max(inkW, 1) + 2 * padX;
    out->height = std::max(inkH, 1) + 2 * padY;
    out->offsetX = wrapBox || noOffset || r.left < 0 ? 0.0 : (r.left + r.right + 1) / 2.0 - r.image.width / 2.0;
    out->offsetY = noOffset || r.top < 0 ? 0.0 : (r.top + r.bottom + 1) / 2.0 - r.image.height / 2.0;
    return true;
}

} // namespace jx
