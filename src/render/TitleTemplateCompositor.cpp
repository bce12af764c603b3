#include "render/TitleTemplateCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>

#include "render/TitleTemplateRegistry.h"
#include "render/TitleTemplateStyle.h"
#include "utils/Log.h"

namespace jx::tpl {

namespace {

QColor argb(uint32_t c) { return QColor::fromRgba(static_cast<QRgb>(c)); }

QString casedText(const std::string &text, int textCase) {
    QString s = QString::fromStdString(text);
    if (textCase == 1) return s.toUpper();
    if (textCase == 2) return s.toLower();
    if (textCase == 3) {
        bool start = true;
        for (QChar &c : s) {
            if (c.isSpace()) start = true;
            else if (start) {
                c = c.toUpper();
                start = false;
            }
        }
    }
    return s;
}

// One field laid out on its own: its font, lines and box (margins for the
// outline, shadow and background included).
struct FieldLayout {
    int titleIndex = 0;
    TemplateTitleStyle style;
    QFont font;
    QStringList lines;
    double textWidth = 0.0, lineStep = 0.0, ascent = 0.0;
    double padX = 0.0, padY = 0.0, margin = 0.0, stroke = 0.0;
    double width = 0.0, height = 0.0;
};

FieldLayout layoutField(int titleIndex, const TitleTemplateTitle &title, const std::string &text,
                        const std::string &templateJson, double pxPerPoint) {
    FieldLayout f;
    f.titleIndex = titleIndex;
    // The template's own description gives the defaults; the item's JSON,
    // which the inspector edits, overrides them.
    f.style.bold = title.bold;
    f.style.italic = title.italic;
    f.style.fontPointSize = title.fontPointSize;
    f.style.textCase = title.textCase;
    parseTemplateTitleStyle(templateJson, titleIndex, f.style);
    f.font = QFont(QStringLiteral("sans-serif"));
    f.font.setPixelSize(std::clamp(int(std::lround(f.style.fontPointSize * pxPerPoint)), 1, 4000));
    f.font.setBold(f.style.bold);
    f.font.setItalic(f.style.italic);
    f.font.setLetterSpacing(QFont::AbsoluteSpacing, f.style.kern * pxPerPoint * 0.1);
    const QFontMetricsF metrics(f.font);
    f.lines = casedText(text, f.style.textCase).split(QLatin1Char('\n'));
    if (title.maxLines > 0 && f.lines.size() > title.maxLines) f.lines = f.lines.mid(0, title.maxLines);
    for (const QString &line : f.lines) f.textWidth = std::max(f.textWidth, metrics.horizontalAdvance(line));
    f.textWidth = std::max(f.textWidth, 1.0);
    f.lineStep = metrics.height() + f.style.lineSpacing * pxPerPoint * 0.1;
    f.ascent = metrics.ascent();
    f.stroke = f.style.borderEnabled ? std::max(0.0, f.style.strokeWidth * pxPerPoint * 0.1) : 0.0;
    f.padX = f.style.backgroundEnabled ? std::max(0.0, f.style.backgroundPaddingX) * pxPerPoint : 0.0;
    f.padY = f.style.backgroundEnabled ? std::max(0.0, f.style.backgroundPaddingY) * pxPerPoint : 0.0;
    const double shadowReach =
        f.style.shadowEnabled
            ? std::max(std::abs(f.style.shadowOffsetX), std::abs(f.style.shadowOffsetY)) * pxPerPoint * 0.1 +
                  f.style.shadowBlur
            : 0.0;
    f.margin = std::ceil(f.stroke + shadowReach);
    f.width = std::ceil(f.textWidth + 2 * (f.padX + f.margin));
    f.height = std::ceil(f.lineStep * f.lines.size() + 2 * (f.padY + f.margin));
    return f;
}

void paintField(QPainter &p, const FieldLayout &f, double x0, double y0, double pxPerPoint) {
    const QFontMetricsF metrics(f.font);
    if (f.style.backgroundEnabled) {
        const double r = f.style.backgroundRadius * pxPerPoint * 0.1;
        p.setPen(Qt::NoPen);
        p.setBrush(argb(f.style.backgroundColor));
        p.drawRoundedRect(QRectF(x0 + f.margin, y0 + f.margin, f.width - 2 * f.margin, f.height - 2 * f.margin), r, r);
    }
    QPainterPath path;
    for (int i = 0; i < f.lines.size(); ++i) {
        const double w = metrics.horizontalAdvance(f.lines[i]);
        double x = x0 + f.margin + f.padX;
        if (f.style.alignment == 1) x += (f.textWidth - w) / 2.0;
        if (f.style.alignment == 2) x += f.textWidth - w;
        path.addText(QPointF(x, y0 + f.margin + f.padY + f.lineStep * i + f.ascent), f.font, f.lines[i]);
    }
    if (f.style.shadowEnabled) {
        const double d = pxPerPoint * 0.1;
        p.fillPath(path.translated(f.style.shadowOffsetX * d, f.style.shadowOffsetY * d), argb(f.style.shadowColor));
    }
    if (f.stroke > 0.0)
        p.strokePath(path, QPen(argb(f.style.strokeColor), f.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, argb(f.style.textColor));
}

std::string cacheKey(const std::string &md5, int w, int h, const std::vector<std::string> &texts,
                     const std::string &json) {
    std::string key = fmt::format("{}|{}x{}|{}|", md5, w, h, texts.size());
    for (const std::string &t : texts) key += fmt::format("{}:{}|", t.size(), t);
    return key + json;
}

} // namespace

TitleTemplateCompositor::TitleTemplateCompositor(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}

TitleTemplateCompositor::~TitleTemplateCompositor() = default;

const TitleTemplateSpec *TitleTemplateCompositor::specFor(const std::string &md5) {
    // A template that cannot be found or read is remembered as such, so a
    // missing payload is logged once rather than on every frame.
    auto it = specs_.find(md5);
    if (it == specs_.end()) {
        std::optional<TitleTemplateSpec> spec;
        const std::filesystem::path dir = payloadDirForMd5(md5);
        if (!dir.empty()) spec = parseTitleTemplateSpec(dir);
        it = specs_.emplace(md5, std::move(spec)).first;
    }
    return it->second ? &*it->second : nullptr;
}

const TitleTemplateCompositor::Entry *
TitleTemplateCompositor::composeEntry(const std::string &md5, int canvasW, int canvasH,
                                      const std::vector<std::string> &fieldTexts, const std::string &templateJson) {
    if (canvasW <= 0) {
        SPDLOG_ERROR("TitleTemplateCompositor: invalid canvasW={}", canvasW);
        return nullptr;
    }
    if (canvasH <= 0) {
        SPDLOG_ERROR("TitleTemplateCompositor: invalid canvasH={}", canvasH);
        return nullptr;
    }
    const std::string key = cacheKey(md5, canvasW, canvasH, fieldTexts, templateJson);
    if (auto it = index_.find(key); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return &entries_.front().second;
    }
    const TitleTemplateSpec *spec = specFor(md5);
    if (!spec) return nullptr;

    const double pxPerPoint = canvasW / TitleTemplateSpec::kReferenceWidth * (spec->scale > 0.0 ? spec->scale : 1.0);
    std::vector<FieldLayout> fields;
    double width = 0.0, height = 0.0;
    for (const int i : titleFieldOrder(*spec)) {
        const TitleTemplateTitle &title = spec->titles[size_t(i)];
        const std::string &text =
            size_t(i) < fieldTexts.size() && !fieldTexts[size_t(i)].empty() ? fieldTexts[size_t(i)] : title.text;
        if (text.empty()) continue; // an empty field draws nothing and offers no box
        fields.push_back(layoutField(i, title, text, templateJson, pxPerPoint));
        width = std::max(width, fields.back().width);
        height += fields.back().height;
    }
    if (fields.empty()) {
        SPDLOG_WARN("TitleTemplateCompositor: template '{}' has no text to draw", md5);
        return nullptr;
    }
    // Never larger than a few canvases: a broken size in the JSON must not
    // allocate gigabytes.
    const int w = std::clamp(int(width), 1, canvasW * 4);
    const int h = std::clamp(int(height), 1, canvasH * 4);

    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    Entry entry;
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        double y = 0.0;
        for (const FieldLayout &f : fields) {
            // Each field sits in the composed box as its alignment says.
            double x = (w - f.width) / 2.0;
            if (f.style.alignment == 0) x = 0.0;
            if (f.style.alignment == 2) x = w - f.width;
            paintField(p, f, x, y, pxPerPoint);
            entry.rects.push_back({f.titleIndex, x, y, f.width, f.height});
            y += f.height;
        }
    }
    auto composed = std::make_shared<ComposedTemplateImage>();
    composed->image.width = w;
    composed->image.height = h;
    composed->image.bytes.resize(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row)
        std::memcpy(composed->image.bytes.data() + size_t(row) * size_t(w) * 4, image.constScanLine(row),
                    size_t(w) * 4);
    composed->contentWidth = w;
    composed->contentHeight = h;
    entry.image = std::move(composed);

    entries_.emplace_front(key, std::move(entry));
    index_[key] = entries_.begin();
    if (entries_.size() > capacity_) {
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
    return &entries_.front().second;
}

std::shared_ptr<const ComposedTemplateImage>
TitleTemplateCompositor::compose(const std::string &md5, int canvasW, int canvasH, int64_t localUs,
                                 const TemplateImageLoader &imageLoader, const std::vector<std::string> &fieldTexts,
                                 const std::string &templateJson) {
    // The layout drawn here is static: neither the time nor image layers
    // change it yet.
    (void)localUs;
    (void)imageLoader;
    const Entry *entry = composeEntry(md5, canvasW, canvasH, fieldTexts, templateJson);
    return entry ? entry->image : nullptr;
}

std::vector<TitleFieldRect> TitleTemplateCompositor::titleFieldRects(const std::string &md5,
                                                                     const std::string &templateJson, int canvasW,
                                                                     int canvasH,
                                                                     const std::vector<std::string> &fieldTexts) {
    const Entry *entry = composeEntry(md5, canvasW, canvasH, fieldTexts, templateJson);
    return entry ? entry->rects : std::vector<TitleFieldRect>{};
}

} // namespace jx::tpl
