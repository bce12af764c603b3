// Photos of every kind the loader reads, imported the way a drop imports
// them: HEIC (made at test time with libheif's encoder from an ffmpeg PNG)
// comes in at its size with a thumbnail, and a JPEG cut short is refused with
// its reason instead of becoming a grey picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "project/Project.h"
#include "session/ImportController.h"
#include "session/ImportProgressTracker.h"
#include "session/ImportTestSupport.h"
#include "session/SessionqFixture.h"

namespace jx {
namespace {

namespace fs = std::filesystem;

fs::path fixtureDir() { return fs::path(test::fixtures().png.toStdString()).parent_path(); }

// A 640x480 test card (fine detail everywhere, so half the file is half the
// picture) in the format of the name's extension.
fs::path testCard(const std::string &name) {
    const fs::path out = fixtureDir() / name;
    if (!fs::exists(out))
        test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=1", "-frames:v", "1", out.string()});
    return out;
}

std::string heic() {
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (encoder.isEmpty())
        return {};
    const fs::path png = testCard("fidelity-card.png");
    const fs::path out = fixtureDir() / "fidelity-card.heic";
    if (!fs::exists(out) &&
        QProcess::execute(encoder, {QString::fromStdString(png.string()), QStringLiteral("-o"),
                                    QString::fromStdString(out.string())}) != 0)
        return {};
    return out.string();
}

std::string truncatedJpeg() {
    const fs::path whole = testCard("fidelity-card.jpg");
    const fs::path cut = fixtureDir() / "fidelity-card-cut.jpg";
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return cut.string();
}

struct PhotoCase {
    const char *name;
    std::function<std::string()> makeFile;
    int width = 0; // 0: refused
    int height = 0;
    const char *reasonKey = nullptr;
};

void PrintTo(const PhotoCase &c, std::ostream *os) { *os << c.name; }

class PhotoImportTable : public ::testing::TestWithParam<PhotoCase> {
protected:
    test::OpenSessionFixture fx;
};

TEST_P(PhotoImportTable, WhatTheUserSees) {
    const PhotoCase &c = GetParam();
    const std::string file = c.makeFile();
    ASSERT_FALSE(file.empty()) << "the fixture could not be made (heif-enc comes with libheif-examples)";
    ImportController &importer = *fx.session.importer();
    std::vector<std::pair<QString, QString>> failures;
    QObject::connect(&importer, &ImportController::importFailed,
                     [&](const QString &name, const QString &key) { failures.emplace_back(name, key); });

    importer.importBatchToMainTrack({QString::fromStdString(file)}, -1);
    ASSERT_EQ(fx.videoTrack(0).items.size(), 1u) << "the placeholder is in at once";
    ASSERT_TRUE(test::pumpUntil(
        [&] { return !fx.session.importProgress()->active() && importer.runningWorkers() == 0; }));

    if (!c.reasonKey) {
        EXPECT_TRUE(failures.empty());
        ASSERT_EQ(fx.videoTrack(0).items.size(), 1u);
        const MediaInfo &info = fx.videoTrack(0).items[0].mediaInfo;
        EXPECT_EQ(info.imageWidth, c.width);
        EXPECT_EQ(info.imageHeight, c.height);
        const QImage thumb(QString::fromStdString(info.imagePreviewPath));
        EXPECT_FALSE(thumb.isNull()) << "the clip shows a thumbnail";
        return;
    }
    EXPECT_TRUE(fx.videoTrack(0).items.empty()) << "a refused photo leaves no clip";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, QFileInfo(QString::fromStdString(file)).fileName());
    EXPECT_EQ(failures[0].second, QString::fromLatin1(c.reasonKey));
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoImportTable,
    ::testing::Values(PhotoCase{"heic", heic, 640, 480},
                      PhotoCase{"wholeJpeg", [] { return testCard("fidelity-card.jpg").string(); }, 640, 480},
                      PhotoCase{"jpegCutAtHalf", truncatedJpeg, 0, 0, "message.import_failed_damaged"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace jx
