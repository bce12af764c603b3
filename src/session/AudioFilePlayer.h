#pragma once
// Plays one audio file for a library preview through the editor's own mixer:
// while it plays, the mixer's composition is a single music layer of the
// file and the mixer clock is the position in it; the timeline's composition
// is put back when the preview ends. Steps aside when the timeline starts
// playing and pauses when a timeline seek completes. GUI thread only.

#include <cstdint>

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/audio/AudioMixer.h"

namespace jx {

class EditorSession;

class AudioFilePlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    // mixer: the editor's mixer, handed in by the composition root.
    AudioFilePlayer(EditorSession *session, AudioMixer &mixer, QObject *parent = nullptr);
    ~AudioFilePlayer() override;

    // True when the file opened and has a positive duration; loadedChanged either way.
    bool load(const QString &path);
    void play();
    void togglePlayPause();
    void seekMs(int64_t ms);
    // Stops the preview and gives the mixer back to the timeline.
    void close();
    void installPreviewSource();

    int64_t durationUs() const { return durationUs_; }
    int64_t positionUs() const { return positionUs_; }
    bool isPlaying() const { return playing_; }
    bool previewInstalled() const { return previewInstalled_; }

    // The one-layer composition of a file of the given duration.
    static AudioMixer::CompositionSource previewSource(const std::string &path, int64_t durationUs);

Q_SIGNALS:
    void loadedChanged();
    void playingChanged();
    void positionChanged();
    void finished();

private Q_SLOTS:
    void onTick();
    void onEditorPlayingChanged();
    void onEditorSeekCompleted();

private:
    void pauseMixer();
    void giveMixerBack();

    EditorSession *session_;  // not owned
    AudioMixer *mixer_;       // not owned
    QString path_;
    int64_t durationUs_ = 0;
    int64_t positionUs_ = 0;
    bool playing_ = false;
    bool previewInstalled_ = false;
    QTimer tick_;
};

} // namespace jx
