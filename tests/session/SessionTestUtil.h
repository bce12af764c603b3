#pragma once
// Shared helpers of the editing session tests: a session with a fresh project
// folder, and a recorder of the order in which session signals arrive.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QStandardPaths>

#include "project/Project.h"
#include "project/ProjectModelFixtures.h"
#include "session/EditorSession.h"
#include "support/TestEnvironment.h"

namespace jx::test {

// Records the names of the session signals it was told to watch, in order.
class SignalLog {
public:
    explicit SignalLog(EditorSession &session) {
        watch(session, &EditorSession::projectChanged, "projectChanged");
        watch(session, &EditorSession::projectCanvasSizeChanged, "projectCanvasSizeChanged");
        watch(session, &EditorSession::originalProjectCanvasSizeChanged, "originalProjectCanvasSizeChanged");
        watch(session, &EditorSession::coverChanged, "coverChanged");
        watch(session, &EditorSession::currentPageChanged, "currentPageChanged");
        watch(session, &EditorSession::playheadMsChanged, "playheadMsChanged");
        watch(session, &EditorSession::durationMsChanged, "durationMsChanged");
        watch(session, &EditorSession::projectDurationMsChanged, "projectDurationMsChanged");
        watch(session, &EditorSession::playingChanged, "playingChanged");
        watch(session, &EditorSession::selectedClipIdChanged, "selectedClipIdChanged");
        watch(session, &EditorSession::previewSelectionFrameVisibleChanged, "previewSelectionFrameVisibleChanged");
        watch(session, &EditorSession::trimClipIdChanged, "trimClipIdChanged");
        watch(session, &EditorSession::undoStateChanged, "undoStateChanged");
        watch(session, &EditorSession::compositionSnapshotRebuilt, "compositionSnapshotRebuilt");
        watch(session, &EditorSession::mainVideoEmbeddedAudioMutedChanged, "mainVideoEmbeddedAudioMutedChanged");
        watch(session, &EditorSession::sliceTopologyChanged, "sliceTopologyChanged");
        watch(session, &EditorSession::editNavStateChanged, "editNavStateChanged");
        watch(session, &EditorSession::closeFailed, "closeFailed");
    }
    const std::vector<std::string> &names() const { return names_; }
    int count(const std::string &name) const {
        int n = 0;
        for (const std::string &s : names_)
            n += s == name ? 1 : 0;
        return n;
    }
    // The recorded names restricted to `wanted`, in arrival order.
    std::vector<std::string> only(const std::vector<std::string> &wanted) const {
        std::vector<std::string> out;
        for (const std::string &s : names_)
            for (const std::string &w : wanted)
                if (s == w)
                    out.push_back(s);
        return out;
    }
    void clear() { names_.clear(); }

private:
    template <typename Signal>
    void watch(EditorSession &session, Signal signal, const char *name) {
        QObject::connect(&session, signal, &context_, [this, name] { names_.push_back(name); });
    }
    QObject context_;
    std::vector<std::string> names_;
};

inline std::filesystem::path sessionsFolderPath() {
    return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()) /
           "jx" / "sessions";
}

inline void drainEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Creates a project folder under `parent` with the given main-track slices
// (start, duration in µs) and returns its path; the folder is saved and closed.
inline std::filesystem::path makeProjectFolder(const std::filesystem::path &parent,
                                               const std::vector<std::pair<int64_t, int64_t>> &mainSlices) {
    Project project;
    if (!project.create(parent, "Fixture", 1080, 1080))
        return {};
    int n = 0;
    for (const auto &[start, duration] : mainSlices)
        project.addVideoSlice(makeSlice("slice-" + std::to_string(++n), start, duration));
    project.save(false);
    const std::filesystem::path folder = project.projectDir();
    project.close();
    return folder;
}

} // namespace jx::test
