// The cover's CPU colour filter: each grading step on known colours, the HSL
// channel weights, the lookup table and what the image keeps (alpha, format).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <filesystem>

#include "session/CoverFilterCpu.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace {

enum { Exposure, Contrast, Brightness, Saturation, Vibrance, Tempture, Vignette, Sharpness, Hue, Highlight, Shadow,
       NoiseReduction };

struct Triple {
    float r, g, b;
};

Triple grade(Triple c, std::array<float, 12> a, std::array<float, 24> hsl = {}, float u = 0.5f, float v = 0.5f,
             Triple n = {0, 0, 0}) {
    jx::gradeRgbTriple(c.r, c.g, c.b, a, hsl, u, v, n.r, n.g, n.b);
    return c;
}

std::array<float, 12> only(int index, float value) {
    std::array<float, 12> a{};
    a[index] = value;
    return a;
}

float hueDegrees(Triple c) {
    return QColor::fromRgbF(c.r, c.g, c.b).hslHueF() * 360.0f;
}

// An identity table in the 8 x 8 tile layout of 512 x 512.
QImage identityLut() {
    QImage lut(512, 512, QImage::Format_RGB888);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int n = (y / 64) * 8 + x / 64;
            lut.setPixel(x, y, qRgb((x % 64) * 255 / 63, (y % 64) * 255 / 63, n * 255 / 63));
        }
    return lut;
}

} // namespace

TEST(CoverFilterCpu, GradingStepsOnKnownColours) {
    struct Case {
        const char *name;
        Triple in;
        std::array<float, 12> adjusts;
        Triple expected;
    } cases[] = {
        {"contrast +1 stretches by 1.2", {0.25f, 0.5f, 0.75f}, only(Contrast, 1.0f), {0.2f, 0.5f, 0.8f}},
        {"contrast -1 squeezes by 0.8", {0.25f, 0.5f, 0.75f}, only(Contrast, -1.0f), {0.3f, 0.5f, 0.7f}},
        {"exposure +1 doubles", {0.25f, 0.3f, 0.4f}, only(Exposure, 1.0f), {0.5f, 0.6f, 0.8f}},
        {"brightness adds half", {0.25f, 0.3f, 0.95f}, only(Brightness, 0.2f), {0.35f, 0.4f, 1.0f}},
        {"saturation -1 is grey", {1.0f, 0.0f, 0.0f}, only(Saturation, -1.0f), {0.2125f, 0.2125f, 0.2125f}},
        {"shadow -1 changes nothing", {0.2f, 0.3f, 0.4f}, only(Shadow, -1.0f), {0.2f, 0.3f, 0.4f}},
        {"tiny values are skipped", {0.2f, 0.3f, 0.4f}, only(Contrast, 0.0009f), {0.2f, 0.3f, 0.4f}},
        {"sharpness against the neighbours", {0.5f, 0.5f, 0.5f}, only(Sharpness, 0.25f), {0.66f, 0.66f, 0.66f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Triple out = grade(c.in, c.adjusts, {}, 0.5f, 0.5f, {0.4f, 0.4f, 0.4f});
        EXPECT_NEAR(out.r, c.expected.r, 1e-5);
        EXPECT_NEAR(out.g, c.expected.g, 1e-5);
        EXPECT_NEAR(out.b, c.expected.b, 1e-5);
    }
}

TEST(CoverFilterCpu, HighlightActsByMagnitudeAndShadowLightensDarkPixels) {
    const Triple plus = grade({0.98f, 0.95f, 0.92f}, only(Highlight, 0.5f));
    const Triple minus = grade({0.98f, 0.95f, 0.92f}, only(Highlight, -0.5f));
    EXPECT_FLOAT_EQ(plus.r, minus.r);
    EXPECT_FLOAT_EQ(plus.b, minus.b);
    EXPECT_LT(plus.r, 0.98f) << "bright pixels are pulled down";
    const Triple lifted = grade({0.1f, 0.1f, 0.1f}, only(Shadow, 1.0f));
    EXPECT_GT(lifted.r, 0.1f);
}

TEST(CoverFilterCpu, VignetteDarkensCornersOnlyAndSparesTheCentre) {
    const Triple corner = grade({0.8f, 0.8f, 0.8f}, only(Vignette, 1.0f), {}, 0.0f, 0.0f);
    const Triple centre = grade({0.8f, 0.8f, 0.8f}, only(Vignette, 1.0f), {}, 0.5f, 0.5f);
    const Triple white = grade({0.2f, 0.2f, 0.2f}, only(Vignette, -1.0f), {}, 0.0f, 0.0f);
    // d = 0.7071, start 0.25: smoothstep 0.979 of the way to black or white.
    EXPECT_NEAR(corner.r, 0.0167f, 1e-3);
    EXPECT_FLOAT_EQ(centre.r, 0.8f);
    EXPECT_NEAR(white.r, 0.9833f, 1e-3);
    // A 1 x 1 image sits at the centre: unchanged.
    jx::CoverFilterParams p;
    p.enabled = true;
    p.adjusts[Vignette] = 1.0f;
    QImage one(1, 1, QImage::Format_RGB888);
    one.setPixel(0, 0, qRgb(200, 100, 50));
    EXPECT_EQ(jx::applyCoverFilterCpu(one, p).pixel(0, 0), qRgb(200, 100, 50));
}

TEST(CoverFilterCpu, HslChannelsWeighOverlappingHueRanges) {
    // A colour of hue 5 degrees: red's plateau and half-way up orange's rise.
    const QColor five = QColor::fromHslF(5.0f / 360.0f, 0.8f, 0.5f);
    const Triple in{float(five.redF()), float(five.greenF()), float(five.blueF())};
    std::array<float, 24> red{};
    red[0] = 0.4f; // +10 degrees at weight 1
    EXPECT_NEAR(hueDegrees(grade(in, {}, red)), 15.0f, 0.3f);
    std::array<float, 24> orange{};
    orange[3] = 0.4f; // +6 degrees at weight 0.5
    EXPECT_NEAR(hueDegrees(grade(in, {}, orange)), 8.0f, 0.3f);
    // Grey has no saturation to move.
    std::array<float, 24> all{};
    all.fill(0.9f);
    const Triple grey = grade({0.4f, 0.4f, 0.4f}, {}, all);
    EXPECT_FLOAT_EQ(grey.r, 0.4f);
    EXPECT_FLOAT_EQ(grey.b, 0.4f);
}

TEST(CoverFilterCpu, LookupTableLoadsOnlyPngAndIntensityMixesIt) {
    jx::test::TempDir dir;
    const std::string png = (dir / "identity.PNG").string();
    ASSERT_TRUE(identityLut().save(QString::fromStdString(png), "PNG"));
    QImage src(16, 8, QImage::Format_RGB888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) src.setPixel(x, y, qRgb(x * 16, y * 30, 255 - x * 10));

    jx::CoverFilterParams p;
    p.enabled = true;
    p.lutPath = png;
    ASSERT_TRUE(jx::coverFilterIsActive(p));
    for (float intensity : {1.0f, 1.7f}) {
        p.intensity = intensity;
        const QImage out = jx::applyCoverFilterCpu(src, p);
        for (int x = 0; x < 16; ++x) {
            EXPECT_NEAR(qRed(out.pixel(x, 3)), qRed(src.pixel(x, 3)), 2);
            EXPECT_NEAR(qBlue(out.pixel(x, 3)), qBlue(src.pixel(x, 3)), 2);
        }
    }
    p.intensity = 0.0f;
    EXPECT_EQ(jx::applyCoverFilterCpu(src, p), src);

    jx::test::LogCapture log;
    p.intensity = 1.0f;
    p.lutPath = (dir / "look.cube").string();
    const QImage unchanged = jx::applyCoverFilterCpu(src, p);
    EXPECT_EQ(unchanged.format(), QImage::Format_RGB888);
    EXPECT_EQ(unchanged, src);
    EXPECT_TRUE(log.contains("not loadable on CPU path; applying adjust+HSL only"));
}

TEST(CoverFilterCpu, AlphaIsKeptAndInactiveFiltersReturnACopy) {
    QImage src(4, 4, QImage::Format_ARGB32);
    for (int i = 0; i < 16; ++i) src.setPixel(i % 4, i / 4, qRgba(100, 150, 200, i * 16));
    jx::CoverFilterParams p;
    p.enabled = true;
    p.adjusts[Brightness] = 0.2f;
    const QImage out = jx::applyCoverFilterCpu(src, p);
    ASSERT_TRUE(out.hasAlphaChannel());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(qAlpha(out.pixel(i % 4, i / 4)), i * 16);
    EXPECT_EQ(jx::applyCoverFilterCpu(src.convertToFormat(QImage::Format_RGB32), p).format(),
              QImage::Format_RGB888);

    p.enabled = false;
    EXPECT_FALSE(jx::coverFilterIsActive(p));
    EXPECT_EQ(jx::applyCoverFilterCpu(src, p), src);
    EXPECT_TRUE(jx::applyCoverFilterCpu(QImage(), p).isNull());
}
