#include "render/SvgRecolor.h"

#include <algorithm>
#include <unordered_map>

#include <QColor>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <spdlog/spdlog.h>

namespace jx {

namespace {

bool isColourProperty(QStringView name) {
    return name.compare(u"fill", Qt::CaseInsensitive) == 0 || name.compare(u"stroke", Qt::CaseInsensitive) == 0 ||
           name.compare(u"stop-color", Qt::CaseInsensitive) == 0;
}

void appendUnique(std::vector<std::string> &list, std::string key) {
    if (key.empty() || std::find(list.begin(), list.end(), key) != list.end()) return;
    list.push_back(std::move(key));
}

std::string keyOf(int r, int g, int b) {
    return QStringLiteral("%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper()
        .toStdString();
}

// The mapped replacement of a colour value, or null when it does not map.
const std::string *mappedColour(QStringView value, const std::map<std::string, std::string> &map) {
    const std::string key = normalizeSvgColor(value.toString().toStdString());
    if (key.empty()) return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

std::string normalizeSvgColor(std::string_view value) {
    const QString v = QString::fromUtf8(value.data(), qsizetype(value.size())).trimmed();
    if (v.isEmpty()) return {};
    if (v.startsWith(u"url(", Qt::CaseInsensitive) || v.compare(u"none", Qt::CaseInsensitive) == 0 ||
        v.compare(u"transparent", Qt::CaseInsensitive) == 0 || v.compare(u"currentColor", Qt::CaseInsensitive) == 0) {
        return {};
    }
    const QColor c = QColor::fromString(v);
    if (!c.isValid()) return {};
    return keyOf(c.red(), c.green(), c.blue());
}

void collectStyleColors(const QString &style, std::vector<std::string> &list) {
    for (const QString &part : style.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(u':');
        if (colon < 0) continue;
        if (!isColourProperty(QStringView(part).left(colon).trimmed())) continue;
        appendUnique(list, normalizeSvgColor(part.mid(colon + 1).trimmed().toStdString()));
    }
}

std::vector<std::string> collectSvgColors(const QByteArray &svg) {
    std::vector<std::string> list;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) continue;
        for (const QXmlStreamAttribute &attr : reader.attributes()) {
            const QStringView name = attr.qualifiedName();
            if (isColourProperty(name)) {
                appendUnique(list, normalizeSvgColor(attr.value().toString().toStdString()));
            } else if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
                collectStyleColors(attr.value().toString(), list);
            }
        }
    }
    if (reader.hasError()) {
        SPDLOG_WARN("svg recolor: colour scan hit a parse error: {}", reader.errorString().toStdString());
    }
    return list;
}

QImage rasterizeSvgForCoverage(const QByteArray &svg, int maxSide) {
    QSvgRenderer renderer;
    if (!renderer.load(svg) || !renderer.isValid()) {
        SPDLOG_WARN("svg recolor: coverage rasterise failed to parse the document");
        return {};
    }
    QSizeF size = renderer.defaultSize();
    if (size.width() < 1) size.setWidth(maxSide);
    if (size.height() < 1) size.setHeight(maxSide);
    const double scale = double(maxSide) / std::max(size.width(), size.height());
    const int w = std::max(1, int(size.width() * scale));
    const int h = std::max(1, int(size.height() * scale));
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    renderer.render(&painter, QRectF(0, 0, w, h));
    painter.end();
    return image;
}

std::vector<std::string> orderColorsByCoverage(const QImage &image, const std::vector<std::string> &list) {
    std::unordered_map<std::string, long> count;
    for (const auto &key : list) count.emplace(key, 0);
    if (!image.isNull()) {
        const QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if (qAlpha(row[x]) == 0) continue;
                const auto it = count.find(keyOf(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
                if (it != count.end()) ++it->second;
            }
        }
    }
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end(), [&](const std::string &a, const std::string &b) {
        const long ca = count[a];
        const long cb = count[b];
        return ca != cb ? ca > cb : a < b;
    });
    return sorted;
}

std::vector<std::string> svgColorsByCoverage(const QByteArray &svg) {
    std::vector<std::string> list = collectSvgColors(svg);
    if (list.size() < 2) return list;
    return orderColorsByCoverage(rasterizeSvgForCoverage(svg, 128), list);
}

QString rewriteSvgStyleColors(const QString &style, const std::map<std::string, std::string> &map) {
    QString out;
    bool first = true;
    for (const QString &part : style.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(u':');
        if (colon < 0) continue;
        const QString name = part.left(colon).trimmed();
        QString value = part.mid(colon + 1).trimmed();
        if (isColourProperty(name)) {
            if (const std::string *mapped = mappedColour(value, map)) value = u'#' + QString::fromStdString(*mapped);
        }
        if (!first) out += u';';
        first = false;
        out += name + u':' + value;
    }
    return out;
}

QByteArray applySvgColorMap(const QByteArray &svg, const std::map<std::string, std::string> &map) {
    if (map.empty()) return svg;
    QByteArray result;
    QXmlStreamReader reader(svg);
    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(false);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) break;
        if (!reader.isStartElement()) {
            writer.writeCurrentToken(reader);
            continue;
        }
        // The element keeps its own prefix and declarations: writing it by
        // namespace URI would make the writer invent prefixes ("n1:svg").
        writer.writeStartElement(reader.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
            if (ns.prefix().isEmpty()) {
                writer.writeDefaultNamespace(ns.namespaceUri().toString());
            } else {
                writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            }
        }
        for (const QXmlStreamAttribute &attr : reader.attributes()) {
            const QString name = attr.qualifiedName().toString();
            QString value = attr.value().toString();
            if (isColourProperty(name)) {
                if (const std::string *mapped = mappedColour(value, map)) value = u'#' + QString::fromStdString(*mapped);
            } else if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
                value = rewriteSvgStyleColors(value, map);
            }
            writer.writeAttribute(name, value);
        }
    }
    if (reader.hasError()) {
        SPDLOG_ERROR("svg recolor: rewrite aborted on parse error: {}", reader.errorString().toStdString());
        return svg;
    }
    return result;
}

} // namespace jx
