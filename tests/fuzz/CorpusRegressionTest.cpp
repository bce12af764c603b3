// Every input of the fuzz corpora, fed through the fuzz targets' entry
// functions in the normal build: inputs that once crashed stay fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> corpusFiles(const char *name) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(fs::path(JX_FUZZ_CORPUS_DIR) / name))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void runCorpus(const char *name, int (*entry)(const std::uint8_t *, std::size_t)) {
    const std::vector<fs::path> files = corpusFiles(name);
    ASSERT_FALSE(files.empty()) << "the " << name << " corpus is missing";
    const auto level = spdlog::get_level();
    jx::fuzz::silenceLogs();
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = bytesOf(file);
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()), 0);
    }
    spdlog::set_level(level);
}

} // namespace

TEST(FuzzCorpus, ProjectStepInputsOpenRepairBuildAndResaveUnchanged) {
    runCorpus("project", jx::fuzz::runProjectStepInput);
}

TEST(FuzzCorpus, PackageInputsNeverWriteOutsideTheirTarget) { runCorpus("package", jx::fuzz::runPackageInput); }
