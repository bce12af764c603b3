#pragma once
// The single-shot timers of the bottom-sheet panels behind a small seam, so
// tests can drive auditions and deferred starts with a clock of their own
// instead of waiting on the event loop. GUI thread only.

#include <functional>
#include <memory>

namespace jx {

class PanelTimer {
public:
    virtual ~PanelTimer() = default;
    // (Re)starts the single-shot countdown; a running countdown is replaced.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void setCallback(std::function<void()> callback) { callback_ = std::move(callback); }

protected:
    void fire() {
        if (callback_)
            callback_();
    }

private:
    std::function<void()> callback_;
};

using PanelTimerFactory = std::function<std::unique_ptr<PanelTimer>()>;

// A precise single-shot QTimer.
std::unique_ptr<PanelTimer> makeQtPanelTimer();

} // namespace jx
