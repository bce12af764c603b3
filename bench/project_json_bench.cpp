// Cost of reading and writing a large page (2,000 slices with keyframes)
// through the page records, against a plain nlohmann-json parse and dump of
// the same document. Each benchmark reports bytes per second and "s_per_MB".
// The file variants add the atomic write (temporary file, fsync, backup copy,
// rename) and the file read.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "project/JsonFieldAccess.h"
#include "project/PageState.h"
#include "utils/JsonFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kProjectDir = "/bench/project";
constexpr int kSlices = 2000;
constexpr int kKeyframesPerSlice = 4;

jx::PageState largePage() {
    jx::PageState page;
    page.renderRatioWidth = 1920;
    page.renderRatioHeight = 1080;
    jx::VideoTrack main{"main-track", 0, false, false, {}};
    int64_t start = 0;
    for (int i = 0; i < kSlices; ++i) {
        jx::VideoSlice s;
        s.uuid = "00000000-0000-0000-0000-" + std::to_string(100000000000 + i);
        s.startTimeUs = start;
        s.displayDurationUs = s.durationUsWithSpeed = 2000000;
        s.endUs = 2000000;
        start += s.displayDurationUs;
        s.mediaInfo.type = 1000;
        s.mediaInfo.imagePath = std::string(kProjectDir) + "/Asset/clip" + std::to_string(i % 50) + ".mp4";
        s.mediaInfo.imageWidth = 1920;
        s.mediaInfo.imageHeight = 1080;
        s.mediaInfo.durationUs = 60000000;
        s.transition.type = 3;
        s.transition.intervalUs = 500000;
        s.mask.type = 2;
        for (int k = 0; k < kKeyframesPerSlice; ++k) {
            jx::Keyframe f;
            f.type = 1;
            f.timeOffsetUs = k * 500000;
            f.positionX = 0.1 * k;
            f.positionY = 0.2 + 0.05 * k;
            f.scale = 1.0 + 0.1 * k;
            f.radians = 0.01 * k;
            f.alpha = 1.0 - 0.1 * k;
            f.interpolateType = f.interpolateTypeRaw = k % 4;
            s.keyframeContext.keyframeArray.push_back(f);
        }
        main.items.push_back(std::move(s));
    }
    page.videoTracks.push_back(std::move(main));
    return page;
}

// The page as its file holds it, built once.
const std::string &pageText() {
    static const std::string text = [] {
        jx::ScopedProjectDirectory scope(kProjectDir);
        nlohmann::json j;
        to_json(j, largePage());
        return jx::serializeJsonDocument(j);
    }();
    return text;
}

void report(benchmark::State &state) {
    const auto bytes = static_cast<double>(pageText().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["s_per_MB"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB"] = bytes / 1e6;
}

void BM_PlainParse(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(pageText()));
    report(state);
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

void BM_PageRead(benchmark::State &state) {
    jx::ScopedProjectDirectory scope(kProjectDir);
    for (auto _ : state) {
        jx::PageState page;
        from_json(nlohmann::json::parse(pageText()), page);
        benchmark::DoNotOptimize(page);
    }
    report(state);
}
BENCHMARK(BM_PageRead)->Unit(benchmark::kMillisecond);

void BM_PlainDump(benchmark::State &state) {
    const nlohmann::json j = nlohmann::json::parse(pageText());
    for (auto _ : state)
        benchmark::DoNotOptimize(j.dump(2));
    report(state);
}
BENCHMARK(BM_PlainDump)->Unit(benchmark::kMillisecond);

void BM_PageWrite(benchmark::State &state) {
    jx::ScopedProjectDirectory scope(kProjectDir);
    jx::PageState page;
    from_json(nlohmann::json::parse(pageText()), page);
    for (auto _ : state) {
        nlohmann::json j;
        to_json(j, page);
        benchmark::DoNotOptimize(jx::serializeJsonDocument(j));
    }
    report(state);
}
BENCHMARK(BM_PageWrite)->Unit(benchmark::kMillisecond);

struct BenchFolder {
    BenchFolder() : path(fs::temp_directory_path() / ("jx-project-json-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void BM_PlainFileWrite(benchmark::State &state) {
    BenchFolder folder;
    const nlohmann::json j = nlohmann::json::parse(pageText());
    for (auto _ : state) {
        std::ofstream out(folder.path / "step.json", std::ios::binary | std::ios::trunc);
        out << j.dump(2);
    }
    report(state);
}
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond);

void BM_PageFileWriteAtomic(benchmark::State &state) {
    BenchFolder folder;
    jx::ScopedProjectDirectory scope(kProjectDir);
    jx::PageState page;
    from_json(nlohmann::json::parse(pageText()), page);
    for (auto _ : state) {
        nlohmann::json j;
        to_json(j, page);
        if (!jx::writeJsonToFile(folder.path / "step.json", j))
            state.SkipWithError("write failed");
    }
    report(state);
}
BENCHMARK(BM_PageFileWriteAtomic)->Unit(benchmark::kMillisecond);

void BM_PlainFileParse(benchmark::State &state) {
    BenchFolder folder;
    std::ofstream(folder.path / "step.json", std::ios::binary) << pageText();
    for (auto _ : state) {
        std::ifstream in(folder.path / "step.json", std::ios::binary);
        benchmark::DoNotOptimize(nlohmann::json::parse(in));
    }
    report(state);
}
BENCHMARK(BM_PlainFileParse)->Unit(benchmark::kMillisecond);

void BM_PageFileRead(benchmark::State &state) {
    BenchFolder folder;
    std::ofstream(folder.path / "step.json", std::ios::binary) << pageText();
    jx::ScopedProjectDirectory scope(kProjectDir);
    for (auto _ : state) {
        jx::PageState page;
        from_json(*jx::readJsonFromFile(folder.path / "step.json"), page);
        benchmark::DoNotOptimize(page);
    }
    report(state);
}
BENCHMARK(BM_PageFileRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
