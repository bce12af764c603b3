#pragma once
// Helpers of the panel view-model tests: a clock for the panels' single-shot
// timers (time moves only when a test advances it, and due timers fire in
// order of their deadline) and a playback port that flips the session's
// playing flag as the real controller would.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/PanelTimer.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "ui/editor/viewmodel/UiPreferences.h"

namespace jx::test {

// The user's preferences held in memory, with the values a test sets.
class MemoryUiPreferences : public UiPreferences {
public:
    QString fillMode = QStringLiteral("fit");
    double trimCustomSec = 0.0;

    void setMediaFillMode(const QString &mode) {
        fillMode = mode;
        Q_EMIT mediaFillModeChanged();
    }
    QString mediaFillMode() const override { return fillMode; }
    double trimCustomDurationSec() const override { return trimCustomSec; }
    void setTrimCustomDurationSec(double seconds) override { trimCustomSec = seconds; }
    bool linkLayersEnabled() const override { return true; }
    void setLinkLayersEnabled(bool) override {}
    bool proxiesEnabled() const override { return false; }
    void setProxiesEnabled(bool) override {}
    QString audioPitchMode() const override { return QStringLiteral("follow"); }
    bool backupUsedMaterials() const override { return true; }
    int effectiveMediaScaleMode() const override { return 0; }
    int effectivePipScaleMode() const override { return 0; }
    std::int64_t defaultPhotoDurationUs() const override { return 3'000'000; }
};

class PanelTestClock {
public:
    class Timer final : public PanelTimer {
    public:
        explicit Timer(PanelTestClock *clock) : clock_(clock) {}
        ~Timer() override { std::erase(clock_->timers_, this); }
        void start(int ms) override {
            dueMs_ = clock_->nowMs_ + std::max(ms, 0);
            lastIntervalMs_ = ms;
            active_ = true;
        }
        void stop() override { active_ = false; }
        bool isActive() const override { return active_; }
        int lastIntervalMs() const { return lastIntervalMs_; }
        void fireNow() { fire(); }

    private:
        friend class PanelTestClock;
        PanelTestClock *clock_;
        int64_t dueMs_ = 0;
        int lastIntervalMs_ = -1;
        bool active_ = false;
    };

    PanelTimerFactory factory() {
        return [this] {
            auto t = std::make_unique<Timer>(this);
            timers_.push_back(t.get());
            return std::unique_ptr<PanelTimer>(std::move(t));
        };
    }
    // The timers in creation order.
    Timer *timer(size_t i) const { return timers_.at(i); }

    void advance(int64_t ms) {
        const int64_t until = nowMs_ + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : timers_)
                if (t->active_ && t->dueMs_ <= until && (!next || t->dueMs_ < next->dueMs_))
                    next = t;
            if (!next)
                break;
            nowMs_ = next->dueMs_;
            next->active_ = false;
            next->fireNow();
        }
        nowMs_ = until;
    }
    int64_t nowMs() const { return nowMs_; }

private:
    std::vector<Timer *> timers_;
    int64_t nowMs_ = 0;
};

class FlagPlaybackPort final : public PlaybackPort {
public:
    explicit FlagPlaybackPort(EditorSession *s) : session_(s) {}
    void play() override { session_->setPlaying(true); }
    void pause() override { session_->setPlaying(false); }
    void seek(qlonglong) override {}

private:
    EditorSession *session_;
};

} // namespace jx::test
