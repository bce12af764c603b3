#include "ui/editor/inspector/viewmodel/PanelTimer.h"

#include <QTimer>

namespace jx {
namespace {

class QtPanelTimer final : public PanelTimer {
public:
    QtPanelTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void start(int ms) override { timer_.start(ms); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<PanelTimer> makeQtPanelTimer() { return std::make_unique<QtPanelTimer>(); }

} // namespace jx
