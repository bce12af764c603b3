// Time of one home list refresh on the GUI thread: read the index, one
// brief and a few stats per project, sort, reset both list models. Fixtures
// of 100 projects (the project limit) and 1,000 (imports may pass the limit),
// a third of them with a cover and a tenth in the trash. The goal for 100 is
// well under 50 ms. A bare stat-and-read loop over the same folders is the
// reference for what the file system alone costs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>

#include "project/ProjectMetaIndex.h"
#include "ui/home/viewmodel/HomeViewModel.h"

namespace fs = std::filesystem;

namespace {

fs::path benchHome() {
    static const fs::path home = [] {
        fs::path p = fs::temp_directory_path() / ("jx-home-bench-" + std::to_string(::getpid()));
        fs::create_directories(p / "data");
        return p;
    }();
    return home;
}

fs::path makeFixture(int count) {
    const fs::path root = benchHome() / ("projects-" + std::to_string(count));
    jx::ProjectMetaIndex index;
    if (!fs::exists(root)) {
        for (int i = 0; i < count; ++i) {
            const fs::path dir = root / std::to_string(1700000000000LL + i);
            fs::create_directories(dir);
            std::ofstream(dir / "brief.json")
                << "{\"name\":\"Project " << i << "\",\"createTimeMs\":" << 1700000000000LL + i
                << ",\"lastModifiedTimeMs\":" << 1700000000000LL + i * 1000 << ",\"durationMs\":" << i * 1000
                << ",\"clipCount\":" << i % 9 << ",\"deletedAtMs\":" << (i % 10 == 0 ? 1800000000000LL : 0)
                << ",\"briefSteps\":[\"BriefSteps/steps.json\"],\"latestPageLocalID\":\"page\"}";
            if (i % 3 == 0) {
                fs::create_directories(dir / "Cover");
                std::ofstream(dir / "Cover" / "cover.png") << "png";
            }
        }
    }
    for (const auto &e : fs::directory_iterator(root)) index.upsert({e.path().filename().string(), e.path()});
    index.save();
    return root;
}

void BM_HomeRefresh(benchmark::State &state) {
    const fs::path root = makeFixture(int(state.range(0)));
    jx::HomeViewModel::Services s;
    s.saveRoot = [root] { return QString::fromStdString(root.string()); };
    s.defaultProjectsRoot = root;
    s.nowMs = [] { return std::int64_t(1800000000000LL + 1000); };
    jx::HomeViewModel vm(std::move(s));
    for (auto _ : state) {
        vm.refreshProjects();
        benchmark::DoNotOptimize(vm.totalProjectCount());
    }
    state.counters["projects"] = double(vm.totalProjectCount());
}
BENCHMARK(BM_HomeRefresh)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BareStatAndReadLoop(benchmark::State &state) {
    const fs::path root = makeFixture(int(state.range(0)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto &e : fs::directory_iterator(root)) {
            std::error_code ec;
            if (!fs::is_directory(e.path(), ec)) continue;
            std::ifstream in(e.path() / "brief.json");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += text.size() + fs::exists(e.path() / "Cover" / "cover.png", ec);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareStatAndReadLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // A private data root: the benchmark writes its own project index there.
    setenv("HOME", benchHome().c_str(), 1);
    setenv("XDG_DATA_HOME", (benchHome() / "data").c_str(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("JX"));
    QCoreApplication::setApplicationName(QStringLiteral("JX"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchHome(), ec);
    return 0;
}
