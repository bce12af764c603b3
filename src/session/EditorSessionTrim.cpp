// Slice trim info for the trim sheet and its undoable commit.

#include "editor/CommandStack.h"
#include "project/KeyframeCurvePresets.h"
#include "project/Project.h"
#include "project/TrimPlacement.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "utils/Log.h"

namespace jx {

namespace {

// One side of a panel trim: the values and how to apply them. The flags are
// part of the value so that a merged command re-applies the latest placement.
struct TrimValue {
    int64_t beginUs = 0;
    int64_t endUs = 0;
    int64_t displayDurationUs = 0;
    int64_t startUs = 0;
    bool hasStart = false;
    bool onMainTrack = false;
};

class PanelTrimCommand final : public UndoCommand {
public:
    static constexpr int kTypeId = 1011;
    using Applier = std::function<bool(const std::string &, const TrimValue &)>;

    PanelTrimCommand(std::string uuid, TrimValue oldValue, TrimValue newValue, Applier applier)
        : UndoCommand("Set Slice Trim"), uuid_(std::move(uuid)), old_(oldValue), new_(newValue),
          applier_(std::move(applier)) {
        restoreOld();
    }

    bool execute() override {
        applier_(uuid_, new_);
        return true;
    }
    void undo() override { applier_(uuid_, backward_); }
    int typeId() const override { return kTypeId; }
    bool mergeWith(const UndoCommand &newer) override {
        const auto &other = static_cast<const PanelTrimCommand &>(newer);
        if (other.uuid_ != uuid_)
            return false;
        new_ = other.new_;
        // Going back must put the start back whenever either step moved it.
        backward_.hasStart = backward_.hasStart || other.new_.hasStart;
        backward_.onMainTrack = backward_.onMainTrack || other.new_.onMainTrack;
        return true;
    }

private:
    void restoreOld() {
        backward_ = old_;
        backward_.hasStart = new_.hasStart;
        backward_.onMainTrack = new_.onMainTrack;
    }

    std::string uuid_;
    TrimValue old_;
    TrimValue new_;
    TrimValue backward_;
    Applier applier_;
};

} // namespace

TrimPlacement EditorSession::computeTrimPlacement(const VideoSlice &slice, int64_t newBeginUs,
                                                  int64_t newDisplayDurationUs) const {
    return jx::computeTrimPlacement(project_->page(), slice, newBeginUs, newDisplayDurationUs);
}

bool EditorSession::applySliceTrim(const std::string &uuid, int64_t beginUs, int64_t endUs, int64_t displayDurationUs,
                                   std::optional<int64_t> startUs, bool onMainTrack) {
    if (!project_->isOpen())
        return false;
    const int trackIndex = videoTrackIndexOfSlice(project_->page(), uuid);
    const QString trackUuid =
        trackIndex >= 0 ? QString::fromStdString(project_->page().videoTracks[static_cast<size_t>(trackIndex)].uuid)
                        : QString();
    // The model validates the values and logs its own refusals.
    project_->trimVideoSlice(uuid, beginUs, endUs, displayDurationUs, startUs, onMainTrack);
    rebuildCompositionSnapshot();
    Q_EMIT clipChanged(currentPageId(), -1, -1, trackUuid);
    Q_EMIT projectDurationMsChanged();
    return true;
}

QVariantMap EditorSession::sliceTrimInfo(const QString &uuid) try {
    if (!project_->isOpen() || uuid.isEmpty())
        return {};
    const VideoSlice *s = findVideoSlice(uuid.toStdString());
    if (!s)
        return {};
    const int64_t sourceUs = s->mediaInfo.durationUs;
    int64_t endUs = s->endUs;
    if (s->beginUs >= s->endUs)
        endUs = sourceUs > s->beginUs ? sourceUs : s->beginUs;
    QVariantMap info{
        {QStringLiteral("assetPath"), QString::fromStdString(s->mediaInfo.imagePath)},
        {QStringLiteral("thumbPath"), QString::fromStdString(s->mediaInfo.imagePreviewPath)},
        {QStringLiteral("mediaSourceDurationUs"), qlonglong{sourceUs}},
        {QStringLiteral("beginUs"), qlonglong{s->beginUs}},
        {QStringLiteral("endUs"), qlonglong{endUs}},
        {QStringLiteral("displayDurationUs"), qlonglong{s->displayDurationUs}},
        {QStringLiteral("startTimeUs"), qlonglong{s->startTimeUs}},
        {QStringLiteral("isPhoto"), s->mediaInfo.type == kMediaTypePhoto},
        {QStringLiteral("mSpeed"), s->mSpeed},
        {QStringLiteral("speedPoints"), speedPointsToVariantList(s->speedPoints)},
        {QStringLiteral("isReverse"), s->isReverse},
    };
    if (const auto room = pipMaxDisplayDurationUs(project_->page(), *s))
        info.insert(QStringLiteral("pipMaxDisplayDurationUs"), qlonglong{*room});
    return info;
} catch (...) {
    reportEntryFailure("sliceTrimInfo");
    return {};
}

bool EditorSession::commitPanelTrim(const QString &uuid, qlonglong newBeginUs, qlonglong newEndUs,
                                    qlonglong newDisplayDurationUs) try {
    if (!project_->isOpen())
        return false;
    const std::string id = uuid.toStdString();
    const VideoSlice *s = findVideoSlice(id);
    if (!s) {
        SPDLOG_WARN("commitPanelTrim: slice {} not found", id);
        return false;
    }
    if (newBeginUs == s->beginUs && newEndUs == s->endUs && newDisplayDurationUs == s->displayDurationUs)
        return false;
    const TrimPlacement p = computeTrimPlacement(*s, newBeginUs, newDisplayDurationUs);
    const bool hasEffects = !s->fxParametersArray.empty();
    // The effect window lives in display time: the in-point's move counts at the clip's speed.
    const int64_t headTrimUs =
        sourceDeltaToDisplayUs(p.beginUs - s->beginUs, s->endUs - s->beginUs, s->displayDurationUs);

    const TrimValue oldValue{s->beginUs, s->endUs, s->displayDurationUs, s->startTimeUs, p.hasStart, p.onMainTrack};
    const TrimValue newValue{p.beginUs,         newEndUs,     p.displayDurationUs,
                             p.hasStart ? p.startUs : s->startTimeUs, p.hasStart, p.onMainTrack};
    // The clip's effects are fitted to the trim in the same entry; only a
    // macro this call opened is closed here.
    const bool ownMacro = hasEffects && !sessionMacroOpen_ && commandStack_->beginMacro("Set Slice Trim");
    auto applier = [this](const std::string &sliceUuid, const TrimValue &v) {
        return applySliceTrim(sliceUuid, v.beginUs, v.endUs, v.displayDurationUs,
                              v.hasStart ? std::optional<int64_t>(v.startUs) : std::nullopt, v.onMainTrack);
    };
    commandStack_->push(std::make_unique<PanelTrimCommand>(id, oldValue, newValue, applier));
    if (hasEffects && effects_)
        effects_->clampSliceFxForTrim(uuid, headTrimUs, p.displayDurationUs);
    if (ownMacro)
        commandStack_->endMacro();
    if (!sessionMacroOpen_)
        Q_EMIT undoStateChanged();
    JX_OPLOG("clip_trim mode=panel uuid={}", id);
    return true;
} catch (...) {
    reportEntryFailure("commitPanelTrim");
    return false;
}

} // namespace jx
