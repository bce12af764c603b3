// Time from process start to the first frame of the main window, measured on
// the real program under a virtual X server (run through scripts/bench.sh).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

static void BM_StartToFirstFrame(benchmark::State &state) {
    const std::string home = (std::filesystem::temp_directory_path() / "jx-startup-bench").string();
    const std::string cmd = "env XDG_DATA_HOME=" + home + "/data XDG_CONFIG_HOME=" + home +
                            "/config XDG_RUNTIME_DIR=" + home + "/run SDL_AUDIODRIVER=dummy "
                            "JX_BENCH_QUIT_AFTER_FIRST_FRAME=1 " JX_BUILD_BIN_DIR "/dezoruza >/dev/null 2>&1";
    std::filesystem::create_directories(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError("the program did not start (is a display or xvfb-run present?)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
