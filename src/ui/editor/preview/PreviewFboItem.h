#pragma once
// The QML element that shows the composed preview. It draws nothing itself:
// it hands Qt Quick a PreviewRenderer, schedules a scene-graph frame whenever
// its view model announces one, and measures on every swap of its window how
// far the shown picture lags the audio clock.
//
// Threads: properties and view-model handlers on the GUI thread; the frame
// swap handler runs on the render thread and reads only what the renderer's
// synchronize step copied there (the view model pointer and the frame stamp).

#include <atomic>
#include <cstdint>

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

namespace jx {

class PreviewFboItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(jx::PreviewViewModel *vm READ vm WRITE setVm NOTIFY vmChanged)
    Q_PROPERTY(QColor letterboxColor READ letterboxColor WRITE setLetterboxColor NOTIFY letterboxColorChanged)
    Q_PROPERTY(bool freezeDuringForeignPreview READ freezeDuringForeignPreview WRITE setFreezeDuringForeignPreview
                   NOTIFY freezeDuringForeignPreviewChanged)

public:
    static constexpr QColor kDefaultLetterbox{28, 30, 33, 255};

    explicit PreviewFboItem(QQuickItem *parent = nullptr);
    ~PreviewFboItem() override;

    Renderer *createRenderer() const override;

    PreviewViewModel *vm() const { return vm_; }
    void setVm(PreviewViewModel *vm);
    QColor letterboxColor() const { return letterboxColor_; }
    void setLetterboxColor(const QColor &color);
    bool freezeDuringForeignPreview() const { return freezeDuringForeignPreview_; }
    void setFreezeDuringForeignPreview(bool on);

    // Written by the renderer's synchronize (GUI thread blocked).
    void setPendingFrameStamp(int64_t us) { pendingFrameStamp_.store(us, std::memory_order_relaxed); }
    void setSyncedVm(PreviewViewModel *vm) { syncedVm_ = vm; }
    int64_t pendingFrameStamp() const { return pendingFrameStamp_.load(std::memory_order_relaxed); }
    // The last swap latency in the accepted range (1 us .. 0.5 s), -1 before any.
    int64_t lastPresentedLatencyUs() const { return lastLatencyUs_.load(std::memory_order_relaxed); }

Q_SIGNALS:
    void vmChanged();
    void letterboxColorChanged();
    void freezeDuringForeignPreviewChanged();

private Q_SLOTS:
    void onFrameSwapped();

private:
    void attachFrameSwap();
    void onVmFrameAvailable();

    QPointer<PreviewViewModel> vm_;
    QColor letterboxColor_ = kDefaultLetterbox;
    bool freezeDuringForeignPreview_ = false;
    // This item's own frame-swap connection: items never replace each other's.
    QMetaObject::Connection swapConnection_;
    // Render thread: the copy synchronize made; never the GUI thread's vm_.
    PreviewViewModel *syncedVm_ = nullptr;
    std::atomic<int64_t> pendingFrameStamp_{-1};
    std::atomic<int64_t> lastLatencyUs_{-1};
};

} // namespace jx
