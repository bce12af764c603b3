// Costs of the text inspector on the GUI thread. The title-field limiter
// runs on every keystroke: it loads the template's description and lays the
// candidate out (up to 8 times while it auto-fits), so one call should stay
// well under a 16 ms frame. The font list collects every installed family
// once per model (an ink test and raw-font lookups per family); the bare
// family list of the font database is the reference for that.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "project/Project.h"
#include "project/SubtitleItem.h"
#include "render/TitleTemplateRegistry.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/FontListModel.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "ui/editor/inspector/viewmodel/TextLayoutMeasure.h"

namespace {

void BM_FontFamilyCollection(benchmark::State &state) {
    size_t families = 0;
    for (auto _ : state) families = jx::FontListModel::collectInstalledFamilies().size();
    state.counters["families"] = double(families);
}
BENCHMARK(BM_FontFamilyCollection)->Unit(benchmark::kMillisecond);

void BM_BareFontDatabaseFamilies(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(QFontDatabase::families().size());
}
BENCHMARK(BM_BareFontDatabaseFamilies)->Unit(benchmark::kMillisecond);

// A three-field template; the measured field auto-fits into a two-line box.
void BM_TitleFieldLimiter(benchmark::State &state) {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "templates" / "md5b");
    std::ofstream(root / "templates" / "md5b" / "meta.json")
        << R"({"titles":[{"id":"a","text":"Title","maxLines":2,"maxWidth":220,"maxHeight":80,
                          "adjustsFontSizeToFit":true,"fontPointSize":28},
                         {"id":"b","text":"Sub"},{"id":"c","text":"Foot"}]})";
    jx::tpl::setBuiltinTitleTemplateDir(root / "templates");
    jx::Project project;
    project.create(root.string(), "Bench", 1080, 1920);
    const std::string folder = project.projectDir().string();
    project.save(false);
    project.close();
    jx::EditorSession session(nullptr);
    session.openProject(QString::fromStdString(folder));
    jx::PageState &page = session.project().page();
    if (page.subtitleTracks.empty()) page.subtitleTracks.emplace_back();
    jx::SubtitleItem t;
    t.uuid = "title";
    t.endTimeUs = 2'000'000;
    t.titleTemplateMd5 = "md5b";
    t.titleTemplateJSON = R"({"titles":[{},{},{}]})";
    page.subtitleTracks.front().items.push_back(t);
    session.rebuildUuidIndex();
    jx::InspectorViewModel vm(&session);
    session.setSelectedClipId(QStringLiteral("title"));
    const QString typed = QStringLiteral("A heading that keeps growing while the user types into the field");
    int i = 0;
    for (auto _ : state) {
        // A new candidate per keystroke, as typing makes them.
        benchmark::DoNotOptimize(vm.titleTemplateEnforcedTextAt(0, typed.left(8 + i++ % (typed.size() - 8))));
    }
    jx::tpl::setBuiltinTitleTemplateDir({});
}
BENCHMARK(BM_TitleFieldLimiter)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
