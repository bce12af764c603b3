// The photo probe answers for every format the loader decodes, from the
// header where it can, and tells a damaged JPEG from an unreadable file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>

#include "render/PhotoProbe.h"
#include "support/MediaFixtures.h"

namespace jx {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string &name) {
    const fs::path dir = fs::temp_directory_path() / ("jx-probe-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

std::string card(const std::string &name, const std::string &size) {
    const fs::path out = scratch(name);
    if (!fs::exists(out))
        test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=1", "-frames:v", "1", out.string()});
    return out.string();
}

std::string writeText(const std::string &name, const std::string &text) {
    const fs::path out = scratch(name);
    std::ofstream(out, std::ios::binary) << text;
    return out.string();
}

struct ProbeCase {
    const char *name;
    std::function<std::string()> make;
    PhotoProbe::Status status;
    int width = 0, height = 0;
};

void PrintTo(const ProbeCase &c, std::ostream *os) { *os << c.name; }

class PhotoProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(PhotoProbeTable, SizeOrReason) {
    const ProbeCase &c = GetParam();
    const std::string file = c.make();
    ASSERT_FALSE(file.empty()) << "the fixture could not be made (ffmpeg, heif-enc)";
    const PhotoProbe probe = probePhoto(file);
    EXPECT_EQ(probe.status, c.status);
    EXPECT_EQ(probe.width, c.width);
    EXPECT_EQ(probe.height, c.height);
    if (c.status == PhotoProbe::Status::Damaged) {
        EXPECT_FALSE(probe.detail.empty()) << "the decoder's words are kept for the log";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoProbeTable,
    ::testing::Values(
        ProbeCase{"jpeg", [] { return card("whole.jpg", "320x240"); }, PhotoProbe::Status::Ok, 320, 240},
        ProbeCase{"jpegCutAtHalf",
                  [] {
                      std::ifstream in(card("whole.jpg", "320x240"), std::ios::binary);
                      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                      return writeText("cut.jpg", bytes.substr(0, bytes.size() / 2));
                  },
                  PhotoProbe::Status::Damaged},
        ProbeCase{"png", [] { return card("still.png", "200x100"); }, PhotoProbe::Status::Ok, 200, 100},
        ProbeCase{"heic",
                  [] {
                      const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
                      if (encoder.isEmpty()) return std::string();
                      const std::string out = scratch("still.heic").string();
                      if (QProcess::execute(encoder, {QString::fromStdString(card("for-heic.png", "320x240")),
                                                      QStringLiteral("-o"), QString::fromStdString(out)}) != 0)
                          return std::string();
                      return out;
                  },
                  PhotoProbe::Status::Ok, 320, 240},
        ProbeCase{"svgWithoutSize",
                  [] { return writeText("nosize.svg", "\xEF\xBB\xBF\n  <svg xmlns=\"http://www.w3.org/2000/svg\"/>"); },
                  PhotoProbe::Status::Ok, 1080, 1080},
        ProbeCase{"textAsPhoto", [] { return writeText("notes.png", "plain text, not a picture\n"); },
                  PhotoProbe::Status::Unreadable},
        ProbeCase{"missing", [] { return scratch("missing.jpg").string(); }, PhotoProbe::Status::Unreadable}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace jx
