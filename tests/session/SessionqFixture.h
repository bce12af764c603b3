#pragma once
// A session with an open, empty project whose page the tests fill directly;
// reindex() brings the uuid index up to date after such a direct edit.

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "session/SessionTestUtil.h"

namespace jx::test {

class OpenSessionFixture {
public:
    OpenSessionFixture() {
        folder_ = makeProjectFolder(dir_.path(), {});
        session.openProject(QString::fromStdString(folder_.string()));
        // Readable track names for the tables.
        for (size_t i = 0; i < page().videoTracks.size(); ++i)
            page().videoTracks[i].uuid = "video-" + std::to_string(i);
        for (size_t i = 0; i < page().audioTracks.size(); ++i)
            page().audioTracks[i].uuid = "audio-" + std::to_string(i);
        for (size_t i = 0; i < page().subtitleTracks.size(); ++i)
            page().subtitleTracks[i].uuid = "text-" + std::to_string(i);
    }
    PageState &page() { return session.project().page(); }
    void reindex() { session.rebuildUuidIndex(); }
    // Sets the page's tracks: main track slices, overlay tracks, audio and subtitle tracks.
    VideoTrack &videoTrack(size_t i) {
        while (page().videoTracks.size() <= i) {
            VideoTrack t;
            t.uuid = "video-" + std::to_string(page().videoTracks.size());
            page().videoTracks.push_back(t);
        }
        return page().videoTracks[i];
    }
    AudioTrack &audioTrack(size_t i) {
        while (page().audioTracks.size() <= i) {
            AudioTrack t;
            t.uuid = "audio-" + std::to_string(page().audioTracks.size());
            page().audioTracks.push_back(t);
        }
        return page().audioTracks[i];
    }
    SubtitleTrack &subtitleTrack(size_t i) {
        while (page().subtitleTracks.size() <= i) {
            SubtitleTrack t;
            t.uuid = "text-" + std::to_string(page().subtitleTracks.size());
            page().subtitleTracks.push_back(t);
        }
        return page().subtitleTracks[i];
    }
    const std::filesystem::path &folder() const { return folder_; }

private:
    TempDir dir_;
    std::filesystem::path folder_;

public:
    EditorSession session{nullptr};
};

constexpr int64_t kSec = 1'000'000;

} // namespace jx::test
