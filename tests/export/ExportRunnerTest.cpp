// The export runner against a scripted export: signals and their order, the
// one software-encoder retry, cancellation and what is left on disk.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "av/SoftwareEncoder.h"
#include "export/ExportRunner.h"
#include "export/ScriptedExportWork.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using jx::test::Script;
using jx::test::ScriptedWork;

struct RunnerFixture {
    std::shared_ptr<Script> script = std::make_shared<Script>();
    fs::path dir;
    fs::path out;
    std::unique_ptr<jx::ExportRunner> runner;

    explicit RunnerFixture(const std::string &name, std::vector<std::string> chain = {"h264_vaapi", "libx264"}) {
        dir = jx::test::privateHome() / ("runner-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        out = dir / "export.mp4";
        chainForRuns = std::move(chain);
    }
    std::vector<std::string> chainForRuns;

    QList<QVariant> runToEnd() {
        runner = std::make_unique<jx::ExportRunner>(
            std::make_unique<ScriptedWork>(script, out.string(), chainForRuns));
        QSignalSpy finished(runner.get(), &jx::ExportRunner::finished);
        runner->start();
        EXPECT_TRUE(finished.wait(10000));
        return finished.isEmpty() ? QList<QVariant>{} : finished.takeFirst();
    }
    // Files in the export folder other than the output itself.
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> found;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path() != out) found.push_back(e.path());
        return found;
    }
};

} // namespace

TEST(ExportRunner, SuccessReportsStartedProgressFinishedAndLeavesOnlyTheOutput) {
    RunnerFixture run("success");
    run.script->results = {0};
    run.runner = std::make_unique<jx::ExportRunner>(
        std::make_unique<ScriptedWork>(run.script, run.out.string(), run.chainForRuns));
    QSignalSpy started(run.runner.get(), &jx::ExportRunner::started);
    QSignalSpy progress(run.runner.get(), &jx::ExportRunner::progress);
    QSignalSpy retrying(run.runner.get(), &jx::ExportRunner::retrying);
    QSignalSpy finished(run.runner.get(), &jx::ExportRunner::finished);
    bool runningAtFinish = true;
    QObject::connect(run.runner.get(), &jx::ExportRunner::finished,
                     [&] { runningAtFinish = run.runner->isRunning(); });
    run.runner->start();
    ASSERT_TRUE(finished.wait(10000));

    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.front().at(0).toInt(), -1);
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress.back().at(0).toInt(), 3);
    EXPECT_EQ(progress.back().at(1).toInt(), 3);
    EXPECT_EQ(retrying.size(), 0);
    EXPECT_TRUE(finished.front().at(0).toBool());
    EXPECT_EQ(finished.front().at(1).toInt(), 0);
    EXPECT_EQ(finished.front().at(2).toString().toStdString(), run.out.string());
    EXPECT_FALSE(runningAtFinish) << "the running flag is cleared before finished is delivered";

    // The export wrote into a hidden sibling with the same extension, renamed on success.
    ASSERT_EQ(run.script->paths.size(), 1u);
    EXPECT_NE(run.script->paths[0], run.out.string());
    EXPECT_EQ(fs::path(run.script->paths[0]).parent_path(), run.dir);
    EXPECT_EQ(fs::path(run.script->paths[0]).extension(), ".mp4");
    EXPECT_EQ(jx::test::readFile(run.out), "partial bytes");
    EXPECT_TRUE(run.leftovers().empty());
}

TEST(ExportRunner, EncoderFailureRetriesExactlyOnceWithTheSoftwareEncoder) {
    const std::string sw = jx::av::softwareH264Encoder();
    struct Case {
        const char *name;
        std::vector<std::string> chain;
        std::vector<int> results;
        int expectedRuns;
        int expectedCode;
    } cases[] = {
        {"hw-then-ok", {"h264_nvenc", "h264_vaapi", sw}, {-130, 0}, 2, 0},
        {"hw-then-fail-again", {"h264_nvenc", sw}, {-130, -130}, 2, -130},
        {"retry-other-failure", {"h264_nvenc", sw}, {-130, -141}, 2, -141},
        {"software-only", {sw}, {-130}, 1, -130},
        {"default-chain", {}, {-130}, 1, -130},
        {"not-an-encoder-failure", {"h264_nvenc", sw}, {-120}, 1, -120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunnerFixture run(c.name, c.chain);
        run.script->results = c.results;
        run.runner = std::make_unique<jx::ExportRunner>(
            std::make_unique<ScriptedWork>(run.script, run.out.string(), run.chainForRuns));
        QSignalSpy retrying(run.runner.get(), &jx::ExportRunner::retrying);
        QSignalSpy finished(run.runner.get(), &jx::ExportRunner::finished);
        run.runner->start();
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(static_cast<int>(run.script->chains.size()), c.expectedRuns);
        EXPECT_EQ(retrying.size(), c.expectedRuns - 1);
        if (c.expectedRuns == 2) {
            EXPECT_EQ(run.script->chains[1], std::vector<std::string>{sw});
        }
        EXPECT_EQ(finished.front().at(0).toBool(), c.expectedCode == 0);
        EXPECT_EQ(finished.front().at(1).toInt(), c.expectedCode);
        EXPECT_EQ(fs::exists(run.out), c.expectedCode == 0);
        EXPECT_TRUE(run.leftovers().empty()) << "a failed run removes its partial output";
    }
}

TEST(ExportRunner, CancelGivesMinus100AndRemovesOnlyThePartialOutput) {
    RunnerFixture run("cancel");
    run.script->runUntilCancelled = true;
    // A file the user already had under the chosen name survives the cancel.
    jx::test::writeFile(run.out, "the user's earlier export");
    run.runner = std::make_unique<jx::ExportRunner>(
        std::make_unique<ScriptedWork>(run.script, run.out.string(), run.chainForRuns));
    QSignalSpy progress(run.runner.get(), &jx::ExportRunner::progress);
    QSignalSpy retrying(run.runner.get(), &jx::ExportRunner::retrying);
    QSignalSpy finished(run.runner.get(), &jx::ExportRunner::finished);
    QObject::connect(run.runner.get(), &jx::ExportRunner::progress, run.runner.get(),
                     [&] { run.runner->cancel(); });
    jx::test::LogCapture log;
    run.runner->start();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.front().at(0).toBool());
    EXPECT_EQ(finished.front().at(1).toInt(), -100);
    EXPECT_EQ(retrying.size(), 0);
    EXPECT_EQ(jx::test::readFile(run.out), "the user's earlier export");
    EXPECT_TRUE(run.leftovers().empty());
    EXPECT_TRUE(log.contains("ExportRunner: removed partial output"));
}

TEST(ExportRunner, FailureBeforeAnyOutputRemovesNothingAndLogsNoRemoval) {
    RunnerFixture run("early-failure");
    run.script->results = {-101};
    run.script->writeOutput = false;
    jx::test::writeFile(run.out, "kept");
    jx::test::LogCapture log;
    const QList<QVariant> finished = run.runToEnd();
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(finished.at(1).toInt(), -101);
    EXPECT_EQ(jx::test::readFile(run.out), "kept");
    EXPECT_FALSE(log.contains("partial output"));
}

TEST(ExportRunner, AnExceptionFailsTheExportNotTheProgram) {
    RunnerFixture run("out-of-memory");
    run.script->throwOutOfMemory = true;
    jx::test::writeFile(run.out, "the user's earlier export");
    jx::test::LogCapture log;
    const QList<QVariant> finished = run.runToEnd();
    ASSERT_EQ(finished.size(), 3);
    EXPECT_FALSE(finished.at(0).toBool());
    EXPECT_EQ(finished.at(1).toInt(), -120);
    EXPECT_EQ(jx::test::readFile(run.out), "the user's earlier export");
    EXPECT_TRUE(run.leftovers().empty()) << "the partial output goes";
    EXPECT_EQ(log.count("worker 'ExportRunner': job failed: out of memory"), 1);
    EXPECT_FALSE(run.runner->isRunning());
}

TEST(ExportRunner, SecondStartIsIgnoredWithAWarning) {
    RunnerFixture run("twice");
    run.script->results = {0};
    run.runner = std::make_unique<jx::ExportRunner>(
        std::make_unique<ScriptedWork>(run.script, run.out.string(), run.chainForRuns));
    QSignalSpy finished(run.runner.get(), &jx::ExportRunner::finished);
    jx::test::LogCapture log;
    run.runner->start();
    run.runner->start();
    ASSERT_TRUE(finished.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(run.script->chains.size(), 1u);
    EXPECT_EQ(log.count("ExportRunner::start called twice; ignored"), 1);
    run.runner->start(); // after the end as well
    EXPECT_EQ(log.count("ExportRunner::start called twice; ignored"), 2);
}

TEST(ExportRunner, DeletingARunningRunnerCancelsAndWaitsForItsThread) {
    RunnerFixture run("delete-running");
    run.script->runUntilCancelled = true;
    run.runner = std::make_unique<jx::ExportRunner>(
        std::make_unique<ScriptedWork>(run.script, run.out.string(), run.chainForRuns));
    QSignalSpy progress(run.runner.get(), &jx::ExportRunner::progress);
    run.runner->start();
    ASSERT_TRUE(progress.wait(10000));
    run.runner.reset(); // cancels, joins, then frees the work
    QCoreApplication::processEvents();
    EXPECT_EQ(run.script->chains.size(), 1u);
    EXPECT_TRUE(run.leftovers().empty());
}
