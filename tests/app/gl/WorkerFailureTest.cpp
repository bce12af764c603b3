// Worker failures through the composed program: a job whose worker throws
// (an export frame that cannot be allocated, a throwing decode in the atlas
// and waveform workers, a throwing video import, a throwing render cache
// chunk) ends with the failure
// its view shows, the program goes on (the next export succeeds), and once
// the composition root has shut down no thread of ours is left running.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <new>
#include <string_view>

#include "app/CompositionRoot.h"
#include "core/thumbs/PictogramWorker.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/EditorSession.h"
#include "session/ExportController.h"
#include "session/ExportProjectFixture.h"
#include "session/ImportController.h"
#include "session/RenderCacheWorker.h"
#include "session/ThumbnailServices.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ThreadCensus.h"
#include "utils/TestFailureHook.h"
#include "utils/ThreadReaper.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace fs = std::filesystem;

namespace {

constexpr int kRenderFail = -120;

// The site whose next pass throws, as if its allocation had failed.
std::atomic<const char *> g_failingSite{nullptr};

void failAtChosenSite(std::string_view site) {
    const char *chosen = g_failingSite.load();
    if (chosen && site == chosen) throw std::bad_alloc();
}

struct Composed {
    std::unique_ptr<jx::CompositionRoot> root = std::make_unique<jx::CompositionRoot>();
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();

    // As the entry point does after its event loop: the engine, the root,
    // then whatever the root let go of.
    void shutDown() {
        root->shutdownPlayback();
        root->closeOpenProject();
        engine.reset();
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        jx::ThreadReaper::instance().joinAll();
        QThreadPool::globalInstance()->waitForDone();
    }
};

struct FailureCase {
    const char *site;
    // Starts the job and checks the failure the user's view receives.
    std::function<void(Composed &, const fs::path &project, const jx::test::TempDir &dir)> run;
};

void exportOnce(Composed &c, const fs::path &out, bool expectSuccess) {
    jx::EditorSession *session = c.root->session();
    QSignalSpy finished(session, &jx::EditorSession::exportFinished);
    ASSERT_TRUE(session->exporter()->exportTo(QString::fromStdString(out.string()), 0, 0, 30, 2000000, 0, false));
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(finished.front().at(0).toBool(), expectSuccess);
    if (expectSuccess) {
        EXPECT_EQ(finished.front().at(1).toInt(), 0);
        EXPECT_TRUE(fs::exists(out));
    } else {
        EXPECT_EQ(finished.front().at(1).toInt(), kRenderFail);
        // Neither the output nor the partial file is left behind.
        EXPECT_TRUE(!fs::exists(out.parent_path()) || fs::is_empty(out.parent_path()));
    }
}

const FailureCase kCases[] = {
    {"export.frame",
     [](Composed &c, const fs::path &, const jx::test::TempDir &dir) {
         exportOnce(c, dir.path() / "failed" / "out.mp4", false);
     }},
    {"atlas.decode",
     [](Composed &c, const fs::path &project, const jx::test::TempDir &) {
         jx::ThumbnailServices *thumbs = c.root->session()->thumbnailServices();
         QSignalSpy broken(thumbs->atlasRegistry(), &jx::ThumbnailAtlasRegistry::atlasBroken);
         const fs::path clip = jx::test::makeVideoFixture("failing_atlas_source.mp4", {.seconds = 1.0});
         thumbs->ensureAtlasBuilt(project, QStringLiteral("failing-atlas"), QString::fromStdString(clip.string()), 0);
         ASSERT_TRUE(broken.wait(60000));
         EXPECT_EQ(broken.front().at(0).toString(), QStringLiteral("failing-atlas"));
         EXPECT_EQ(thumbs->atlasRegistry()->lookupState(QStringLiteral("failing-atlas")),
                   jx::ThumbnailAtlasRegistry::Broken);
     }},
    {"pictogram.decode",
     [](Composed &c, const fs::path &, const jx::test::TempDir &) {
         jx::EditorSession *session = c.root->session();
         const fs::path sound = jx::test::makeAudioFixture("failing_pictogram_source.wav", 1.0);
         const QString path = QString::fromStdString(sound.string());
         QSignalSpy ready(session, &jx::EditorSession::pictogramReady);
         session->thumbnailServices()->requestPictogram(path);
         ASSERT_TRUE(ready.wait(60000));
         EXPECT_EQ(ready.front().at(0).toString(), path);
         EXPECT_TRUE(session->thumbnailServices()->pictogramWorker()->hasFailed(sound.string()));
     }},
    {"import.video",
     [](Composed &c, const fs::path &, const jx::test::TempDir &) {
         jx::EditorSession *session = c.root->session();
         const auto clipsBefore = session->project().page().videoTracks.front().items.size();
         const fs::path clip = jx::test::makeVideoFixture("failing_import_source.mp4", {.seconds = 1.0});
         QSignalSpy inserted(session, &jx::EditorSession::clipInserted);
         QSignalSpy removed(session, &jx::EditorSession::clipRemoved);
         session->importer()->importBatchToMainTrack({QString::fromStdString(clip.string())});
         // The placeholder the user saw appear goes again.
         ASSERT_TRUE(removed.wait(60000) || !removed.isEmpty());
         EXPECT_FALSE(inserted.isEmpty());
         EXPECT_EQ(session->project().page().videoTracks.front().items.size(), clipsBefore);
     }},
    {"renderCache.chunk",
     [](Composed &c, const fs::path &, const jx::test::TempDir &dir) {
         jx::RenderCacheWorker worker;
         QSignalSpy failed(&worker, &jx::RenderCacheWorker::chunkFailed);
         worker.start();
         jx::RenderCacheJob job;
         job.page = c.root->session()->project().page();
         job.chunk = 3;
         job.pageId = 1;
         job.endUs = 1'000'000;
         job.outputPath = (dir.path() / "chunk3.mp4").string();
         worker.enqueue(std::move(job));
         ASSERT_TRUE(failed.wait(60000));
         EXPECT_EQ(failed.front().at(0).toLongLong(), 3);
         EXPECT_EQ(failed.front().at(2).toString(), QStringLiteral("out of memory"));
         worker.stop();
     }},
};

TEST(WorkerFailures, EachFailingJobReachesItsViewAndNoThreadOutlivesTheRoot) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A window drawn once starts what the process keeps for its lifetime
    // (the GL driver's threads, Qt's own); what is counted is what the
    // composed program adds.
    {
        QQuickWindow window;
        window.resize(64, 64);
        window.show();
        ASSERT_FALSE(window.grabWindow().isNull());
    }
    const std::vector<std::string> before = jx::test::liveThreadNames();

    jx::test::TempDir dir;
    const fs::path project = jx::test::makeOneClipProject(dir.path(), 320, 240, 1'000'000);
    ASSERT_FALSE(project.empty());
    {
        Composed c;
        ASSERT_EQ(c.root->boot(*c.engine), 0);
        c.root->session()->openProject(QString::fromStdString(project.string()));
        ASSERT_TRUE(c.root->session()->hasProject());

        jx::setTestFailureHook(&failAtChosenSite);
        for (const FailureCase &fc : kCases) {
            SCOPED_TRACE(fc.site);
            g_failingSite = fc.site;
            fc.run(c, project, dir);
            g_failingSite = nullptr;
        }
        jx::setTestFailureHook(nullptr);

        // The program is alive and well: the export that failed now succeeds.
        exportOnce(c, dir.path() / "exports" / "out.mp4", true);
        c.shutDown();
    }

    // Not workers of ours: the GL driver keeps a shader disk-cache thread per
    // context it set up for as long as the display connection lives, and Qt's
    // session-bus thread lives as long as the application object.
    const std::vector<std::string> extra = jx::test::threadsAddedSince(before, [](const std::string &n) {
        return n.find(":disk$") != std::string::npos || n == "QDBusConnection";
    });
    std::string names;
    for (const std::string &n : extra) names += n + " ";
    EXPECT_TRUE(extra.empty()) << "threads left running after shut-down: " << names;
}

} // namespace
