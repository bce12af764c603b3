#include "TextLayoutMeasure.h"

#include <algorithm>
#include <cmath>

#include <QTextLayout>

#include "project/SubtitleTextStyle.h"
#include "ui/editor/viewmodel/AnchorOffset.h"

namespace jx {

double fitNormToPixels(double x, double px, double width) {
    while (x > 0.0 && std::ceil(width * x) > px) x = std::nextafter(x, 0.0);
    return x;
}

QStringList caseTransformedLines(const QString &content, int textCase) {
    QStringList lines = content.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (QString &line : lines) {
        switch (textCase) {
        case 1: line = line.toUpper(); break;
        case 2: line = line.toLower(); break;
        case 3: {
            bool wordStart = true;
            for (QChar &c : line) {
                if (c.isSpace()) {
                    wordStart = true;
                    continue;
                }
                c = wordStart ? c.toUpper() : c.toLower();
                wordStart = false;
            }
            break;
        }
        default: break;
        }
    }
    return lines;
}

TextLineFit fitTextLines(const QFont &font, const QString &text, int wrapWidth, int maxLines) {
    TextLineFit fit;
    if (text.isEmpty()) return fit;
    // One paragraph with line separators keeps character positions equal to
    // those of `text`, so the kept part is cut from the text as typed.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e6);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        fit.width = std::max(fit.width, line.naturalTextWidth());
    }
    layout.endLayout();
    fit.lineCount = layout.lineCount();
    fit.height = y;
    if (maxLines > 0 && fit.lineCount > maxLines) {
        fit.cut = true;
        const QTextLine last = layout.lineAt(maxLines - 1);
        QString kept = text.left(last.textStart() + last.textLength());
        // The break that ended the last kept line is not part of it.
        while (kept.endsWith(QLatin1Char('\n'))) kept.chop(1);
        fit.kept = kept;
    }
    return fit;
}

QStringList wrapLinesToWidth(const QFontMetrics &metrics, const QStringList &lines, int maxWidth) {
    if (maxWidth <= 0) return lines;
    const auto fits = [&](const QString &s) { return metrics.horizontalAdvance(s) <= maxWidth; };
    QStringList out;
    for (const QString &line : lines) {
        QString current;
        bool anyWord = false;
        for (const QString &part : line.split(QLatin1Char(' '), Qt::KeepEmptyParts)) {
            if (part.isEmpty()) continue;
            anyWord = true;
            QString word = part;
            while (!word.isEmpty()) {
                const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
                if (fits(candidate)) {
                    current = candidate;
                    break;
                }
                if (!current.isEmpty()) {
                    out.append(current);
                    current.clear();
                    continue;
                }
                // The word alone is too wide: the longest prefix that fits,
                // one character at least so the loop always advances.
                int low = 1, high = static_cast<int>(word.size());
                while (low < high) {
                    const int mid = (low + high + 1) / 2;
                    if (fits(word.left(mid)))
                        low = mid;
                    else
                        high = mid - 1;
                }
                out.append(word.left(low));
                word = word.mid(low);
            }
        }
        if (!current.isEmpty())
            out.append(current);
        else if (!anyWord)
            out.append(QString());
    }
    return out;
}

QFont fontForTextStyle(const SubtitleTextStyle &s) {
    QFont font;
    if (!s.fontFamily.empty()) font.setFamily(QString::fromStdString(s.fontFamily));
    if (s.fontStyle.empty()) {
        font.setWeight(s.bold ? QFont::Bold : QFont::Normal);
    } else {
        font.setStyleName(QString::fromStdString(s.fontStyle));
    }
    font.setItalic(s.italic);
    const double p = s.fontPointSize > 0.0 ? s.fontPointSize : 36.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(p))));
    font.setUnderline(s.underline);
    if (s.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    return font;
}

int estimatedTextBlockHeightPx(int lineCount, int lineHeightPercent, double strokeWidth, int metricsHeight) {
    const int advance = static_cast<int>(std::lround((lineHeightPercent + 100) * static_cast<double>(metricsHeight) / 100.0));
    const double strokePad = std::isfinite(strokeWidth) ? std::ceil(strokeWidth) + 2.0 : 2.0;
    const int pad = static_cast<int>(std::max(strokePad, 2.0));
    const int total = 2 * pad + std::max(advance, 1) * std::max(lineCount, 1);
    return std::max(total, 1);
}

double anchoredPosYAfterAnchorChange(int fromAnchor, int toAnchor, double posYNorm, double blockHeight) {
    const double y = convertAnchorOffset(fromAnchor, toAnchor, posYNorm, blockHeight, 0.0);
    if (!std::isfinite(y)) return posYNorm;
    return std::clamp(y, kTextPosMin, kTextPosMax);
}

} // namespace jx
