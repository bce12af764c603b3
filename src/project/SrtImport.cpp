#include "project/SrtImport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <fmt/format.h>

#include "utils/Log.h"

namespace jx {

namespace {

QString decodeSrtText(std::string_view bytes, std::vector<std::string> &warnings) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A byte-order mark decides; without one the text must be UTF-8.
    if (const auto bom = QStringConverter::encodingForData(view); bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decoder(*bom);
        QString text = decoder(view);
        if (decoder.hasError())
            warnings.push_back("file: invalid characters in the marked text encoding were replaced");
        return text;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    warnings.push_back("file: not valid UTF-8; read as Latin-1");
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// "[H:]MM:SS,mmm" with ',' or '.' before the fraction; 1 to 3 fraction digits
// are read as a decimal fraction of a second (",5" is 500 ms).
const QRegularExpression &timingPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,4}):)?(\d{1,2}):(\d{1,2})[,.](\d{1,3})\s*-->\s*(?:(\d{1,4}):)?(\d{1,2}):(\d{1,2})[,.](\d{1,3})(?:\s.*)?$)"));
    return re;
}

std::optional<int64_t> timeFromCaptures(const QRegularExpressionMatch &m, int first) {
    const int64_t hours = m.captured(first).isEmpty() ? 0 : m.captured(first).toLongLong();
    const int64_t minutes = m.captured(first + 1).toLongLong();
    const int64_t seconds = m.captured(first + 2).toLongLong();
    QString fraction = m.captured(first + 3);
    while (fraction.size() < 3)
        fraction.append(QLatin1Char('0'));
    const int64_t millis = fraction.toLongLong();
    if (minutes >= 60 || seconds >= 60)
        return std::nullopt;
    return ((hours * 3600 + minutes * 60 + seconds) * 1000 + millis) * 1000;
}

bool isCueIndexLine(const QString &line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return false;
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

struct OpenCue {
    int line = 0; // 1-based line of the timing line
    int64_t startUs = 0;
    int64_t endUs = 0;
    QStringList text;
};

class SrtParser {
public:
    explicit SrtParser(std::vector<std::string> &warnings) : warnings_(warnings) {}

    std::vector<SubtitleItem> run(const QString &text) {
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList lines = normalized.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            feed(lines[i], i + 1);
        closeCue();
        return std::move(cues_);
    }

private:
    void warn(int line, const std::string &what) { warnings_.push_back(fmt::format("line {}: {}", line, what)); }

    void feed(const QString &rawLine, int lineNo) {
        QString line = rawLine;
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);

        if (line.contains(QStringLiteral("-->"))) {
            startCue(line, lineNo);
            return;
        }
        if (line.trimmed().isEmpty()) {
            closeCue();
            skipping_ = false;
            return;
        }
        if (skipping_)
            return;
        if (cue_) {
            cue_->text.append(line);
            return;
        }
        if (isCueIndexLine(line))
            return; // the number of the cue that follows
        warn(lineNo, "text outside a cue ignored");
    }

    void startCue(const QString &line, int lineNo) {
        if (cue_) {
            // A cue that runs into the next one without a blank line: its last
            // text line is really the next cue's number.
            if (!cue_->text.isEmpty() && isCueIndexLine(cue_->text.back()))
                cue_->text.removeLast();
            warn(lineNo, "missing blank line before this cue");
            closeCue();
        }
        skipping_ = false;
        const QRegularExpressionMatch m = timingPattern().match(line);
        const std::optional<int64_t> start = m.hasMatch() ? timeFromCaptures(m, 1) : std::nullopt;
        const std::optional<int64_t> end = m.hasMatch() ? timeFromCaptures(m, 5) : std::nullopt;
        if (!start.has_value() || !end.has_value()) {
            warn(lineNo, fmt::format("malformed timing '{}'; cue skipped", line.toStdString()));
            skipping_ = true;
            return;
        }
        const int64_t startUs = start.value();
        const int64_t endUs = end.value();
        if (endUs <= startUs) {
            warn(lineNo, "cue ends before it starts; cue skipped");
            skipping_ = true;
            return;
        }
        cue_ = OpenCue{lineNo, startUs, endUs, {}};
    }

    void closeCue() {
        if (!cue_)
            return;
        OpenCue cue = std::move(*cue_);
        cue_.reset();
        const QString content = cue.text.join(QLatin1Char('\n'));
        if (content.trimmed().isEmpty()) {
            warn(cue.line, "cue without text skipped");
            return;
        }
        if (cue.startUs < latestEndUs_)
            warn(cue.line, fmt::format("cue overlaps the cue at line {}", latestEndLine_));
        if (cue.endUs > latestEndUs_) {
            latestEndUs_ = cue.endUs;
            latestEndLine_ = cue.line;
        }
        SubtitleItem item;
        item.startTimeUs = cue.startUs;
        item.endTimeUs = cue.endUs;
        item.content = content.toStdString();
        cues_.push_back(std::move(item));
    }

    std::vector<std::string> &warnings_;
    std::vector<SubtitleItem> cues_;
    std::optional<OpenCue> cue_;
    bool skipping_ = false; // inside a rejected cue: its text is dropped
    int64_t latestEndUs_ = std::numeric_limits<int64_t>::min();
    int latestEndLine_ = 0;
};

} // namespace

std::vector<SubtitleItem> parseSrtBytes(std::string_view bytes, std::vector<std::string> &warnings) {
    const QString text = decodeSrtText(bytes, warnings);
    std::vector<SubtitleItem> cues = SrtParser(warnings).run(text);
    if (cues.empty())
        warnings.push_back("file: no cues found");
    return cues;
}

std::vector<SubtitleItem> loadSrtFromFile(const std::string &pathUtf8, std::vector<std::string> &warnings) {
    namespace fs = std::filesystem;
    const fs::path path = fs::u8path(pathUtf8);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        SPDLOG_WARN("loadSrtFromFile: cannot read '{}': {}", pathUtf8, ec.message());
        warnings.push_back(fmt::format("file: cannot read '{}': {}", pathUtf8, ec.message()));
        return {};
    }
    if (size > kMaxSrtFileBytes) {
        SPDLOG_WARN("loadSrtFromFile: '{}' is {} bytes; too large for a subtitle file", pathUtf8, size);
        warnings.push_back(fmt::format("file: {} bytes is too large for a subtitle file", size));
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        SPDLOG_WARN("loadSrtFromFile: cannot read '{}'", pathUtf8);
        warnings.push_back(fmt::format("file: cannot read '{}'", pathUtf8));
        return {};
    }
    return parseSrtBytes(bytes, warnings);
}

} // namespace jx
