#include "ui/editor/preview/PreviewFboItem.h"

#include <QQuickWindow>

#include "core/audio/AudioMixer.h"
#include "session/EditorSession.h"
#include "ui/editor/preview/PreviewRenderer.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"
#include "utils/Log.h"

namespace jx {

PreviewFboItem::PreviewFboItem(QQuickItem *parent) : QQuickFramebufferObject(parent) {
    setMirrorVertically(true);
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow *) { attachFrameSwap(); });
}

PreviewFboItem::~PreviewFboItem() { QObject::disconnect(swapConnection_); }

QQuickFramebufferObject::Renderer *PreviewFboItem::createRenderer() const {
    SPDLOG_INFO("PreviewFboItem::createRenderer: spawning PreviewRenderer");
    return new PreviewRenderer();
}

void PreviewFboItem::attachFrameSwap() {
    QObject::disconnect(swapConnection_);
    swapConnection_ = {};
    if (QQuickWindow *w = window())
        swapConnection_ = connect(w, &QQuickWindow::frameSwapped, this, &PreviewFboItem::onFrameSwapped,
                                  Qt::DirectConnection);
}

void PreviewFboItem::onVmFrameAvailable() {
    PreviewViewModel *vm = vm_.data();
    if (freezeDuringForeignPreview_ && vm && vm->session() && vm->session()->foreignPreviewActive()) return;
    update();
}

void PreviewFboItem::setVm(PreviewViewModel *vm) {
    if (vm == vm_.data()) return;
    if (vm_) disconnect(vm_.data(), nullptr, this, nullptr);
    vm_ = vm;
    if (vm) {
        connect(vm, &PreviewViewModel::frameAvailable, this, &PreviewFboItem::onVmFrameAvailable);
        connect(vm, &PreviewViewModel::canvasSizeChanged, this, &QQuickItem::update);
        SPDLOG_INFO("PreviewFboItem::setVm: wired frameAvailable + canvasSizeChanged -> update()");
    } else {
        SPDLOG_WARN("PreviewFboItem::setVm: vm cleared");
    }
    SPDLOG_DEBUG("[FBO-SEL] setVm: vm={} -- no direct selection coupling", vm != nullptr);
    Q_EMIT vmChanged();
    update();
    attachFrameSwap();
}

void PreviewFboItem::setLetterboxColor(const QColor &color) {
    if (color == letterboxColor_) return;
    letterboxColor_ = color;
    Q_EMIT letterboxColorChanged();
    update();
}

void PreviewFboItem::setFreezeDuringForeignPreview(bool on) {
    if (on == freezeDuringForeignPreview_) return;
    freezeDuringForeignPreview_ = on;
    Q_EMIT freezeDuringForeignPreviewChanged();
}

void PreviewFboItem::onFrameSwapped() {
    const int64_t stamp = pendingFrameStamp();
    if (stamp < 0 || !syncedVm_) return;
    // The clock is the mixer the composition root gave the session; without
    // one (a test's bare session) there is no audio clock to measure against.
    EditorSession *session = syncedVm_->session();
    AudioMixer *mixer = session ? session->audioMixer() : nullptr;
    if (!mixer) return;
    const int64_t d = mixer->positionUs() - stamp;
    // Only a plausible lag is kept; nothing acts on it yet beyond diagnostics.
    if (d >= 1 && d <= 499'999) lastLatencyUs_.store(d, std::memory_order_relaxed);
}

} // namespace jx
