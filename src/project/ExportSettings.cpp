#include "project/ExportSettings.h"

#include "project/JsonFieldAccess.h"

namespace jx {

void from_json(const json &j, ExportSettings &s) {
    const ExportSettings d;
    s.fileType = valueOr(j, "fileType", d.fileType);
    s.sizeMultiple = valueOr(j, "sizeMultiple", d.sizeMultiple);
    s.quality = valueOr(j, "quality", d.quality);
    s.resolutionType = valueOr(j, "resolutionType", d.resolutionType);
    s.fps = valueOr(j, "fps", d.fps);
    s.bitrateMbps = valueOr(j, "bitrateMbps", d.bitrateMbps);
    s.colorSpace = valueOr(j, "colorSpace", d.colorSpace);
    s.audioOnly = valueOr(j, "audioOnly", d.audioOnly);
}

void to_json(json &j, const ExportSettings &s) {
    j = json::object();
    j["fileType"] = s.fileType;
    j["sizeMultiple"] = s.sizeMultiple;
    j["quality"] = s.quality;
    j["resolutionType"] = s.resolutionType;
    j["fps"] = s.fps;
    j["bitrateMbps"] = s.bitrateMbps;
    j["colorSpace"] = s.colorSpace;
    j["audioOnly"] = s.audioOnly;
}

} // namespace jx
