#include "ui/editor/inspector/viewmodel/CutoutPanelViewModel.h"

#include "session/EntryGuard.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/cutout/CutoutStrokeSpec.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr char kMacroName[] = "Cutout Panel Session";

int rounded(const QVariant &v) { return static_cast<int>(std::lround(v.toDouble())); }

} // namespace

CutoutPanelViewModel::CutoutPanelViewModel(EditorSession *session, QObject *parent)
    : QObject(parent), session_(session) {
    if (!session) {
        SPDLOG_WARN("CutoutPanelViewModel: constructed with null session");
        return;
    }
    connect(session, &EditorSession::clipChanged, this, &CutoutPanelViewModel::onClipChanged);
    connect(session, &EditorSession::projectChanged, this, &CutoutPanelViewModel::close);
    connect(session, &EditorSession::cutoutJobStarted, this, [this](const QString &uuid) {
        if (uuid != clipUuid_)
            return;
        matting_ = true;
        progress_ = 0;
        Q_EMIT stateChanged();
    });
    connect(session, &EditorSession::cutoutJobProgress, this, [this](const QString &uuid, int percent) {
        if (uuid != clipUuid_)
            return;
        matting_ = true;
        progress_ = percent;
        Q_EMIT stateChanged();
    });
    connect(session, &EditorSession::cutoutJobFinished, this, [this](const QString &uuid, bool ok) {
        if (uuid != clipUuid_)
            return;
        matting_ = false;
        progress_ = 100;
        Q_EMIT stateChanged();
        Q_EMIT mattingFinished(ok);
    });
    connect(session, &EditorSession::cutoutJobCancelled, this, [this](const QString &uuid) {
        if (uuid != clipUuid_)
            return;
        matting_ = false;
        Q_EMIT stateChanged();
    });
}

CutoutPanelViewModel::~CutoutPanelViewModel() {
    if (panelMacroOpen_ && session_ && session_->isMacroOpen())
        session_->cancelMacro();
}

int CutoutPanelViewModel::strokeSizeMin() const {
    return static_cast<int>(core::cutout::strokeSpecForType(state_.strokeType).sizeMin);
}
int CutoutPanelViewModel::strokeSizeMax() const {
    return static_cast<int>(core::cutout::strokeSpecForType(state_.strokeType).sizeMax);
}
int CutoutPanelViewModel::strokeDistanceMin() const {
    return static_cast<int>(core::cutout::strokeSpecForType(state_.strokeType).distanceMin);
}
int CutoutPanelViewModel::strokeDistanceMax() const {
    return static_cast<int>(core::cutout::strokeSpecForType(state_.strokeType).distanceMax);
}
bool CutoutPanelViewModel::strokeSizeAdjustable() const {
    return core::cutout::strokeSpecForType(state_.strokeType).sizeAdjustable;
}
bool CutoutPanelViewModel::strokeDistanceAdjustable() const {
    return core::cutout::strokeSpecForType(state_.strokeType).distanceAdjustable;
}

CutoutPanelViewModel::Values CutoutPanelViewModel::readSlice() const {
    Values v;
    EffectsController *effects = session_ ? session_->effects() : nullptr;
    if (!effects)
        return v;
    const QVariantMap cutout = effects->sliceCutout(clipUuid_);
    const QVariantMap stroke = effects->sliceCutoutStroke(clipUuid_);
    v.enabled = cutout.value(QStringLiteral("enabled")).toBool();
    v.feather = rounded(cutout.value(QStringLiteral("feather")));
    v.expand = rounded(cutout.value(QStringLiteral("expand")));
    v.strokeType = stroke.value(QStringLiteral("type")).toInt();
    v.strokeSize = rounded(stroke.value(QStringLiteral("size")));
    v.strokeDistance = rounded(stroke.value(QStringLiteral("distance")));
    v.strokeColor = stroke.value(QStringLiteral("hexColor")).toString();
    v.strokeOpacity = rounded(stroke.value(QStringLiteral("opacity")));
    return v;
}

void CutoutPanelViewModel::openForUuid(const QString &uuid) try {
    if (!session_)
        return;
    if (uuid.isEmpty()) {
        SPDLOG_WARN("CutoutPanelViewModel::openForUuid: empty uuid");
        return;
    }
    // Opening over an open sheet first rolls its edits back, so no write is
    // left outside an entry.
    if (isOpen_)
        cancel();
    clipUuid_ = uuid;
    EffectsController *effects = session_->effects();
    matting_ = effects && !effects->sliceCutout(uuid).value(QStringLiteral("jobKey")).toString().isEmpty();
    progress_ = 0;
    state_ = saved_ = readSlice();
    // The sheet's writes gather in one macro that keeps the redo history
    // while it is empty; a macro someone else holds is never taken over.
    if (!session_->isMacroOpen()) {
        session_->beginMacroPreservingRedo(QString::fromLatin1(kMacroName));
        panelMacroOpen_ = session_->isMacroOpen();
    }
    isOpen_ = true;
    SPDLOG_INFO("CutoutPanelViewModel: opened uuid={} enabled={} feather={} expand={} matting={}", uuid.toStdString(),
                state_.enabled, state_.feather, state_.expand, matting_);
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::openForUuid");
}

void CutoutPanelViewModel::refreshFromSession() {
    if (!session_ || clipUuid_.isEmpty())
        return;
    const Values v = readSlice();
    if (v == state_)
        return;
    state_ = v;
    Q_EMIT stateChanged();
}

void CutoutPanelViewModel::onClipChanged(const QString &, int, int, const QString &) {
    if (isOpen_)
        refreshFromSession();
}

void CutoutPanelViewModel::setEnabled(bool on) try {
    if (!session_ || !isOpen_ || on == state_.enabled)
        return;
    SPDLOG_INFO("CutoutPanelViewModel::setEnabled: uuid={} on={}", clipUuid_.toStdString(), on);
    session_->effects()->setSliceCutoutEnabled(clipUuid_, on);
    state_.enabled = on;
    if (!on) {
        matting_ = false;
        progress_ = 0;
    }
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setEnabled");
}

void CutoutPanelViewModel::setFeather(int value) try {
    value = std::clamp(value, 0, 100);
    if (!session_ || !isOpen_ || value == state_.feather)
        return;
    session_->effects()->setCutoutFeather(clipUuid_, value);
    state_.feather = value;
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setFeather");
}

void CutoutPanelViewModel::setExpand(int value) try {
    value = std::clamp(value, -20, 20);
    if (!session_ || !isOpen_ || value == state_.expand)
        return;
    session_->effects()->setCutoutExpand(clipUuid_, value);
    state_.expand = value;
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setExpand");
}

void CutoutPanelViewModel::setStrokeType(int value) try {
    if (!session_ || !isOpen_ || value == state_.strokeType)
        return;
    session_->effects()->setCutoutStrokeType(clipUuid_, value);
    refreshFromSession();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setStrokeType");
}

void CutoutPanelViewModel::setStrokeSize(int value) try {
    if (!session_ || !isOpen_)
        return;
    session_->effects()->setCutoutStrokeSize(clipUuid_, value);
    refreshFromSession();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setStrokeSize");
}

void CutoutPanelViewModel::setStrokeDistance(int value) try {
    if (!session_ || !isOpen_)
        return;
    session_->effects()->setCutoutStrokeDistance(clipUuid_, value);
    refreshFromSession();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setStrokeDistance");
}

void CutoutPanelViewModel::setStrokeOpacity(int value) try {
    if (!session_ || !isOpen_)
        return;
    session_->effects()->setCutoutStrokeOpacity(clipUuid_, value);
    refreshFromSession();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setStrokeOpacity");
}

void CutoutPanelViewModel::setStrokeColor(const QString &rrggbb) try {
    if (!session_ || !isOpen_)
        return;
    // Picker drags write every tick; the sheet's macro makes them one entry.
    SPDLOG_TRACE("CutoutPanelViewModel::setStrokeColor: uuid={} colour={}", clipUuid_.toStdString(),
                 rrggbb.toStdString());
    session_->effects()->setCutoutStrokeColor(clipUuid_, rrggbb);
    refreshFromSession();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::setStrokeColor");
}

void CutoutPanelViewModel::cancelMatting() try {
    if (!session_ || clipUuid_.isEmpty())
        return;
    session_->effects()->cancelCutoutJob(clipUuid_);
    matting_ = false;
    progress_ = 0;
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::cancelMatting");
}

void CutoutPanelViewModel::confirm() try {
    if (panelMacroOpen_ && session_ && session_->isMacroOpen())
        session_->endMacro();
    panelMacroOpen_ = false;
    close();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::confirm");
}

void CutoutPanelViewModel::restoreSaved() {
    EffectsController *effects = session_->effects();
    effects->setSliceCutoutEnabled(clipUuid_, saved_.enabled);
    if (!saved_.enabled)
        return;
    effects->setCutoutFeather(clipUuid_, saved_.feather);
    effects->setCutoutExpand(clipUuid_, saved_.expand);
    effects->setCutoutStrokeType(clipUuid_, saved_.strokeType);
    effects->setCutoutStrokeSize(clipUuid_, saved_.strokeSize);
    effects->setCutoutStrokeDistance(clipUuid_, saved_.strokeDistance);
    effects->setCutoutStrokeColor(clipUuid_, saved_.strokeColor);
    effects->setCutoutStrokeOpacity(clipUuid_, saved_.strokeOpacity);
}

void CutoutPanelViewModel::cancel() try {
    if (session_ && isOpen_) {
        if (panelMacroOpen_ && session_->isMacroOpen()) {
            // Undoes every write of the sheet and records nothing.
            session_->cancelMacro();
        } else if (!panelMacroOpen_) {
            // Without a macro of its own the sheet can only write back.
            restoreSaved();
        }
        panelMacroOpen_ = false;
        const bool wasOn = state_.enabled;
        state_ = readSlice();
        if (wasOn && !state_.enabled) {
            matting_ = false;
            progress_ = 0;
        }
    }
    close();
} catch (...) {
    reportEntryFailure("CutoutPanelViewModel::cancel");
}

void CutoutPanelViewModel::close() {
    if (!isOpen_)
        return;
    isOpen_ = false;
    if (panelMacroOpen_ && session_ && session_->isMacroOpen())
        session_->cancelMacro(); // a project change: nothing of the sheet stays
    panelMacroOpen_ = false;
    if (!matting_) {
        clipUuid_.clear();
        progress_ = 0;
    }
    state_ = saved_ = Values{};
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
}

} // namespace jx
