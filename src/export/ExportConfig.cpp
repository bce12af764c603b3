#include "export/ExportConfig.h"

namespace jx {

const char *exportSegmentKindName(int kind)
{
    switch (kind) {
    case kLayerKindVideo: return "Video";
    case kLayerKindPhoto: return "Photo";
    case kLayerKindAudio: return "Audio";
    case kLayerKindText: return "Text";
    default: return "?";
    }
}

} // namespace jx
