#pragma once
// Timing and property edits of the project's items, by uuid on the current
// page. Each finds its item, writes the given values and marks the project
// modified (stateChanged); the timing edits also recalculate the page
// duration and ripple the slices that follow. GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/Project.h"
#include "project/ProjectEditRecords.h"

namespace jx {

// --- Slice timing ---
bool trimVideoSlice(Project &project, const std::string &uuid, int64_t newBeginUs, int64_t newEndUs,
                    int64_t newDisplayDurationUs, std::optional<int64_t> newStartUs = std::nullopt,
                    bool ripple = false);
bool setSliceStartTime(Project &project, const std::string &uuid, int64_t startUs);
bool setSliceDisplayDuration(Project &project, const std::string &uuid, int64_t durationUs);
bool setSliceSpeed(Project &project, const std::string &uuid, double speed);
bool setSliceCurveSpeed(Project &project, const std::string &uuid, int presetType,
                        const std::vector<SpeedPoint> &points);
bool setVideoSliceLane(Project &project, const std::string &uuid, int lane);
bool restoreSliceFlatSpeedState(Project &project, const std::string &uuid, const SliceFlatSpeedState &state);
bool setSliceSpeedValueOnly(Project &project, const std::string &uuid, double speed);
void setMusicItemTiming(Project &project, const std::string &uuid, int64_t startUs, int64_t beginUs,
                        int64_t sliceDurationUs);
void setSubtitleTimeRange(Project &project, const std::string &uuid, int64_t startUs, int64_t endUs);

// --- Item property setters ---
bool setSliceAnimation(Project &project, const std::string &uuid, const AnimatorParameters &value);
bool setSliceAudio(Project &project, const std::string &uuid, bool muted, double volume);
bool setSliceBackground(Project &project, const std::string &uuid, const BackgroundModel &value);
bool setSliceBlendMode(Project &project, const std::string &uuid, int mode);
bool setSliceBlur(Project &project, const std::string &uuid, int type, double radius, double centerX, double centerY);
bool setSliceBorder(Project &project, const std::string &uuid, int width, uint32_t colorArgb);
bool setSliceChroma(Project &project, const std::string &uuid, const ChromaState &value);
bool setSliceCropRect(Project &project, const std::string &uuid, const CropRectF &value);
bool setSliceCutout(Project &project, const std::string &uuid, const CutoutState &value);
bool setSliceCutoutStroke(Project &project, const std::string &uuid, const CutoutStrokeState &value);
bool setSliceDenoise(Project &project, const std::string &uuid, bool enabled, int level);
bool setSliceFade(Project &project, const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify = true);
bool setSliceFilter(Project &project, const std::string &uuid, const FilterState &value);
bool setSliceFlip(Project &project, const std::string &uuid, bool flip);
bool setSliceFrameSvgInfo(Project &project, const std::string &uuid, const FrameSvgInfo &value);
bool setSliceFx(Project &project, const std::string &uuid, const FxParameters &value);
bool setSliceMagnifier(Project &project, const std::string &uuid, const MagnifierModel &value);
bool setSliceMediaIdentifier(Project &project, const std::string &uuid, const std::string &identifier);
bool setSliceMirror(Project &project, const std::string &uuid, bool mirror);
bool setSliceMockupOverlay(Project &project, const std::string &uuid, const std::string &overlayPath,
                           const std::string &underlayPath);
bool setSliceMosaic(Project &project, const std::string &uuid, const MosaicModel &value);
bool setSliceOpacity(Project &project, const std::string &uuid, double opacity);
bool setSlicePhotoCutout(Project &project, const std::string &uuid, const PhotoCutoutState &value);
bool setSlicePhotoCutoutStroke(Project &project, const std::string &uuid, const CutoutStrokeState &value);
bool setSliceReverse(Project &project, const std::string &uuid, bool reverse);
bool setSliceReverseInfo(Project &project, const std::string &uuid,
                         const std::optional<ReverseInfo> &info); // nullopt = not valid
bool setSliceScaleMode(Project &project, const std::string &uuid, int mode);
bool setSliceSvgColorMap(Project &project, const std::string &uuid, const std::string &json);
bool setSliceTransitionParameters(Project &project, const std::string &uuid, int type, int64_t intervalUs,
                                  int64_t startOffsetUs, int64_t loopLengthUs, float intensity);
bool setSliceTransitionKeepParams(Project &project, const std::string &uuid, int type, int64_t intervalUs,
                                  int64_t startOffsetUs);
bool setSliceTransition(Project &project, const std::string &uuid, int type, int64_t intervalUs);
bool setSliceVoiceEffect(Project &project, const std::string &uuid, int effect);
bool setSliceZoom(Project &project, const std::string &uuid, int zoomType, float intensity);
bool setVideoSliceLanePinned(Project &project, const std::string &uuid, bool pinned);
bool setSliceKeyframeContext(Project &project, const std::string &uuid, const KeyframeContext &value);
bool setSliceMask(Project &project, const std::string &uuid, const MaskModel &value);
bool setSliceTransform(Project &project, const std::string &uuid, const TransformModel &value);
bool setMusicDenoise(Project &project, const std::string &uuid, bool enabled, int level);
bool setMusicFade(Project &project, const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool notify = true);
bool setMusicLane(Project &project, const std::string &uuid, int lane);
bool setMusicLanePinned(Project &project, const std::string &uuid, bool pinned);
bool setMusicMuted(Project &project, const std::string &uuid, bool muted);
bool setMusicVoiceEffect(Project &project, const std::string &uuid, int effect);
bool setMusicVolume(Project &project, const std::string &uuid, double volume);
bool setSubtitleAnimation(Project &project, const std::string &uuid, const AnimatorParameters &value);
bool setSubtitleBlendMode(Project &project, const std::string &uuid, int mode);
bool setSubtitleContent(Project &project, const std::string &uuid, const std::string &content);
bool setSubtitleGridState(Project &project, const std::string &uuid, double anchorX, double anchorY, double offsetX,
                          double offsetY, int gridCell);
bool setSubtitleLane(Project &project, const std::string &uuid, int lane);
bool setSubtitleLanePinned(Project &project, const std::string &uuid, bool pinned);
bool setSubtitleOpacity(Project &project, const std::string &uuid, double opacity);
bool setSubtitlePosition(Project &project, const std::string &uuid, double x, double y);
bool setSubtitleStyle(Project &project, const std::string &uuid, const SubtitleStyleData &style);
bool setSubtitleTitleTemplateJson(Project &project, const std::string &uuid, const std::string &json);
bool setSubtitleTitleTemplateTexts(Project &project, const std::string &uuid, const std::vector<std::string> &texts);
bool setSubtitleWordAnimation(Project &project, const std::string &uuid, const SubtitleAnimationModel &value);
bool setCanvasSize(Project &project, int width, int height, std::optional<int> frameType = std::nullopt);
bool setMainVideoEmbeddedAudioMuted(Project &project, bool muted);
bool setTailTransition(Project &project, const TransitionModel &transition);
void setTimelineZoomPxPerMs(Project &project, double pxPerMs);
bool clearSliceChroma(Project &project, const std::string &uuid);
bool clearSliceCutout(Project &project, const std::string &uuid);
bool clearSliceCutoutStroke(Project &project, const std::string &uuid);
bool clearSlicePhotoCutout(Project &project, const std::string &uuid);
bool clearSlicePhotoCutoutStroke(Project &project, const std::string &uuid);
bool clearSliceCurveSpeed(Project &project, const std::string &uuid);
std::optional<KeyframeContext> keyframeContextFor(const Project &project, const std::string &uuid);
std::optional<FilterState> sliceFilterState(const Project &project, const std::string &uuid);
std::optional<PhotoCutoutState> slicePhotoCutout(const Project &project, const std::string &uuid);
std::optional<CutoutStrokeState> slicePhotoCutoutStroke(const Project &project, const std::string &uuid);

} // namespace jx
