#include "project/MediaInfo.h"

#include "project/JsonFieldAccess.h"

namespace jx {

void from_json(const json &j, MediaInfo &m) {
    const MediaInfo d;
    m.type = valueOr(j, "type", d.type);
    // Older files name the media path "videoPath"; it is written back as "imagePath".
    std::string path = valueOr(j, "imagePath", d.imagePath);
    if (path.empty())
        path = valueOr(j, "videoPath", d.imagePath);
    m.imagePath = resolveProjectPath(path);
    m.imagePreviewPath = resolveProjectPath(valueOr(j, "imagePreviewPath", d.imagePreviewPath));
    m.imagePreviewFrameCount = valueOr(j, "imagePreviewFrameCount", d.imagePreviewFrameCount);
    m.imageWidth = valueOr(j, "imageWidth", d.imageWidth);
    m.imageHeight = valueOr(j, "imageHeight", d.imageHeight);
    m.durationUs = valueOr(j, "durationUs", d.durationUs);
    m.fps = valueOr(j, "fps", d.fps);
    m.hasAudio = valueOr(j, "hasAudio", d.hasAudio);
    m.gopUs = valueOr(j, "gopUs", d.gopUs);
    m.videoCodecName = valueOr(j, "videoCodecName", d.videoCodecName);
    m.originalFileName = valueOr(j, "originalFileName", d.originalFileName);
    m.localIdentifier = valueOr(j, "localIdentifier", d.localIdentifier);
    m.mediaIdentifier = valueOr(j, "mediaIdentifier", d.mediaIdentifier);
    m.creationDateMs = valueOr(j, "creationDateMs", d.creationDateMs);
    m.builtinSubType = valueOr(j, "builtinSubType", d.builtinSubType);
    m.resourceLibraryType = valueOr(j, "resourceLibraryType", d.resourceLibraryType);
    m.isAnimated = valueOr(j, "isAnimated", d.isAnimated);
    m.name = valueOr(j, "name", d.name);
    m.packId = valueOr(j, "packId", d.packId);
    m.packItemId = valueOr(j, "packItemId", d.packItemId);
    m.price = valueOr(j, "price", d.price);
    m.resizeProperty.clear();
    m.frozenFrameSource.clear();
    m.aiResultInfo.clear();
    readOpaqueBlob(m.resizeProperty, j, "resizeProperty");
    readOpaqueBlob(m.frozenFrameSource, j, "frozenFrameSource");
    readOpaqueBlob(m.aiResultInfo, j, "aiResultInfo");
    m.svg = valueOr(j, "svg", d.svg);
}

void to_json(json &j, const MediaInfo &m) {
    j = json::object();
    j["type"] = m.type;
    j["imagePath"] = toTargetDirectoryUri(m.imagePath);
    j["imageWidth"] = m.imageWidth;
    j["imageHeight"] = m.imageHeight;
    j["durationUs"] = m.durationUs;
    j["fps"] = m.fps;
    j["hasAudio"] = m.hasAudio;
    j["originalFileName"] = m.originalFileName;
    j["localIdentifier"] = m.localIdentifier;
    j["mediaIdentifier"] = m.mediaIdentifier;
    j["creationDateMs"] = m.creationDateMs;
    j["builtinSubType"] = m.builtinSubType;
    j["resourceLibraryType"] = m.resourceLibraryType;
    if (!m.imagePreviewPath.empty())
        j["imagePreviewPath"] = toTargetDirectoryUri(m.imagePreviewPath);
    if (m.imagePreviewFrameCount != 1)
        j["imagePreviewFrameCount"] = m.imagePreviewFrameCount;
    if (m.gopUs > 0)
        j["gopUs"] = m.gopUs;
    if (!m.videoCodecName.empty())
        j["videoCodecName"] = m.videoCodecName;
    if (!m.name.empty())
        j["name"] = m.name;
    if (!m.packId.empty())
        j["packId"] = m.packId;
    if (!m.packItemId.empty())
        j["packItemId"] = m.packItemId;
    if (m.price != 0.0)
        j["price"] = m.price;
    if (m.isAnimated)
        j["isAnimated"] = true;
    writeOpaqueBlob(j, "resizeProperty", m.resizeProperty);
    writeOpaqueBlob(j, "frozenFrameSource", m.frozenFrameSource);
    writeOpaqueBlob(j, "aiResultInfo", m.aiResultInfo);
    if (!m.svg.empty())
        j["svg"] = m.svg;
}

} // namespace jx
