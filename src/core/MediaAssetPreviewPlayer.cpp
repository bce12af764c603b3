#include "core/MediaAssetPreviewPlayer.h"

#include <algorithm>

#include "core/PlaybackPipeline.h"
#include "core/PreviewFrameProvider.h"
#include "core/audio/AudioMixer.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr int32_t kDefaultRate = 48000;
constexpr int32_t kDefaultChannels = 2;
} // namespace

MediaAssetPreviewPlayer::MediaAssetPreviewPlayer(AudioMixer &mixer, QObject *parent)
    : QObject(parent), mixer_(mixer),
      pipeline_(std::make_unique<PlaybackPipeline>()) {
    pipeline_->setTargetAudioFormat(kDefaultRate, kDefaultChannels);
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &MediaAssetPreviewPlayer::onTick);
}

MediaAssetPreviewPlayer::~MediaAssetPreviewPlayer() { stop(); }

qlonglong MediaAssetPreviewPlayer::positionMs() const { return mixer_.positionUs() / 1000; }

bool MediaAssetPreviewPlayer::load(const QString &path) {
    stop();
    const std::string utf8 = path.toStdString();
    if (!pipeline_->open(utf8)) {
        SPDLOG_WARN("media asset preview: failed to open {}", utf8);
        return false;
    }
    path_ = path;
    if (mixer_.isOutputDeviceOpen())
        pipeline_->setTargetAudioFormat(mixer_.sampleRate(), mixer_.channels());
    else
        mixer_.openOutputDevice(kDefaultRate, kDefaultChannels); // silent fallback clock when it fails
    mixer_.setPositionUs(0);
    mixer_.setActivePipelineSource(utf8, pipeline_.get());
    mixer_.setPaused(true);
    return true;
}

void MediaAssetPreviewPlayer::play() {
    if (path_.isEmpty())
        return;
    pipeline_->play();
    mixer_.setPaused(false);
    playing_ = true;
    tick_.start();
    Q_EMIT playingChanged();
}

void MediaAssetPreviewPlayer::stopAndEmit() {
    mixer_.setPaused(true);
    pipeline_->pause();
    playing_ = false;
    tick_.stop();
    Q_EMIT playingChanged();
    Q_EMIT positionMsChanged();
}

void MediaAssetPreviewPlayer::pause() { stopAndEmit(); }

void MediaAssetPreviewPlayer::toggle() {
    if (playing_)
        pause();
    else
        play();
}

void MediaAssetPreviewPlayer::seek(qlonglong ms) {
    // Without a known duration the seek goes where asked: clamping to an
    // unknown end would send every seek back to the start.
    int64_t target = 0;
    if (ms > 0) {
        target = int64_t(ms) * 1000;
        if (knownDurationUs_ > 0)
            target = std::min(target, knownDurationUs_);
    }
    pipeline_->seek(target);
    mixer_.setPositionUs(target);
    mixer_.resetSourceCaches();
    Q_EMIT positionMsChanged();
}

void MediaAssetPreviewPlayer::rewindToStart() {
    pipeline_->seek(0);
    mixer_.setPositionUs(0);
    mixer_.resetSourceCaches();
    Q_EMIT positionMsChanged();
}

void MediaAssetPreviewPlayer::stop() {
    tick_.stop();
    if (!path_.isEmpty()) {
        mixer_.setPaused(true);
        mixer_.clearActivePipelineSource();
        pipeline_->close();
        path_.clear();
    }
    knownDurationUs_ = 0;
    if (playing_) {
        playing_ = false;
        Q_EMIT playingChanged();
    }
    Q_EMIT positionMsChanged();
    Q_EMIT durationMsChanged();
}

void MediaAssetPreviewPlayer::setKnownDurationUs(qlonglong durationUs) {
    knownDurationUs_ = durationUs;
    Q_EMIT durationMsChanged();
}

void MediaAssetPreviewPlayer::onTick() {
    const int64_t clockUs = mixer_.positionUs();
    const PlaybackPipeline::RenderTickResult r = pipeline_->renderTick(clockUs, false);
    if (r.hasFrame && r.frame && frameProvider_)
        frameProvider_->pushPipelineFrame(0, path_.toStdString(), r.ptsUs, *r.frame, false);
    const int64_t ms = clockUs / 1000;
    if (ms != lastPositionMs_) {
        lastPositionMs_ = ms;
        Q_EMIT positionMsChanged();
    }
    if (knownDurationUs_ > 0 && mixer_.positionUs() >= knownDurationUs_) {
        stopAndEmit();
        rewindToStart();
    }
}

} // namespace jx
