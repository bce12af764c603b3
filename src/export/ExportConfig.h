#pragma once
// The whole description of one export: where the file goes, the output format,
// the encoder preference chain, the cover, the parallel-worker settings and the
// ordered timeline elements (segments). A plain value: built on the GUI thread,
// moved to the export thread and only read from then on; a parallel worker
// gets its own copy with the worker fields set. Nothing in it is shared.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "project/CompositionLayer.h"

namespace jx {

namespace core::audio::denoise {
class AudioDenoiseCache;
}

// Result codes of the export pipeline, the encode sink and the coordinator.
enum ExportResult : int {
    kExportOk = 0,
    kCancelled = -100,        // the progress callback, the cancel flag or a frame sink said stop
    kExportNotStarted = -101, // a second run, a configuration that fails validation, a second sink open
    kRenderFail = -120,       // renderer set-up, composition, read-back, scaler or upload
    kEncoderFail = -130,      // the video encoder failed to open, encode or flush (retried once in software)
    kAudioEncoderFail = -131, // the audio encoder failed to open, take samples or flush
    kContainerFail = -140,    // the container could not be initialised, given a stream or opened
    kWriteFail = -141,        // a packet write or the trailer write failed
};

// Where a rendered frame keeps its picture.
enum class ExportPixelKind : uint8_t { None = 0, PackedNv12 = 1, PlanarYuv420 = 2 };

// One composed frame with its audio block, moved from a render-only pipeline
// to the encode sink.
struct ExportRenderedFrame {
    int32_t frameIndex = -1;  // presentation index in 1/fps over the whole export; -1 in an end marker
    bool endOfStream = false; // closes one worker's stream; carries nothing else
    ExportPixelKind pixelKind = ExportPixelKind::None;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> nv12; // luma, then interleaved chroma; stride = width
    std::vector<uint8_t> planeY;
    std::vector<uint8_t> planeU;
    std::vector<uint8_t> planeV;
    int32_t strideY = 0;
    int32_t strideU = 0;
    int32_t strideV = 0;
    std::vector<int16_t> audioSamples; // interleaved, the configuration's channels and rate
    int64_t audioStartSample = 0;      // first sample frame on the export's audio timeline
    int32_t audioFrameCount = 0;
};

// The frame grid of a baked reversed file a segment reads.
using ReversedAsset = ReverseFrameMap;

enum class ExportSegmentKind : int32_t { Video = 0, Photo = 1, Audio = 2, Text = 3 };

// "Video", "Photo", "Audio", "Text", or "?" for anything else.
const char *exportSegmentKindName(ExportSegmentKind kind);

// One timeline element, flattened from the composition layer the project's
// layer builder made for it. Once the list is built the export never reads the
// project again, so the segment carries all that rendering and mixing need.
// The text style block is the base; the other look blocks keep the project
// model's records.
struct ExportSegment : SubtitleTextStyle {
    // Identity and source.
    std::string sourcePath; // empty for text
    ExportSegmentKind kind = ExportSegmentKind::Video;
    std::map<std::string, std::string> svgColorMap;
    bool isAnimated = false;
    std::string sliceId;

    // Text.
    std::string textContent;
    double posX = 0.5; // text centre as canvas fractions
    double posY = 0.85;
    int32_t titleType = 7;
    std::string titleTemplate;
    std::vector<std::string> titleTexts;
    std::string titleExtra;

    // Timing, audio and order.
    int64_t sourceStartUs = 0;
    int64_t sourceEndUs = 0; // video and audio: <= 0 means to the end of the media
    // Place on the export timeline, end exclusive. The start may be negative
    // after a rebase that cut the segment: its keyframes, fades, animations and
    // speed curve stay measured from the item's own start.
    int64_t timelineStartUs = 0;
    int64_t timelineEndUs = 0;
    bool withAudio = true;
    float volume = 1.0f;
    float opacity = 1.0f;
    int64_t fadeInUs = 0;
    int64_t fadeOutUs = 0;
    bool denoiseEnabled = false;
    int32_t denoiseLevel = 1;
    int32_t voiceEffectId = 0;
    float voiceEffectVolumeRatio = 1.0f;
    int32_t z = 0;

    // Placement.
    TransformModel transform;
    CropRectF crop;

    // Speed and orientation.
    double speed = 1.0;
    bool reversed = false;
    ReversedAsset reversedAsset;
    std::vector<SpeedPoint> speedPoints;
    bool mirror = false;
    bool flip = false;
    int32_t rotation90Step = 0;
    int32_t scaleMode = 1001;
    int32_t blendMode = 0;
    bool isMainTrack = false; // a photo on the main track: the canvas base

    // Border, blur, masks.
    int32_t borderWidth = 0;
    int32_t borderColor = -1;
    BlurState blur{0, 0.0, 0.5, 0.5};
    MaskModel mask;
    MaskModel mask2;

    // Mosaic and magnifier elements.
    bool isMosaic = false;
    LayerMosaic mosaic;
    bool isMagnifier = false;
    MagnifierModel magnifier;

    // Filter and colour.
    bool filterEnabled = false;
    uint64_t filterId = 0;
    float intensity = 1.0f;
    std::string lutPath;
    std::string mockupOverlayPath;
    std::string mockupUnderlayPath;
    std::array<float, 12> adjustments{};
    std::array<float, 24> hsl{};
    bool chromaEnabled = false;
    std::array<float, 3> chromaColor{};
    float chromaIntensity = 0.0f;
    float chromaSpill = 0.0f;
    bool cutoutEnabled = false;
    float cutoutFeather = 0.0f;
    float cutoutExpand = 0.0f;
    std::string cutoutMattePath;
    int32_t cutoutStrokeType = 0;
    float cutoutStrokeSize = 0.0f;
    float cutoutStrokeDistance = 0.0f;
    std::array<float, 4> cutoutStrokeColor{1.0f, 1.0f, 1.0f, 1.0f};
    LayerBackground background;
    LayerEffectSlot clipTransition; // left at its defaults: the export uses the config's windows

    // Effects and keyframes.
    std::vector<FxParameters> fx;
    bool isPlaceholder = false;
    Keyframe keyframeBase;
    std::vector<Keyframe> keyframes; // non-empty: the segment is keyframed
    std::string maskSVGInfo;
    LayerAnimator animations;
    AnimationState motion; // written per frame by the pipeline
    LayerSubtitleAnimation textAnimation;
    std::vector<CaptionAnimUnit> textRuns;
    CaptionAnimState textAnimationRecord;
    int32_t zoomType = 1000;
    float zoomIntensity = 1.0f;

    // True when keyframes, a motion animation, a text animation or a zoom
    // change the segment over time.
    bool hasAnimation() const;
};

// The equivalent composition layer of a segment, and the segment of a layer.
// The conversions carry every field both records know.
CompositionLayer segmentToLayer(const ExportSegment &segment);
ExportSegment layerToSegment(const CompositionLayer &layer);

struct ExportConfig {
    std::vector<ExportSegment> segments;
    std::string outputPath;
    int32_t width = 0; // positive and even
    int32_t height = 0;
    int32_t fps = 30;
    int32_t canvasWidth = 0; // the project canvas; <= 0 means the output size
    int32_t canvasHeight = 0;
    int32_t videoBitRate = 4000000;
    int32_t gopSize = 0; // 0 keeps the encoder's default
    int32_t audioBitRate = 128000;
    int32_t audioSampleRate = 48000;
    int32_t audioChannels = 2;
    bool keepAudioPitch = false;
    int32_t fitMode = 0; // 0 fit, 1 fill, 2 stretch
    std::string shaderDir;
    bool includeAudio = true;
    bool audioOnly = false;
    std::string coverPath;
    std::vector<uint8_t> coverJpeg;
    std::vector<std::string> encoderChain; // empty: the encoder's default chain
    // The encoder probe's answer on CUDA frames as NVENC input, handed in
    // with the chain (the export itself never asks the process-wide probe).
    bool cudaZeroCopyInput = false;
    bool forceSoftwareDecode = false;
    std::vector<TransitionWindow> transitions;
    core::audio::denoise::AudioDenoiseCache *sharedContext = nullptr;
    bool renderOnly = false;
    int32_t rangeFirstFrame = 0;
    int32_t rangeEndFrame = -1; // negative: to the end
    bool rangeNv12 = false;
    std::function<bool(ExportRenderedFrame &&)> frameSink;
};

} // namespace jx
