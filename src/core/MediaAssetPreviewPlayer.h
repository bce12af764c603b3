#pragma once
// Plays one media file that is not part of the project (a library item shown
// in the expanded preview, a replacement candidate) in the editor's preview.
// A thin QObject around one playback pipeline: every 33 ms while playing it
// asks the pipeline for the frame of the audio mixer's current clock and hands
// it to the preview frame provider. The player keeps no clock of its own:
// position, end detection and frame choice follow the mixer clock, which
// load and seek set.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>
#include <QTimer>

namespace jx {

class AudioMixer;
class PlaybackPipeline;
class PreviewFrameProvider;

class MediaAssetPreviewPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qlonglong positionMs READ positionMs NOTIFY positionMsChanged)
    Q_PROPERTY(qlonglong durationMs READ durationMs NOTIFY durationMsChanged)

public:
    static constexpr int kTickMs = 33;

    // mixer: the clock to follow, handed in by the owner.
    explicit MediaAssetPreviewPlayer(AudioMixer &mixer, QObject *parent = nullptr);
    ~MediaAssetPreviewPlayer() override;

    // Stops whatever is loaded, then opens path paused at 0. False (and
    // nothing loaded) when the pipeline cannot open it.
    Q_INVOKABLE bool load(const QString &path);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void toggle();
    // Negative goes to 0; beyond a known duration goes to its end.
    Q_INVOKABLE void seek(qlonglong ms);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setKnownDurationUs(qlonglong durationUs);
    // Receives the displayed frames (slot 0); null shows them nowhere.
    void setFrameProvider(PreviewFrameProvider *provider) { frameProvider_ = provider; }

    bool playing() const { return playing_; }
    qlonglong positionMs() const;
    qlonglong durationMs() const { return knownDurationUs_ / 1000; }
    const QString &path() const { return path_; }

Q_SIGNALS:
    void playingChanged();
    void positionMsChanged();
    void durationMsChanged();

private:
    void onTick();
    void stopAndEmit();
    void rewindToStart();

    AudioMixer &mixer_;
    std::unique_ptr<PlaybackPipeline> pipeline_;
    QString path_;
    int64_t knownDurationUs_ = 0;
    PreviewFrameProvider *frameProvider_ = nullptr; // not owned
    bool playing_ = false;
    QTimer tick_;
    int64_t lastPositionMs_ = -1;
};

} // namespace jx
