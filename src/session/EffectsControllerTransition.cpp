// Transitions of the main track: the one at each junction (stored on the
// slice to its right) and the page's head and tail transitions, each write one
// undoable command.

#include <algorithm>

#include "session/EntryGuard.h"
#include <memory>
#include <optional>

#include "editor/ProjectSetCommands.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "project/SliceRecords.h"
#include "project/TransitionCatalog.h"
#include "project/VideoSlice.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {
namespace {

constexpr int64_t kStepUs = 100'000;

struct Junction {
    const VideoSlice *prev = nullptr;
    const VideoSlice *next = nullptr;
};

// The junction whose right slice is `rightUuid`; none off the main track and
// for the first slice, which has nothing on its left.
std::optional<Junction> junctionOf(const PageState &page, const std::string &rightUuid) {
    if (page.videoTracks.empty() || rightUuid.empty())
        return std::nullopt;
    const std::vector<VideoSlice> &items = page.videoTracks.front().items;
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].uuid == rightUuid)
            return Junction{&items[i - 1], &items[i]};
    return std::nullopt;
}

bool isKnownTransitionType(int type) {
    return type == kTransitionTypeNone || transitionFamilyOf(type) != TransitionFamily::None;
}

// The interval a junction stores: within [0.2 s, cap] on the 0.1 s grid. The
// grid rounds to the nearest step, except where that would pass the cap.
int64_t junctionIntervalUs(int type, int64_t requestedUs, int64_t prevUs, int64_t nextUs) {
    if (type == kTransitionTypeNone)
        return 0;
    const int64_t cap = transitionIntervalCapUs(type, prevUs, nextUs);
    const int64_t clamped = std::clamp<int64_t>(requestedUs, kTransitionMinIntervalUs, cap);
    int64_t v = (clamped + kStepUs / 2) / kStepUs * kStepUs;
    if (v > cap)
        v = cap / kStepUs * kStepUs;
    return std::max(v, kTransitionMinIntervalUs);
}

} // namespace

int EffectsController::sliceTransitionType(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return kTransitionTypeNone;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    return s ? s->transition.type : kTransitionTypeNone;
} catch (...) {
    reportEntryFailure("EffectsController::sliceTransitionType");
    return {};
}

qlonglong EffectsController::sliceTransitionIntervalUs(const QString &uuid) const try {
    if (!session_ || !session_->hasProject() || uuid.isEmpty())
        return 0;
    const VideoSlice *s = session_->findVideoSlice(uuid.toStdString());
    return s ? s->transition.intervalUs : 0;
} catch (...) {
    reportEntryFailure("EffectsController::sliceTransitionIntervalUs");
    return {};
}

qlonglong EffectsController::sliceTransitionPrevDurationUs(const QString &rightUuid) const try {
    if (!session_ || !session_->hasProject())
        return 0;
    const auto j = junctionOf(session_->project().page(), rightUuid.toStdString());
    return j ? j->prev->displayDurationUs : 0;
} catch (...) {
    reportEntryFailure("EffectsController::sliceTransitionPrevDurationUs");
    return {};
}

qlonglong EffectsController::sliceTransitionNextDurationUs(const QString &rightUuid) const try {
    if (!session_ || !session_->hasProject())
        return 0;
    const auto j = junctionOf(session_->project().page(), rightUuid.toStdString());
    return j ? j->next->displayDurationUs : 0;
} catch (...) {
    reportEntryFailure("EffectsController::sliceTransitionNextDurationUs");
    return {};
}

bool EffectsController::setSliceTransition(const QString &uuid, int type, qlonglong intervalUs) try {
    const std::string id = uuid.toStdString();
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("setSliceTransition: no project");
        return false;
    }
    const PageState &page = session_->project().page();
    const auto j = junctionOf(page, id);
    if (!j) {
        const bool first = !page.videoTracks.empty() && !page.videoTracks.front().items.empty() &&
                           page.videoTracks.front().items.front().uuid == id;
        if (first)
            SPDLOG_WARN("setSliceTransition: slice[0] cannot host a transition (uuid={})", id);
        else
            SPDLOG_WARN("setSliceTransition: uuid '{}' not on main track", id);
        return false;
    }
    if (j->prev->lockedInEditor || j->next->lockedInEditor) {
        SPDLOG_WARN("setSliceTransition: junction ({}, {}) contains locked clip", j->prev->uuid, id);
        return false;
    }
    if (!isKnownTransitionType(type)) {
        SPDLOG_WARN("setSliceTransition: unknown wire value {} -> None", type);
        type = kTransitionTypeNone;
    }
    const int64_t newInterval =
        junctionIntervalUs(type, intervalUs, j->prev->displayDurationUs, j->next->displayDurationUs);
    const TransitionModel old = j->next->transition;
    if (old.type == type && old.intervalUs == newInterval)
        return true;
    QPointer<EditorSession> session = session_;
    auto apply = [this, session](const std::string &target, const int &t, const int64_t &interval,
                                 const int64_t &startOffset, const int64_t &loopLength, const float &intensity) {
        if (!session ||
            !session->project().setSliceTransitionParameters(target, t, interval, startOffset, loopLength, intensity))
            return false;
        announceSlice(target);
        Q_EMIT session->sliceTransitionChanged(QString::fromStdString(target));
        return true;
    };
    return pushCommand(std::make_unique<SetSliceTransitionCommand>(
        id, old.type, old.intervalUs, old.startOffsetUs, old.loopLengthUs, old.intensity, type, newInterval,
        old.startOffsetUs, old.loopLengthUs, old.intensity, apply));
} catch (...) {
    reportEntryFailure("EffectsController::setSliceTransition");
    return {};
}

bool EffectsController::setHeadTransition(int type, qlonglong intervalUs) try {
    return setEdgeTransition(true, type, intervalUs);
} catch (...) {
    reportEntryFailure("EffectsController::setHeadTransition");
    return {};
}

bool EffectsController::setTailTransition(int type, qlonglong intervalUs) try {
    return setEdgeTransition(false, type, intervalUs);
} catch (...) {
    reportEntryFailure("EffectsController::setTailTransition");
    return {};
}

bool EffectsController::setEdgeTransition(bool head, int type, qlonglong intervalUs) {
    const char *op = head ? "setHeadTransition" : "setTailTransition";
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("{}: no project", op);
        return false;
    }
    const PageState &page = session_->project().page();
    if (page.videoTracks.empty() || page.videoTracks.front().items.empty()) {
        SPDLOG_WARN("{}: main track has no slices", op);
        return false;
    }
    if (type != kTransitionTypeNone && !isEdgeTransitionAllowed(type)) {
        SPDLOG_WARN("{}: type {} not in head/tail whitelist -> None", op, type);
        type = kTransitionTypeNone;
    }
    const auto [newType, newInterval] = normalizeEdgeTransitionIntervalUs(type, intervalUs);
    const TransitionModel old = head ? page.headTransition : page.tailTransition;
    if (old.type == newType && old.intervalUs == newInterval)
        return true;
    QPointer<EditorSession> session = session_;
    auto apply = [session, head, base = old](int32_t t, int64_t interval) {
        if (!session)
            return false;
        TransitionModel next = base;
        next.type = t;
        next.intervalUs = interval;
        // An unchanged value is still a success: the command's state holds.
        if (head ? session->project().setHeadTransition(next) : session->project().setTailTransition(next)) {
            if (head)
                Q_EMIT session->headTransitionChanged();
            else
                Q_EMIT session->tailTransitionChanged();
        }
        return true;
    };
    if (head)
        return pushCommand(
            std::make_unique<SetHeadTransitionCommand>(old.type, old.intervalUs, newType, newInterval, apply));
    return pushCommand(std::make_unique<SetTailTransitionCommand>(old.type, old.intervalUs, newType, newInterval, apply));
}

bool EffectsController::applyTransitionToAllMainTrackJunctions(int type, qlonglong intervalUs) try {
    if (!session_ || !session_->hasProject()) {
        SPDLOG_WARN("applyTransitionToAllMainTrackJunctions: no project");
        return false;
    }
    QStringList targets;
    const PageState &page = session_->project().page();
    if (!page.videoTracks.empty()) {
        const std::vector<VideoSlice> &items = page.videoTracks.front().items;
        for (size_t i = 1; i < items.size(); ++i)
            if (!items[i - 1].lockedInEditor && !items[i].lockedInEditor)
                targets.append(QString::fromStdString(items[i].uuid));
    }
    runInMacro(QStringLiteral("Apply Transition to All"), [&] {
        for (const QString &uuid : targets)
            setSliceTransition(uuid, type, intervalUs);
    });
    SPDLOG_INFO("applyTransitionToAllMainTrackJunctions: type={} interval={} clips={}", type, intervalUs,
                targets.size());
    return true;
} catch (...) {
    reportEntryFailure("EffectsController::applyTransitionToAllMainTrackJunctions");
    return {};
}

void EffectsController::runInMacro(const QString &description, const std::function<void()> &body) {
    const bool ownMacro = session_ && !session_->isMacroOpen();
    if (ownMacro)
        session_->beginMacro(description);
    body();
    if (ownMacro && session_ && session_->isMacroOpen())
        session_->endMacro();
}

} // namespace jx
