// Cost of one info line through a rotating file sink, the path every log call takes.

#include <benchmark/benchmark.h>

#include <filesystem>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "utils/Log.h"

static void BM_InfoLineToRotatingFile(benchmark::State &state) {
    const auto dir = std::filesystem::temp_directory_path() / "jx-bench-log";
    std::filesystem::create_directories(dir);
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((dir / "bench.log").string(),
                                                                       jx::kLogMaxFileSize, jx::kLogMaxFiles);
    spdlog::logger logger("bench", sink);
    logger.set_pattern(jx::kLogPattern, spdlog::pattern_time_type::local);
    int i = 0;
    for (auto _ : state) SPDLOG_LOGGER_INFO(&logger, "EditorSession::bench: uuid={} value={}", "0f3c", ++i);
    logger.flush();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InfoLineToRotatingFile);

BENCHMARK_MAIN();
