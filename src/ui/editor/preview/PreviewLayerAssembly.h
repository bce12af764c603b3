#pragma once
// The first two steps of turning a copied composition frame into the
// compositor's layer stack: sorting the visible layers into videos, photos and
// texts (dropping what a main-track cross transition draws itself), and the
// canvas base, the main-track picture with its placement, or a black filler.
// Render thread; no GL, so the rules test offscreen.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/VideoSlotPool.h"
#include "render/LayerStack.h"

namespace jx {

struct CompositionFrame;
struct CompositionLayer;
struct CropRectF;

struct ClassifiedLayers {
    std::vector<const CompositionLayer *> videos;
    std::vector<const CompositionLayer *> photos;
    std::vector<const CompositionLayer *> texts;
    void clear() {
        videos.clear();
        photos.clear();
        texts.clear();
    }
};

// Whether the frame's transition is a main-track cross transition that can be drawn.
bool isDrawableCrossTransition(const CompositionFrame &frame, const std::function<bool(int type)> &drawable);

void classifyLayers(const CompositionFrame &frame, bool fresh, const std::function<bool(int type)> &drawable,
                    ClassifiedLayers &out);

// Which picture the base shows, first match wins.
enum class BaseFrameChoice {
    Fresh,        // a new picture for slot 0 was just taken
    HeldSameClip, // slot 0 still holds this clip's picture within 2 s
    HeldAny,      // slot 0 holds a picture of another clip
    Scratch       // nothing: black
};
inline constexpr int64_t kBaseHoldWindowUs = 2'000'000;
BaseFrameChoice chooseBaseFrame(bool fetchedFresh, const VideoSlotPool &pool, const std::string &path,
                                int64_t sourceUs);

// The crop as a source quad (left, top, right, bottom) after the picture is
// turned by quarter turns (negative counts wrap).
std::array<float, 4> turnCropQuad(const CropRectF &crop, int quarterTurns);
// True when a layer needs no placement: centred, unscaled, unturned, uncropped, no border or cutout.
bool isIdentityPlacement(const CompositionLayer &layer);

struct CanvasBaseInputs {
    bool mainIsPhoto = false;
    bool noMainVideo = false;
    int64_t frameUs = 0;
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    const VideoFrameYuv420 *scratch = nullptr;  // black picture of the render size
    VideoSlotPool *slots = nullptr;
    // Takes a new picture into slot 0 for the layer at the frame time (base flag set).
    std::function<bool(const CompositionLayer &)> fetchMainFrame;
};

struct CanvasBaseResult {
    VideoLayer baseLayer;      // geometry also read by the overlay pass
    std::array<double, 5> baseCrop{0.0, 0.0, 1.0, 1.0, 0.0};
    bool baseIsPlaceholder = false;
    BaseFrameChoice choice = BaseFrameChoice::Scratch;
};

// Appends at most one record to stack.videos: the base, a filler, or nothing
// (main photo and no videos). The cutout matte is the caller's.
CanvasBaseResult appendCanvasBase(LayerStack &stack, const std::vector<const CompositionLayer *> &videoLys,
                                  const CanvasBaseInputs &in);

} // namespace jx
