// The auto-caption state machine with a scripted recognition worker on its
// own thread: source checks, a full run into the text track, cancellation
// words, the SRT copy, and closing or destroying the view model mid-run
// (run this under the address and thread sanitizer builds as well).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "core/captions/WhisperModelManager.h"
#include "session/SessionqFixture.h"
#include "ui/editor/viewmodel/AutoCaptionViewModel.h"

namespace jx::test {
namespace {

// Reports progress every few milliseconds for `steps` steps, then returns
// its script; stops early with "cancelled" when asked.
class ScriptedWorker : public AutoCaptionWorker {
public:
    ScriptedWorker(WhisperContextCache *cache, QObject *parent, int steps, Outcome script)
        : AutoCaptionWorker(cache, parent), steps_(steps), script_(std::move(script)) {}
    ~ScriptedWorker() override {
        cancel();
        wait(60000); // join before this subclass's members go
    }

protected:
    Outcome recognize(const Job &) override {
        for (int i = 0; i < steps_; ++i) {
            if (cancelRequested())
                return {false, {}, QStringLiteral("cancelled")};
            reportProgress(i * 100 / std::max(steps_, 1), QStringLiteral("transcribing"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return script_;
    }

private:
    int steps_;
    Outcome script_;
};

class AutoCaptionTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        media = QString::fromStdString((folder() / "talk.mp4").string());
        QFile f(media);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        VideoSlice v = makeSlice("v1", 2 * kSec, 10 * kSec);
        v.mediaInfo.type = kMediaTypeVideo;
        v.mediaInfo.imagePath = media.toStdString();
        v.mediaInfo.hasAudio = true;
        videoTrack(0).items.push_back(v);
        reindex();
        QDir().mkpath(WhisperModelManager::modelsDir());
        QFile model(WhisperModelManager::modelsDir() + "/ggml-tiny.bin");
        ASSERT_TRUE(model.open(QIODevice::WriteOnly));
        model.write("m");
    }
    std::unique_ptr<AutoCaptionViewModel> makeVm(int steps, AutoCaptionWorker::Outcome script) {
        return std::make_unique<AutoCaptionViewModel>(
            &session, nullptr, [steps, script](WhisperContextCache *cache, QObject *parent) {
                return new ScriptedWorker(cache, parent, steps, script);
            });
    }
    // The states entered, in order, until the view model is idle again.
    std::vector<int> runToIdle(AutoCaptionViewModel &vm) {
        std::vector<int> states;
        QObject::connect(&vm, &AutoCaptionViewModel::stateChanged, &vm, [&] { states.push_back(vm.state()); });
        vm.openSettings("v1");
        vm.convert();
        EXPECT_TRUE(QTest::qWaitFor([&] { return vm.state() == AutoCaptionViewModel::Idle; }, 5000));
        return states;
    }
    size_t textItems() {
        size_t n = 0;
        for (const auto &t : page().subtitleTracks)
            n += t.items.size();
        return n;
    }
    QString media;
};

using S = AutoCaptionViewModel::State;

TEST_F(AutoCaptionTest, WithoutAnEngineConvertSaysRecognitionIsUnavailable) {
    AutoCaptionViewModel vm(&session);
    EXPECT_FALSE(vm.recognitionAvailable());
    vm.openSettings("v1");
    vm.convert();
    EXPECT_EQ(vm.state(), S::Error);
    EXPECT_TRUE(vm.errorMessage().contains("not available")) << vm.errorMessage().toStdString();
    EXPECT_FALSE(vm.workerActive());
}

TEST_F(AutoCaptionTest, SourceChecksTable) {
    struct Case {
        std::function<void(AutoCaptionViewModel &)> arrange;
        const char *message;
    };
    const std::vector<Case> cases = {
        {[](AutoCaptionViewModel &vm) { vm.setModel(WhisperModelManager::Medium); }, "Model not downloaded yet"},
        {[](AutoCaptionViewModel &vm) { vm.openSettings("nobody"); }, "Clip not found"},
        {[this](AutoCaptionViewModel &) { session.findVideoSlice("v1")->mediaInfo.hasAudio = false; },
         "Clip has no audio"},
        {[this](AutoCaptionViewModel &) {
             session.findVideoSlice("v1")->mediaInfo.hasAudio = true;
             QFile::remove(media);
         },
         "Media file is missing"},
    };
    for (const Case &c : cases) {
        auto vm = makeVm(1, {true, {}, {}});
        vm->openSettings("v1");
        c.arrange(*vm);
        vm->convert();
        EXPECT_EQ(vm->state(), S::Error) << c.message;
        EXPECT_EQ(vm->errorMessage(), QString::fromLatin1(c.message));
    }
    AutoCaptionViewModel vm(&session);
    vm.openSettings("");
    EXPECT_EQ(vm.errorMessage(), QStringLiteral("No clip selected"));
    vm.convert(); // not in Settings: nothing
    EXPECT_EQ(vm.state(), S::Error);
}

TEST_F(AutoCaptionTest, SuccessfulRunCommitsPlacedSegmentsAndWritesTheSrtCopy) {
    QDir(AutoCaptionViewModel::srtDumpDir()).removeRecursively();
    // Source-time segments: the second runs past the clip and is clamped;
    // the blank one is dropped.
    auto vm = makeVm(5, {true,
                         {{0, 1 * kSec, "hello"}, {9 * kSec, 12 * kSec, "end"}, {1 * kSec, 2 * kSec, "  "}},
                         {}});
    const size_t before = textItems();
    const std::vector<int> states = runToIdle(*vm);
    EXPECT_EQ(states, (std::vector<int>{S::Settings, S::Processing, S::Done, S::Idle}));
    EXPECT_EQ(textItems(), before + 2);
    EXPECT_FALSE(vm->workerActive());
    const QStringList dumps = QDir(AutoCaptionViewModel::srtDumpDir()).entryList({"*.srt"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    QFile f(AutoCaptionViewModel::srtDumpDir() + "/" + dumps.front());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("1\n00:00:02,000 --> 00:00:03,000\nhello\n\n2\n00:00:11,000 --> 00:00:12,000\nend"))
        << text.toStdString();
}

TEST_F(AutoCaptionTest, FinishWordsDecideTheEndState) {
    struct Case {
        AutoCaptionWorker::Outcome script;
        int endState;
        const char *message;
    };
    const std::vector<Case> cases = {
        {{false, {}, "cancelled"}, S::Cancelled, "cancelled"},
        {{false, {}, "Cancelled"}, S::Error, "Cancelled"}, // exact word only
        {{false, {}, "decode failed"}, S::Error, "decode failed"},
        {{true, {}, {}}, S::Error, "No speech detected"}, // nothing to write is not a write failure
    };
    for (const Case &c : cases) {
        auto vm = makeVm(2, c.script);
        const std::vector<int> states = runToIdle(*vm);
        EXPECT_EQ(states, (std::vector<int>{S::Settings, S::Processing, c.endState, S::Idle})) << c.message;
        EXPECT_EQ(vm->errorMessage(), QString::fromLatin1(c.message));
    }
}

TEST_F(AutoCaptionTest, ClosingOrDestroyingMidRunStopsTheWorkerWithoutALateResult) {
    auto vm = makeVm(100000, {true, {{0, kSec, "late"}}, {}});
    std::vector<int> states;
    QObject::connect(vm.get(), &AutoCaptionViewModel::stateChanged, vm.get(), [&] { states.push_back(vm->state()); });
    vm->openSettings("v1");
    vm->convert();
    QTest::qWait(30); // progress reports are queued meanwhile
    vm->closeAll();
    EXPECT_FALSE(vm->workerActive());
    QTest::qWait(50); // anything the worker queued before it stopped
    EXPECT_EQ(states, (std::vector<int>{S::Settings, S::Processing, S::Idle}));
    const size_t before = textItems();

    // The same while the view model itself goes away.
    vm->openSettings("v1");
    vm->convert();
    QTest::qWait(20);
    vm.reset();
    QTest::qWait(50);
    EXPECT_EQ(textItems(), before);
}

TEST_F(AutoCaptionTest, CancelAsksTheWorkerAndTheFinishEndsInCancelled) {
    auto vm = makeVm(100000, {true, {}, {}});
    vm->openSettings("v1");
    vm->convert();
    QTest::qWait(10);
    vm->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return vm->state() == S::Idle; }, 5000));
    EXPECT_EQ(vm->errorMessage(), QStringLiteral("cancelled"));
}

} // namespace
} // namespace jx::test
