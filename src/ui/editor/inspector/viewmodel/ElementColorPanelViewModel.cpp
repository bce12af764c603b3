#include "ui/editor/inspector/viewmodel/ElementColorPanelViewModel.h"

#include "session/EntryGuard.h"

#include <QRegularExpression>

#include <set>

#include "project/PageState.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr int kKindVideo = 1;
constexpr int kKindPhoto = 2;

bool isHexDigits(const QString &text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return hex.match(text).hasMatch();
}

} // namespace

ElementColorPanelViewModel::ElementColorPanelViewModel(EditorSession *session, InspectorViewModel *inspector,
                                                       QObject *parent, PanelTimerFactory timers)
    : QObject(parent), session_(session), inspector_(inspector),
      previewTimer_(timers ? timers() : makeQtPanelTimer()) {
    previewTimer_->setCallback([this] { onPreviewTimeout(); });
    if (!session)
        SPDLOG_WARN("ElementColorPanelViewModel: null session");
    if (inspector)
        connect(inspector, &InspectorViewModel::selectionChanged, this, &ElementColorPanelViewModel::onSelectionChanged);
    else
        SPDLOG_WARN("ElementColorPanelViewModel: null inspector, selection exits will not close an open session");
    if (session)
        connect(session, &EditorSession::clipChanged, this, &ElementColorPanelViewModel::onClipChanged);
    reloadFromSelection();
}

ElementColorPanelViewModel::~ElementColorPanelViewModel() {
    if (!isOpen())
        return;
    SPDLOG_WARN("ElementColorPanelViewModel: destroyed with an open session for uuid={}, rolling it back",
                elementUuid_.toStdString());
    rollbackSession();
}

QString ElementColorPanelViewModel::shownColor(const QString &source) const {
    const QString replaced = colorMap_.value(source).toString();
    return replaced.isEmpty() ? source : replaced;
}

QStringList ElementColorPanelViewModel::displayColors() const {
    QStringList out;
    for (const QString &c : palette_)
        out.append(QLatin1Char('#') + shownColor(c));
    return out;
}

QString ElementColorPanelViewModel::activeCurrent() const {
    if (activeIndex_ < 0 || activeIndex_ >= palette_.size())
        return {};
    return QLatin1Char('#') + shownColor(palette_.at(activeIndex_));
}

QString ElementColorPanelViewModel::activeOriginal() const {
    return activeIndex_ < 0 ? QString() : QLatin1Char('#') + baselineHex_;
}

bool ElementColorPanelViewModel::canApplyToAll() const {
    if (!isOpen() || !session_ || !session_->effects())
        return false;
    const QString current = activeCurrent();
    const QString original = activeOriginal();
    if (current.isEmpty() || original.isEmpty() || current.compare(original, Qt::CaseInsensitive) == 0 ||
        current.compare(dismissedApplyHex_, Qt::CaseInsensitive) == 0)
        return false;
    return session_->effects()->countSvgColorUsage(original, elementUuid_) >= 1;
}

bool ElementColorPanelViewModel::reloadFromSelection() {
    const QStringList oldPalette = palette_;
    const QVariantMap oldMap = colorMap_;
    palette_.clear();
    colorMap_.clear();
    elementUuid_.clear();
    if (session_ && session_->effects() && inspector_ &&
        (inspector_->kind() == kKindVideo || inspector_->kind() == kKindPhoto)) {
        elementUuid_ = inspector_->selectedClipId();
        if (!elementUuid_.isEmpty()) {
            palette_ = session_->effects()->sliceSvgColors(elementUuid_);
            colorMap_ = session_->effects()->sliceSvgColorMap(elementUuid_);
        }
    }
    return palette_ != oldPalette || colorMap_ != oldMap;
}

void ElementColorPanelViewModel::sendPreview() {
    if (isOpen() && session_ && session_->effects())
        session_->effects()->previewSliceSvgColorMap(elementUuid_, colorMap_);
}

void ElementColorPanelViewModel::flushPendingPreview() {
    if (!previewPending_)
        return;
    previewPending_ = false;
    sendPreview();
}

void ElementColorPanelViewModel::rollbackSession() {
    if (!isOpen())
        return;
    previewTimer_->stop();
    previewPending_ = false;
    activeIndex_ = -1;
    baselineHex_.clear();
    dismissedApplyHex_.clear();
    if (session_ && session_->effects())
        session_->effects()->cancelSvgColorSession(elementUuid_);
}

void ElementColorPanelViewModel::onSelectionChanged() {
    if (isOpen()) {
        SPDLOG_DEBUG("element colour: selection changed with an open session for uuid={}, cancelling",
                     elementUuid_.toStdString());
        cancel();
    }
    reloadFromSelection();
    Q_EMIT stateChanged();
}

void ElementColorPanelViewModel::onClipChanged() {
    // While a session is open the palette must not shift under the open slot.
    if (!isOpen() && reloadFromSelection())
        Q_EMIT stateChanged();
}

void ElementColorPanelViewModel::openForColor(int index) try {
    if (!session_ || !session_->effects() || index < 0 || index >= palette_.size() || elementUuid_.isEmpty()) {
        SPDLOG_WARN("element colour: openForColor({}) rejected, palette size={} uuid='{}'", index, palette_.size(),
                    elementUuid_.toStdString());
        return;
    }
    flushPendingPreview();
    previewTimer_->stop();
    EffectsController *effects = session_->effects();
    effects->beginSvgColorSession(elementUuid_);
    activeIndex_ = index;
    baselineHex_ = shownColor(palette_.at(index));
    dismissedApplyHex_.clear();
    refreshDocumentColors();
    SPDLOG_INFO("element colour: session opened uuid={} slot={} baseline=#{} usedElsewhere={}",
                elementUuid_.toStdString(), index, baselineHex_.toStdString(),
                effects->countSvgColorUsage(baselineHex_, elementUuid_));
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::openForColor");
}

void ElementColorPanelViewModel::previewColor(const QString &hex) try {
    if (!isOpen()) {
        SPDLOG_WARN("element colour: previewColor('{}') with no open session", hex.toStdString());
        return;
    }
    if (activeIndex_ >= palette_.size()) {
        SPDLOG_WARN("element colour: previewColor slot={} is outside the palette (size={})", activeIndex_,
                    palette_.size());
        return;
    }
    QString c = hex;
    if (c.startsWith(QLatin1Char('#')))
        c.remove(0, 1);
    if (c.size() == 8)
        c.remove(0, 2); // an alpha byte in front (AARRGGBB)
    c = c.toUpper();
    // A colour that is not six hex digits would reach the picture and the
    // project file as it stands, so it is refused here, not only by length.
    if (!isHexDigits(c)) {
        SPDLOG_WARN("element colour: previewColor('{}') is not a 6/8-digit hex", hex.toStdString());
        return;
    }
    colorMap_.insert(palette_.at(activeIndex_), c);
    previewPending_ = true;
    Q_EMIT stateChanged();
    if (!previewTimer_->isActive()) {
        previewPending_ = false;
        sendPreview();
        previewTimer_->start(kPreviewThrottleMs);
    }
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::previewColor");
}

void ElementColorPanelViewModel::onPreviewTimeout() {
    if (!previewPending_)
        return;
    previewPending_ = false;
    sendPreview();
    previewTimer_->start(kPreviewThrottleMs);
}

bool ElementColorPanelViewModel::applyColorToAll() try {
    if (!isOpen() || !session_ || !session_->effects()) {
        SPDLOG_WARN("element colour: applyColorToAll with no open session");
        return false;
    }
    flushPendingPreview();
    const QString baseline = activeOriginal();
    const QString next = activeCurrent();
    JX_OPLOG("ElementColorPanelViewModel::applyColorToAll: uuid={} slot={} baseline={} new={}",
             elementUuid_.toStdString(), activeIndex_, baseline.toStdString(), next.toStdString());
    const bool ok = session_->effects()->applySvgColorValueToAll(elementUuid_, baseline, next);
    if (ok) {
        baselineHex_ = next.mid(1).toUpper();
        dismissedApplyHex_.clear();
    }
    refreshDocumentColors();
    Q_EMIT stateChanged();
    return ok;
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::applyColorToAll");
    return {};
}

void ElementColorPanelViewModel::dismissApplyToAll() try {
    if (!isOpen())
        return;
    dismissedApplyHex_ = activeCurrent();
    SPDLOG_DEBUG("element colour: applyToAll prompt dismissed for colour={}", dismissedApplyHex_.toStdString());
    Q_EMIT stateChanged();
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::dismissApplyToAll");
}

void ElementColorPanelViewModel::confirm() try {
    if (!isOpen())
        return;
    previewTimer_->stop();
    previewPending_ = false; // the commit writes the final map
    JX_OPLOG("ElementColorPanelViewModel::confirm: uuid={} slot={} colours={}", elementUuid_.toStdString(),
             activeIndex_, colorMap_.size());
    if (session_ && session_->effects() && !session_->effects()->setSliceSvgColorMap(elementUuid_, colorMap_))
        SPDLOG_ERROR("element colour: commit failed for uuid={} colours={}, closing the panel anyway",
                     elementUuid_.toStdString(), colorMap_.size());
    activeIndex_ = -1;
    baselineHex_.clear();
    dismissedApplyHex_.clear();
    reloadFromSelection();
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::confirm");
}

void ElementColorPanelViewModel::cancel() try {
    if (!isOpen())
        return;
    SPDLOG_DEBUG("element colour: cancel uuid={} slot={}", elementUuid_.toStdString(), activeIndex_);
    rollbackSession();
    reloadFromSelection();
    Q_EMIT stateChanged();
    Q_EMIT closeRequested();
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::cancel");
}

void ElementColorPanelViewModel::closeSession() try {
    if (!isOpen())
        return;
    SPDLOG_DEBUG("element colour: closeSession abandons uuid={}", elementUuid_.toStdString());
    cancel();
} catch (...) {
    reportEntryFailure("ElementColorPanelViewModel::closeSession");
}

void ElementColorPanelViewModel::refreshDocumentColors() {
    documentColors_.clear();
    if (!session_ || !session_->effects() || !session_->hasProject())
        return;
    EffectsController *effects = session_->effects();
    std::set<QString> seen;
    auto add = [&](const QString &color) {
        const QString c = color.toUpper();
        if (c.size() != 6 || !seen.insert(c).second)
            return;
        if (documentColors_.size() < kMaxDocumentColors)
            documentColors_.append(QLatin1Char('#') + c);
    };
    QStringList uuids;
    for (const VideoTrack &track : session_->project().page().videoTracks)
        for (const VideoSlice &s : track.items)
            uuids.append(QString::fromStdString(s.uuid));
    for (const QString &uuid : uuids) {
        const QStringList colors = effects->sliceSvgColors(uuid);
        if (colors.isEmpty())
            continue;
        const QVariantMap map = effects->sliceSvgColorMap(uuid);
        for (const QString &c : colors) {
            const QString replaced = map.value(c).toString();
            add(replaced.isEmpty() ? c : replaced);
        }
    }
    for (const QString &c : effects->subtitleDocumentColors())
        add(c);
    if (seen.size() > static_cast<size_t>(kMaxDocumentColors))
        SPDLOG_DEBUG("element colour: document palette truncated, {} of {} shown", kMaxDocumentColors, seen.size());
}

} // namespace jx
