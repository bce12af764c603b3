// Every kind of source arrives in the one colour convention (BT.709, limited
// range), whatever it was made with: pictures generated with the ffmpeg CLI
// from known colours, each with a different tagging, are decoded by the
// reader the preview and the export draw from, and read back with the
// convention's inverse (the draw programs' matrix). Each colour must come
// back within 6 of 255 per channel: two 8-bit quantisations (the file's and
// the conversion's) and 4:2:0 chroma of a flat field; a wrong matrix or range
// is off by 20 to 60.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include <QImage>

#include "core/ColorMatrix.h"
#include "core/MediaSourceReader.h"
#include "render/PhotoLoader.h"
#include "support/MediaFixtures.h"

namespace jx {
namespace {

namespace fs = std::filesystem;

constexpr int kTolerance = 6;

struct Colour {
    const char *hex; // as ffmpeg's colour source takes it
    int r, g, b;
};

const Colour kColours[] = {
    {"0x00FF00", 0, 255, 0},     {"0xFF0000", 255, 0, 0},     {"0x0000FF", 0, 0, 255},
    {"0xC08040", 192, 128, 64},  {"0x40C0A0", 64, 192, 160},  {"0xF0F0F0", 240, 240, 240},
};

struct SourceCase {
    const char *name;
    int width, height;
    const char *extension;
    std::vector<std::string> encode; // filter and codec arguments after the input
};

fs::path makeSource(const SourceCase &c, const Colour &colour) {
    const fs::path out = fs::temp_directory_path() /
                         ("jx-colour-" + std::to_string(::getpid()) + "-" + c.name + "-" + (colour.hex + 2) +
                          c.extension);
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "color=c=" + std::string(colour.hex) + ":size=" + std::to_string(c.width) + "x" +
                                         std::to_string(c.height) + ":rate=25:duration=0.08",
                                     "-frames:v", "2"};
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    args.push_back(out.string());
    return test::runFfmpeg(args) ? out : fs::path();
}

// The colour the draw programs show for the middle of the frame.
colour::Rgb8 shownColour(const VideoFrameYuv420 &f) {
    const int x = f.width / 2, y = f.height / 2;
    const int luma = f.planes[0][std::size_t(f.strides[0]) * y + x];
    int u, v;
    if (f.isNv12) {
        const uint8_t *uv = f.planes[1].data() + std::size_t(f.strides[1]) * (y / 2) + (x / 2) * 2;
        u = uv[0];
        v = uv[1];
    } else {
        u = f.planes[1][std::size_t(f.strides[1]) * (y / 2) + x / 2];
        v = f.planes[2][std::size_t(f.strides[2]) * (y / 2) + x / 2];
    }
    return colour::yuvToRgb8(luma, u, v);
}

void expectNear(const colour::Rgb8 &got, const Colour &want) {
    EXPECT_NEAR(got.r, want.r, kTolerance) << want.hex;
    EXPECT_NEAR(got.g, want.g, kTolerance) << want.hex;
    EXPECT_NEAR(got.b, want.b, kTolerance) << want.hex;
}

class SourceColourTable : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceColourTable, DecodesToTheGeneratingColours) {
    const SourceCase &c = GetParam();
    for (const Colour &colour : kColours) {
        SCOPED_TRACE(colour.hex);
        const fs::path file = makeSource(c, colour);
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make " << c.name;
        MediaSourceReader reader;
        ASSERT_EQ(reader.open(file.string()), 0);
        VideoFrameYuv420 frame;
        ASSERT_EQ(reader.readVideoFrameAtNativeSize(0, &frame), 0);
        expectNear(shownColour(frame), colour);
        fs::remove(file);
    }
}

const std::vector<std::string> kLossless = {"-c:v", "ffv1"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceColourTable,
    ::testing::Values(
        SourceCase{"bt601Limited", 640, 480, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-colorspace",
                         "smpte170m", "-color_range", "tv"},
                        kLossless)},
        // Tagged BT.601 at HD size: the tag wins over the size default.
        SourceCase{"bt601LimitedHd", 1280, 720, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-colorspace",
                         "smpte170m", "-color_range", "tv"},
                        kLossless)},
        SourceCase{"bt709Limited", 1280, 720, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
                         "-color_range", "tv"},
                        kLossless)},
        SourceCase{"bt709FullRange", 1280, 720, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt709:out_range=pc,format=yuv420p", "-colorspace", "bt709",
                         "-color_range", "pc"},
                        kLossless)},
        SourceCase{"jpegRangeFormat", 640, 480, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p"}, kLossless)},
        SourceCase{"untaggedSd", 640, 480, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p"}, kLossless)},
        SourceCase{"untaggedHd", 1280, 720, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"}, kLossless)},
        SourceCase{"tenBit", 1280, 720, ".mkv",
                   with({"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p10le", "-colorspace",
                         "bt709", "-color_range", "tv"},
                        kLossless)},
        SourceCase{"h264Bt601", 640, 480, ".mp4",
                   {"-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-colorspace", "smpte170m",
                    "-color_range", "tv", "-c:v", "libx264", "-qp", "0"}},
        // GIF's palette made from the picture, so the file holds the colour itself.
        SourceCase{"gif", 320, 240, ".gif", {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse"}},
        SourceCase{"rgbVideo", 320, 240, ".mkv", {"-pix_fmt", "bgr0", "-c:v", "ffv1"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A PNG photo goes through the photo loader and its conversion into the
// same convention.
TEST(SourceColourTable, PngPhotoConvertsOnceIntoTheConvention) {
    for (const Colour &colour : kColours) {
        SCOPED_TRACE(colour.hex);
        const SourceCase png{"png", 64, 48, ".png", {"-update", "1"}};
        const fs::path file = makeSource(png, colour);
        ASSERT_FALSE(file.empty());
        RgbaPremulImage pixels;
        ASSERT_TRUE(loadPhotoToRgbaPremul(file.string(), &pixels, 0, nullptr));
        VideoFrameYuv420 frame;
        ASSERT_TRUE(convertRgbaPremulToYuv420(pixels, &frame));
        expectNear(shownColour(frame), colour);
        fs::remove(file);
    }
}

} // namespace
} // namespace jx
