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

// "Video", "Photo", "Audio", "Text" (the layer kinds), or "?" for anything else.
const char *exportSegmentKindName(int kind);

// One timeline element: the composition layer the project's layer builder
// made for it (the same record the preview draws), plus what only the export
// resolves for mixing. Once the list is built the export never reads the
// project again. A field that changes the picture belongs to
// CompositionLayer, never here.
struct ExportSegment : CompositionLayer {
    bool withAudio = true; // its sound is mixed (a muted, blank or too fast clip's is not)
    float voiceEffectVolumeRatio = 1.0f; // the voice effect's gain when the catalogue is not loaded
    std::string cutoutMattePath;         // the baked cutout matte, when there is one
};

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
