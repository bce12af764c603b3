// What prepares the compositor's input: a big photo decoded at preview size
// through the reader versus decoded whole and shrunk, the RGBA to YUV
// conversion, the CPU background blur of a live frame, and layer placement.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "render/CanvasBackground.h"
#include "render/LayerGeometry.h"
#include "render/PhotoLoader.h"

namespace {

const std::string &bigJpeg() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.filePath("big.jpg").toStdString();
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        img.save(QString::fromStdString(p), "JPEG", 90);
        return p;
    }();
    return path;
}

void PhotoBoundedByTheReader(benchmark::State &state) {
    const std::string &path = bigJpeg();
    for (auto _ : state) {
        jx::RgbaPremulImage out;
        benchmark::DoNotOptimize(jx::loadPhotoToRgbaPremul(path, &out, 1568, nullptr));
    }
}
BENCHMARK(PhotoBoundedByTheReader)->Unit(benchmark::kMillisecond);

void PhotoDecodedWholeThenShrunk(benchmark::State &state) {
    const std::string &path = bigJpeg();
    for (auto _ : state) {
        jx::RgbaPremulImage out = jx::rgbaPremulImageFromQImage(QImage(QString::fromStdString(path)));
        benchmark::DoNotOptimize(out.downscaleToMaxLongEdge(1568));
    }
}
BENCHMARK(PhotoDecodedWholeThenShrunk)->Unit(benchmark::kMillisecond);

void RgbaToYuv420At1568(benchmark::State &state) {
    jx::RgbaPremulImage img;
    img.width = 1568;
    img.height = 1176;
    img.bytes.assign(std::size_t(img.width) * std::size_t(img.height) * 4u, 128);
    jx::VideoFrameYuv420 out;
    for (auto _ : state) benchmark::DoNotOptimize(jx::convertRgbaPremulToYuv420(img, &out));
}
BENCHMARK(RgbaToYuv420At1568)->Unit(benchmark::kMillisecond);

void LiveFrameBackgroundBlur(benchmark::State &state) {
    jx::VideoFrameYuv420 frame;
    jx::initBlackYuv420(&frame, 1920, 1080);
    std::vector<uint8_t> out, scratch;
    int w = 0, h = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            jx::yuvFrameToBlurredRgba(frame, int(state.range(0)), out, w, h, scratch));
    }
}
BENCHMARK(LiveFrameBackgroundBlur)->Arg(0)->Arg(40)->Arg(100)->Unit(benchmark::kMicrosecond);

void LayerPlacement(benchmark::State &state) {
    jx::TransformModel t;
    t.scale = 0.7;
    t.rotationDeg = 33;
    t.offsetXBase375 = 12;
    for (auto _ : state) {
        const jx::LayerBounds b = jx::layerBoundsPx(1920, 1080, 4000, 3000, t, {}, true);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(LayerPlacement);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
