#include "fuzz/FuzzEntries.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/spdlog.h>

#include "project/LayerBuilder.h"
#include "project/PageRepairs.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "utils/JsonFile.h"
#include "utils/ZipCryptoExtractor.h"

namespace fs = std::filesystem;

namespace jx::fuzz {

namespace {

[[noreturn]] void invariantBroken(const char *what, const std::string &detail) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n%s\n", what, detail.substr(0, 4000).c_str());
    std::fflush(stderr);
    std::abort();
}

// A private folder for the process, removed at exit.
const fs::path &workFolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "jx-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            invariantBroken("cannot create a work folder", pattern);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(workFolder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// The lines around the first difference of two texts, for the crash report.
std::string firstDifference(const std::string &a, const std::string &b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t from = a.rfind('\n', at > 300 ? at - 300 : 0);
    const std::size_t start = from == std::string::npos ? 0 : from;
    return "first save:\n" + a.substr(start, at - start + 300) + "\n---- second save:\n" +
           (b.empty() ? std::string("(refused)") : b.substr(start, at - start + 300));
}

void writeBytes(const fs::path &path, const std::uint8_t *data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// A project folder made once; every input replaces its step file.
struct StepFixture {
    fs::path root;
    fs::path stepFile;
};

const StepFixture &stepFixture() {
    static const StepFixture fixture = [] {
        ProjectFileManager files;
        files.setClock([] { return int64_t{1700000000000}; });
        if (!files.createProject(workFolder(), "fuzz", 1080, 1920))
            invariantBroken("cannot create the fixture project", workFolder().string());
        return StepFixture{files.root(), files.root() / files.pageId() / files.pageMeta().steps.back()};
    }();
    return fixture;
}

// What opening the step file yields, as the text a save writes; empty when
// the open refuses the file or the page cannot be serialised.
std::string openAndExercise(const StepFixture &fixture, bool exercise) {
    Project project;
    if (!project.open(fixture.root))
        return {};
    project.normalizeMainTrackLeadingGap();
    const PageState &page = project.page();
    checkMainTrackContiguity(page, "fuzz");
    if (exercise) {
        const std::vector<CompositionLayer> layers = buildAllLayers(page);
        buildTransitionWindows(page);
        std::vector<int64_t> times = {0, 1, -1, page.mDurationMs * 1000 / 2, page.mDurationMs * 1000,
                                      std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
        for (size_t i = 0; i < layers.size() && i < 16; ++i) {
            times.push_back(layers[i].startUs);
            times.push_back(layers[i].endUs);
            times.push_back(layers[i].startUs / 2 + layers[i].endUs / 2);
        }
        for (const int64_t t : times) {
            compositionFrameAt(page, layers, t);
            edgeTransitionStateAt(page, t);
        }
    }
    try {
        return serializeJsonDocument(stepFileJson(page, fixture.root));
    } catch (const std::exception &) {
        return {}; // a save refuses such a page with a logged error
    }
}

} // namespace

void silenceLogs() { spdlog::set_level(spdlog::level::off); }

int runProjectStepInput(const std::uint8_t *data, std::size_t size) {
    const StepFixture &fixture = stepFixture();
    writeBytes(fixture.stepFile, data, size);
    const std::string first = openAndExercise(fixture, true);
    if (first.empty())
        return 0;
    // Saving what was opened, then opening and saving again, changes nothing.
    writeBytes(fixture.stepFile, reinterpret_cast<const std::uint8_t *>(first.data()), first.size());
    const std::string second = openAndExercise(fixture, false);
    if (second != first)
        invariantBroken("a second save changed the step file", firstDifference(first, second));
    return 0;
}

int runPackageInput(const std::uint8_t *data, std::size_t size) {
    const fs::path box = workFolder() / "package";
    std::error_code ec;
    fs::remove_all(box, ec);
    fs::create_directories(box, ec);
    writeBytes(box / "in.zip", data, size);
    for (const char *password : {"", "pw"}) {
        const int rc = extractAllTo(box / "in.zip", box / "out", password, {}, nullptr, std::uint64_t(1) << 24);
        // Only the archive and, after a success, the target folder remain.
        for (const auto &entry : fs::directory_iterator(box, ec)) {
            const std::string name = entry.path().filename().string();
            if (name != "in.zip" && !(name == "out" && rc == kZipExtractOk))
                invariantBroken("extraction left something outside its target", name);
        }
        fs::remove_all(box / "out", ec);
    }
    return 0;
}

} // namespace jx::fuzz
