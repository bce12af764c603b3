#include "export/ExportRunner.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "av/SoftwareEncoder.h"
#include "utils/Log.h"
#include "utils/ThreadReaper.h"

namespace jx {

namespace {

// Result codes the runner reads or produces.
constexpr int kOk = 0;
constexpr int kNotStarted = -101;
constexpr int kRenderFail = -120;
constexpr int kEncoderFail = -130;
constexpr int kWriteFail = -141;

std::filesystem::path utf8Path(const std::string &s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

std::string pathUtf8(const std::filesystem::path &p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

} // namespace

// Carries the runner's signals across threads. It lives on the runner's
// (GUI) thread, is emitted from the worker thread and so is delivered
// queued; it is shared with the worker, so a runner deleted mid-export never
// leaves the worker emitting through a dead object.
class ExportRunner::Relay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void started(int totalFrames);
    void retrying();
    void progress(int currentFrame, int totalFrames, double elapsedSeconds);
    void finished(bool success, int returnCode, const QString &outputPath);
};

struct ExportRunner::Shared {
    std::unique_ptr<ExportWork> work;   // worker thread only, once started
    std::string outputPath;             // immutable after construction
    std::atomic<bool> cancelRequested{false}; // any thread; a plain flag, relaxed is enough
    std::atomic<bool> running{false};   // release on clear, so a reader sees the run ended
    std::shared_ptr<Relay> relay;       // deleted on its own thread via deleteLater

    void runOnWorker();
    void finish(int rc);
    int retryOnSoftwareEncoderIfNeeded(int rc, const ExportWork::Progress &progress);
    void removePartial(const std::string &partial, int rc) const;
};

void ExportRunner::Shared::runOnWorker() {
    SPDLOG_INFO("ExportRunner: worker started, output={}", outputPath);
    // The total is not known yet; the progress signals carry it.
    Q_EMIT relay->started(-1);

    const ExportWork::Progress progress = [this](int current, int total, double elapsed) {
        Q_EMIT relay->progress(current, total, elapsed);
        return !cancelRequested.load(std::memory_order_relaxed);
    };

    const std::string partial = outputPath.empty() ? std::string() : partialPathFor(outputPath);
    if (!partial.empty()) work->setOutputPath(partial);

    int rc = kRenderFail;
    // An exception out of the export (a frame buffer that could not be
    // allocated, a throwing decoder) fails this export, not the program.
    if (runGuarded("ExportRunner", [&] { rc = retryOnSoftwareEncoderIfNeeded(work->run(progress), progress); }))
        rc = kRenderFail;

    if (rc == kOk && !partial.empty()) {
        std::error_code ec;
        std::filesystem::rename(utf8Path(partial), utf8Path(outputPath), ec);
        if (ec) {
            SPDLOG_ERROR("ExportRunner: cannot move the finished export '{}' to '{}': {}", partial, outputPath,
                         ec.message());
            rc = kWriteFail;
        }
    }
    SPDLOG_INFO("ExportRunner: export returned {} (success={}), output={}", rc, rc == kOk, outputPath);
    if (rc != kOk && !partial.empty()) removePartial(partial, rc);

    finish(rc);
}

void ExportRunner::Shared::finish(int rc) {
    // Cleared before finished goes out, so a new export may start from the
    // finished handler.
    running.store(false, std::memory_order_release);
    Q_EMIT relay->finished(rc == kOk, rc, QString::fromStdString(outputPath));
}

int ExportRunner::Shared::retryOnSoftwareEncoderIfNeeded(int rc, const ExportWork::Progress &progress) {
    const std::string &software = av::softwareH264Encoder();
    const std::vector<std::string> chain = work->encoderChain();
    if (rc != kEncoderFail || chain.empty() || (chain.size() == 1 && chain.front() == software) ||
        cancelRequested.load(std::memory_order_relaxed))
        return rc;
    SPDLOG_WARN("ExportRunner: export failed with kEncoderFail on the hardware encoder chain; retrying once "
                "with the software encoder ({})",
                software);
    Q_EMIT relay->retrying();
    work->setEncoderChain({software});
    const int retried = work->run(progress);
    SPDLOG_INFO("ExportRunner: software-encoder retry returned {}", retried);
    return retried;
}

void ExportRunner::Shared::removePartial(const std::string &partial, int rc) const {
    const std::filesystem::path p = utf8Path(partial);
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return;
    if (!std::filesystem::remove(p, ec) || ec) {
        SPDLOG_WARN("ExportRunner: failed to remove partial output '{}': {}", partial,
                    ec ? ec.message() : std::string("not removed"));
        return;
    }
    SPDLOG_INFO("ExportRunner: removed partial output '{}' (rc={})", partial, rc);
}

ExportRunner::ExportRunner(std::unique_ptr<ExportWork> work, QObject *parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    outputPath_ = work ? work->outputPath() : std::string();
    shared_->work = std::move(work);
    shared_->outputPath = outputPath_;
    shared_->relay = std::shared_ptr<Relay>(new Relay, [](Relay *r) { r->deleteLater(); });

    Relay *relay = shared_->relay.get();
    connect(relay, &Relay::started, this, &ExportRunner::started);
    connect(relay, &Relay::retrying, this, &ExportRunner::retrying);
    connect(relay, &Relay::progress, this, &ExportRunner::progress);
    connect(relay, &Relay::finished, this, &ExportRunner::finished);
}

ExportRunner::~ExportRunner() {
    if (!thread_.joinable()) return;
    shared_->cancelRequested.store(true, std::memory_order_relaxed);
    thread_.requestStop();
    if (thread_.waitFinished(std::chrono::milliseconds(kShutdownWaitMs))) {
        thread_.join();
        return;
    }
    // The thread keeps its share of the work and the relay; the reaper joins
    // it once it has wound down.
    SPDLOG_WARN("ExportRunner: worker still running after {} ms; handing it to the reaper", kShutdownWaitMs);
    ThreadReaper::instance().adopt(std::move(thread_));
}

void ExportRunner::start() {
    if (shared_->running.exchange(true) || thread_.joinable()) {
        // A runner runs once.
        SPDLOG_WARN("ExportRunner::start called twice; ignored");
        return;
    }
    std::shared_ptr<Shared> shared = shared_;
    thread_ = WorkerThread(
        "ExportRunner",
        [shared](std::stop_token) {
            if (shared->work)
                shared->runOnWorker();
            else
                shared->finish(kNotStarted);
        },
        // Only what runOnWorker does around the export itself can land here.
        [shared](const std::string &) { shared->finish(kRenderFail); });
}

void ExportRunner::cancel() { shared_->cancelRequested.exchange(true); }

bool ExportRunner::isRunning() const { return shared_->running.load(std::memory_order_acquire); }

bool ExportRunner::cancelRequested() const { return shared_->cancelRequested.load(std::memory_order_relaxed); }

std::string ExportRunner::partialPathFor(const std::string &outputPath) {
    const std::filesystem::path out = utf8Path(outputPath);
    thread_local std::mt19937 rng{std::random_device{}()};
    const auto tag = fmt::format("{:08x}", static_cast<unsigned>(rng()));
    std::filesystem::path partial = out.parent_path();
    const std::u8string name = u8"." + out.stem().u8string() + u8".part-" +
                               std::u8string(tag.begin(), tag.end()) + out.extension().u8string();
    partial /= name;
    return pathUtf8(partial);
}

} // namespace jx

#include "ExportRunner.moc"
