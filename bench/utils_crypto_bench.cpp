// Throughput of the sticker-asset cipher (AES-256-GCM, packed) and of the
// XXH3 content hash used for asset names. Compare with
// `openssl speed -evp aes-256-gcm` and `xxhsum -H3` on the same machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <xxhash.h>

#include "project/AssetImport.h"
#include "utils/AesGcm.h"

namespace {

void BM_GcmEncryptPacked(benchmark::State &state) {
    const jx::ByteVector key(32, 0x11);
    const jx::ByteVector plain(std::size_t(state.range(0)), 0x5a);
    for (auto _ : state) benchmark::DoNotOptimize(jx::aes256GcmEncryptPacked(plain, key.data()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GcmEncryptPacked)->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20);

void BM_GcmDecrypt(benchmark::State &state) {
    const jx::ByteVector key(32, 0x11);
    const auto packed = *jx::aes256GcmEncryptPacked(jx::ByteVector(std::size_t(state.range(0)), 0x5a), key.data());
    const jx::ByteVector cipher(packed.begin() + 12, packed.end() - 16);
    for (auto _ : state)
        benchmark::DoNotOptimize(jx::aes256GcmDecrypt(cipher, key.data(), packed.data(), packed.data() + packed.size() - 16));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GcmDecrypt)->Arg(1 << 20)->Arg(16 << 20);

void BM_Xxh3Memory(benchmark::State &state) {
    const std::string data(std::size_t(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_64bits(data.data(), data.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Xxh3Memory)->Arg(64 << 10)->Arg(16 << 20);

// The import path's streaming hash over a (page-cached) file in 64 KiB reads.
void BM_Xxh3File(benchmark::State &state) {
    const auto path = std::filesystem::temp_directory_path() / ("jx_xxh3_bench_" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, 'y');
        for (int i = 0; i < state.range(0); ++i) out.write(block.data(), std::streamsize(block.size()));
    }
    for (auto _ : state) benchmark::DoNotOptimize(jx::fileContentHash(path));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * (1 << 20));
    std::filesystem::remove(path);
}
BENCHMARK(BM_Xxh3File)->Arg(64);

} // namespace

BENCHMARK_MAIN();
