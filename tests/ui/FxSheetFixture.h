#pragma once
// A real editing session over a project with two main-track clips ("v1"
// 0 to 6 s, "v2" 6 to 12 s) and the FX panel view model over it: the FX
// sheet's tests drive the real view model with clicks and read what the
// slices hold and what the undo history recorded.

#include <QObject>
#include <QTemporaryDir>

#include "FixtureProject.h"
#include "editor/CommandStack.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/FxPanelViewModel.h"

namespace jx::test {

class FxSheetFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *vm READ vm CONSTANT)

public:
    explicit FxSheetFixture(QObject *parent = nullptr) : QObject(parent), session_(nullptr, this) {
        PageState *opened = openFreshProject(session_, dir_, "Fx", 1920, 1080);
        if (!opened) return;
        PageState &page = *opened;
        if (page.videoTracks.empty()) page.videoTracks.emplace_back();
        for (int i = 0; i < 2; ++i) {
            VideoSlice s;
            s.uuid = "v" + std::to_string(i + 1);
            s.mediaInfo.type = kMediaTypeVideo;
            s.mediaInfo.durationUs = 60'000'000;
            s.startTimeUs = i * 6'000'000;
            s.displayDurationUs = s.durationUsWithSpeed = 6'000'000;
            s.endUs = 6'000'000;
            page.videoTracks.front().items.push_back(s);
        }
        session_.project().recalculateDuration();
        session_.rebuildUuidIndex();
        vm_ = new FxPanelViewModel(&session_, nullptr, this);
    }

    QObject *vm() const { return vm_; }
    // The unique key of a slice's effect; empty for none.
    Q_INVOKABLE QString fxKey(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        return s && !s->fxParametersArray.empty() ? QString::fromStdString(s->fxParametersArray.front().uniqueKey)
                                                  : QString();
    }
    Q_INVOKABLE int undoCount() { return static_cast<int>(session_.commandStack().undoCount()); }
    // Stores an effect directly, as a project file would hold it.
    Q_INVOKABLE void storeFx(const QString &uuid, const QString &key, double lengthSec, double loopSec) {
        VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        if (!s) return;
        FxParameters fx;
        fx.uniqueKey = key.toStdString();
        fx.length = lengthSec;
        fx.loopLength = loopSec;
        s->fxParametersArray = {fx};
    }
    Q_INVOKABLE double fxLoopSeconds(const QString &uuid) {
        const VideoSlice *s = session_.findVideoSlice(uuid.toStdString());
        return s && !s->fxParametersArray.empty() ? s->fxParametersArray.front().loopLength : -1.0;
    }

private:
    QTemporaryDir dir_;
    EditorSession session_;
    FxPanelViewModel *vm_ = nullptr;
};

} // namespace jx::test
