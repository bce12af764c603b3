// Reading SubRip files: good files, malformed cues, text encodings, overlaps,
// and the background import job with its cancel.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <string>
#include <vector>

#include "project/SrtImport.h"
#include "project/SrtImportJob.h"
#include "support/TestEnvironment.h"

using jx::test::TempDir;
using jx::test::writeFile;

namespace {

struct Cue {
    int64_t startUs;
    int64_t endUs;
    std::string content;
    bool operator==(const Cue &) const = default;
};

std::vector<Cue> cuesOf(const std::vector<jx::SubtitleItem> &items) {
    std::vector<Cue> out;
    for (const auto &i : items) out.push_back({i.startTimeUs, i.endTimeUs, i.content});
    return out;
}

bool anyWarningContains(const std::vector<std::string> &warnings, const std::string &text) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string &w) { return w.find(text) != std::string::npos; });
}

std::string utf16le(const std::u16string &text, bool bom) {
    std::string out;
    if (bom) out += "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string utf16be(const std::u16string &text) {
    std::string out = "\xFE\xFF";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

} // namespace

TEST(SrtParse, TableOfFiles) {
    struct Case {
        const char *name;
        std::string bytes;
        std::vector<Cue> cues;
        std::vector<std::string> warningTexts; // each must appear in some warning
        size_t warningCount;
    };
    const std::vector<Case> cases = {
        {"two plain cues",
         "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n",
         {{1000000, 2500000, "Hello"}, {3000000, 4000000, "Two\nlines"}},
         {},
         0},
        {"CRLF and lone CR line ends, trailing blanks",
         "1\r\n00:00:01,000 --> 00:00:02,000  \r\nA  \r\n\r\n2\r00:00:02,000 --> 00:00:03,000\rB\r",
         {{1000000, 2000000, "A"}, {2000000, 3000000, "B"}},
         {},
         0},
        {"dot before the fraction, short fraction, no hours, position tail",
         "00:01.5 --> 00:02,25\nx\n\n1:00:00.000 --> 1:00:01.000 X1:10 X2:20\ny\n",
         {{1500000, 2250000, "x"}, {3600000000, 3601000000, "y"}},
         {},
         0},
        {"missing blank line between cues",
         "1\n00:00:01,000 --> 00:00:02,000\nfirst\n2\n00:00:03,000 --> 00:00:04,000\nsecond\n",
         {{1000000, 2000000, "first"}, {3000000, 4000000, "second"}},
         {"line 5: missing blank line"},
         1},
        {"malformed timing skips only that cue and its text",
         "1\n00:00:01,000 -> 00:00:02,000\nlost\n\n2\n00:00:xx,000 --> 00:00:04,000\nlost too\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\nkept\n",
         {{5000000, 6000000, "kept"}},
         {"line 2: text outside a cue", "line 3: text outside a cue", "line 6: malformed timing"},
         3},
        {"seconds of 60 or more are malformed",
         "00:00:61,000 --> 00:01:02,000\nbad\n\n00:00:01,000 --> 00:00:02,000\ngood\n",
         {{1000000, 2000000, "good"}},
         {"line 1: malformed timing"},
         1},
        {"end before start and zero length are skipped",
         "00:00:05,000 --> 00:00:04,000\nback\n\n00:00:05,000 --> 00:00:05,000\nzero\n\n"
         "00:00:06,000 --> 00:00:07,000\nok\n",
         {{6000000, 7000000, "ok"}},
         {"line 1: cue ends before it starts", "line 4: cue ends before it starts"},
         2},
        {"cue without text is skipped",
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nt\n",
         {{3000000, 4000000, "t"}},
         {"line 2: cue without text"},
         1},
        {"overlapping cues are kept in file order with a warning",
         "00:00:01,000 --> 00:00:05,000\nlong\n\n00:00:02,000 --> 00:00:03,000\ninside\n\n"
         "00:00:04,000 --> 00:00:06,000\ntail\n\n00:00:06,000 --> 00:00:07,000\nafter\n",
         {{1000000, 5000000, "long"}, {2000000, 3000000, "inside"}, {4000000, 6000000, "tail"},
          {6000000, 7000000, "after"}},
         {"line 4: cue overlaps the cue at line 1", "line 7: cue overlaps the cue at line 1"},
         2},
        {"empty input", "", {}, {"no cues found"}, 1},
        {"garbage", "\x01\x02 not subtitles at all\n", {}, {"text outside a cue", "no cues found"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        const auto items = jx::parseSrtBytes(c.bytes, warnings);
        EXPECT_EQ(cuesOf(items), c.cues);
        for (const auto &w : c.warningTexts) EXPECT_TRUE(anyWarningContains(warnings, w)) << w;
        EXPECT_EQ(warnings.size(), c.warningCount);
        for (const auto &item : items) {
            EXPECT_TRUE(item.uuid.empty());
            EXPECT_EQ(item.fontPointSize, jx::SubtitleItem{}.fontPointSize); // record defaults otherwise
        }
    }
}

TEST(SrtParse, TextEncodings) {
    const std::u16string text = u"1\n00:00:01,000 --> 00:00:02,000\nGr\u00fc\u00dfe \u4f60\u597d\n";
    const std::string expected = "Gr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0\xE5\xA5\xBD";
    struct Case {
        const char *name;
        std::string bytes;
        std::string content;
        bool warns;
    };
    const std::string utf8 = "1\n00:00:01,000 --> 00:00:02,000\nGr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0\xE5\xA5\xBD\n";
    const std::vector<Case> cases = {
        {"UTF-8", utf8, expected, false},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8, expected, false},
        {"UTF-16 LE with BOM", utf16le(text, true), expected, false},
        {"UTF-16 BE with BOM", utf16be(text), expected, false},
        {"Latin-1 without BOM", "1\n00:00:01,000 --> 00:00:02,000\nGr\xFC\xDF" "e\n", "Gr\xC3\xBC\xC3\x9F" "e", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        const auto items = jx::parseSrtBytes(c.bytes, warnings);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].content, c.content);
        EXPECT_EQ(items[0].startTimeUs, 1000000);
        EXPECT_EQ(anyWarningContains(warnings, "Latin-1"), c.warns);
    }
}

TEST(SrtParse, FileReading) {
    TempDir dir;
    std::vector<std::string> warnings;
    EXPECT_TRUE(jx::loadSrtFromFile((dir / "missing.srt").string(), warnings).empty());
    EXPECT_TRUE(anyWarningContains(warnings, "cannot read"));

    writeFile(dir / "ok.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    warnings.clear();
    EXPECT_EQ(jx::loadSrtFromFile((dir / "ok.srt").string(), warnings).size(), 1u);
    EXPECT_TRUE(warnings.empty());

    warnings.clear();
    EXPECT_TRUE(jx::loadSrtFromFile(dir.path().string(), warnings).empty()); // a folder
    EXPECT_FALSE(warnings.empty());
}

namespace {

// Runs the event loop until the spy has a signal or the time is up.
bool waitFor(QSignalSpy &spy, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (spy.isEmpty() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !spy.isEmpty();
}

} // namespace

TEST(SrtImportJob, DeliversCuesAndWarningsOnItsThread) {
    TempDir dir;
    writeFile(dir / "a.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\nbroken --> line\nx\n");
    jx::SrtImportJob job(QString::fromStdString((dir / "a.srt").string()));
    QSignalSpy started(&job, &jx::SrtImportJob::started);
    QSignalSpy finished(&job, &jx::SrtImportJob::finished);
    job.start();
    ASSERT_TRUE(waitFor(finished));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toString(), job.sourceFile());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][1].toBool());
    const auto cues = finished[0][2].value<std::vector<jx::SubtitleItem>>();
    const auto warnings = finished[0][3].value<std::vector<std::string>>();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].content, "Hi");
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(SrtImportJob, EmptyFileFinishesNotOk) {
    TempDir dir;
    writeFile(dir / "empty.srt", "");
    jx::SrtImportJob job(QString::fromStdString((dir / "empty.srt").string()));
    QSignalSpy finished(&job, &jx::SrtImportJob::finished);
    job.start();
    ASSERT_TRUE(waitFor(finished));
    EXPECT_FALSE(finished[0][1].toBool());
    EXPECT_TRUE(finished[0][2].value<std::vector<jx::SubtitleItem>>().empty());
}

TEST(SrtImportJob, CancelBeforeTheResultDropsTheCues) {
    TempDir dir;
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "00:00:01,000 --> 00:00:02,000\ncue\n\n";
    writeFile(dir / "big.srt", big);
    jx::SrtImportJob job(QString::fromStdString((dir / "big.srt").string()));
    QSignalSpy finished(&job, &jx::SrtImportJob::finished);
    job.start();
    job.cancel(); // the flag is read after the parse, so this always lands in time
    ASSERT_TRUE(waitFor(finished));
    EXPECT_FALSE(finished[0][1].toBool());
    EXPECT_TRUE(finished[0][2].value<std::vector<jx::SubtitleItem>>().empty());
    EXPECT_TRUE(finished[0][3].value<std::vector<std::string>>().empty());
}

TEST(SrtImportJob, DestroyingARunningJobWaitsAndDeliversNothing) {
    TempDir dir;
    writeFile(dir / "a.srt", "00:00:01,000 --> 00:00:02,000\nHi\n");
    int delivered = 0;
    {
        auto *job = new jx::SrtImportJob(QString::fromStdString((dir / "a.srt").string()));
        QObject::connect(job, &jx::SrtImportJob::finished, [&] { ++delivered; });
        job->start();
        delete job; // cancels and waits for the worker
    }
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}
