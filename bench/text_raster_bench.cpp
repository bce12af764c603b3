// Cost of one keystroke in a caption: the shared rasterizer draws the changed
// text (a cache miss each time, as typing makes) and measures its layer box,
// reported as a ratio to drawing the same text with a bare QPainter into a
// QImage in the same run, so the figure holds across machines.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "project/SubtitleTextStyle.h"
#include "render/TextRasterizer.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CaptionKeystroke(benchmark::State &state) {
    jx::SubtitleTextStyle style;
    style.fontPointSize = 36;
    style.borderEnabled = true;
    style.shadowEnabled = true;
    style.backgroundEnabled = true;
    const jx::TextRasterStyle raster = jx::textRasterStyleForSubtitle(style, 1080);
    jx::TextRasterizer rasterizer;
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(int(raster.fontPointSize));
    const std::string base = "The quick brown fox jumps over the lazy dog ";
    int64_t sharedNs = 0, bareNs = 0;
    size_t n = 0;
    for (auto _ : state) {
        // A new text each time: what a keystroke gives the cache.
        const std::string text = base + std::to_string(n++);
        auto t0 = Clock::now();
        jx::TextLayerSize size;
        benchmark::DoNotOptimize(jx::textLayerSizePx(rasterizer, text, raster, style.fontPointSize, &size, false));
        auto t1 = Clock::now();
        const QString qtext = QString::fromStdString(text);
        const QFontMetrics metrics(font);
        QImage image(metrics.horizontalAdvance(qtext) + 2, metrics.height() + 2,
                     QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(1, 1 + metrics.ascent(), qtext);
        }
        benchmark::DoNotOptimize(image.constBits());
        auto t2 = Clock::now();
        sharedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
        bareNs += std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count();
    }
    state.counters["shared_us"] = n ? sharedNs / 1000.0 / double(n) : 0.0;
    state.counters["bare_qpainter_us"] = n ? bareNs / 1000.0 / double(n) : 0.0;
    state.counters["ratio"] = bareNs > 0 ? double(sharedNs) / double(bareNs) : 0.0;
}
BENCHMARK(BM_CaptionKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
