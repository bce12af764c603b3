#include "session/AudioFilePlayer.h"

#include "core/MediaSourceReader.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "session/TimelineCompositionSource.h"
#include "utils/Log.h"

namespace jx {

AudioFilePlayer::AudioFilePlayer(EditorSession *session, AudioMixer &mixer, QObject *parent)
    : QObject(parent), session_(session), mixer_(&mixer) {
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &AudioFilePlayer::onTick);
    if (session_) {
        connect(session_, &EditorSession::playingChanged, this, &AudioFilePlayer::onEditorPlayingChanged);
        connect(session_, &EditorSession::seekCompleted, this, &AudioFilePlayer::onEditorSeekCompleted);
    }
}

AudioFilePlayer::~AudioFilePlayer() {
    if (playing_) close();
}

AudioMixer::CompositionSource AudioFilePlayer::previewSource(const std::string &path, int64_t durationUs) {
    return [path, durationUs](int64_t t) {
        CompositionFrame frame;
        frame.timeUs = t;
        if (t < 0 || t >= durationUs) return frame;
        CompositionLayer layer;
        layer.kind = kLayerKindAudio;
        layer.sourcePath = path;
        layer.sourceBeginUs = 0;
        layer.sourceEndUs = durationUs;
        layer.startUs = 0;
        layer.endUs = durationUs;
        layer.volume = 1.0f;
        frame.layers.push_back(std::move(layer));
        return frame;
    };
}

bool AudioFilePlayer::load(const QString &path) {
    if (playing_) close();
    path_ = path;
    positionUs_ = 0;
    const std::string utf8 = path.toStdString();
    MediaSourceReader reader;
    if (reader.open(utf8) != 0) {
        SPDLOG_ERROR("AudioFilePlayer: failed to open '{}'", utf8);
        durationUs_ = 0;
        Q_EMIT loadedChanged();
        return false;
    }
    durationUs_ = reader.info().durationUs;
    if (durationUs_ > 0) {
        Q_EMIT loadedChanged();
        return true;
    }
    SPDLOG_ERROR("AudioFilePlayer: source '{}' has no usable duration", utf8);
    durationUs_ = 0;
    Q_EMIT loadedChanged();
    return false;
}

void AudioFilePlayer::installPreviewSource() {
    mixer_->setCompositionSource(previewSource(path_.toStdString(), durationUs_));
    previewInstalled_ = true;
}

void AudioFilePlayer::play() {
    if (durationUs_ <= 0) return;
    // The timeline and the preview share the one device: the timeline yields.
    if (session_ && session_->playing()) session_->playback()->pause();
    installPreviewSource();
    mixer_->setPositionUs(positionUs_);
    mixer_->resetSourceCaches();
    mixer_->setPaused(false);
    playing_ = true;
    tick_.start();
    Q_EMIT playingChanged();
}

void AudioFilePlayer::pauseMixer() {
    mixer_->setPaused(true);
    tick_.stop();
    playing_ = false;
}

void AudioFilePlayer::togglePlayPause() {
    if (!playing_) {
        play();
        return;
    }
    pauseMixer();
    Q_EMIT playingChanged();
}

void AudioFilePlayer::seekMs(int64_t ms) {
    const int64_t us = ms * 1000;
    positionUs_ = us > durationUs_ ? durationUs_ : (us < 0 ? 0 : us);
    if (playing_) {
        mixer_->setPositionUs(positionUs_);
        mixer_->resetSourceCaches();
    }
    Q_EMIT positionChanged();
}

void AudioFilePlayer::giveMixerBack() {
    if (session_) mixer_->setCompositionSource(makeTimelineCompositionSource(session_));
    else mixer_->setCompositionSource(nullptr);
    previewInstalled_ = false;
}

void AudioFilePlayer::close() {
    const bool wasPlaying = playing_;
    if (playing_) pauseMixer();
    giveMixerBack();
    positionUs_ = 0;
    if (wasPlaying) Q_EMIT playingChanged();
    Q_EMIT positionChanged();
}

void AudioFilePlayer::onTick() {
    positionUs_ = mixer_->positionUs();
    if (positionUs_ < durationUs_) {
        Q_EMIT positionChanged();
        return;
    }
    close();
    Q_EMIT finished();
}

void AudioFilePlayer::onEditorPlayingChanged() {
    if (!previewInstalled_ || !session_ || !session_->playing()) return;
    const bool wasPlaying = playing_;
    tick_.stop();
    playing_ = false;
    giveMixerBack();
    if (wasPlaying) Q_EMIT playingChanged();
}

void AudioFilePlayer::onEditorSeekCompleted() {
    if (!playing_) return;
    pauseMixer();
    Q_EMIT playingChanged();
}

} // namespace jx
