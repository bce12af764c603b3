#include "project/MusicItem.h"

#include "project/JsonFieldAccess.h"

namespace jx {

void from_json(const json &j, MusicItem &m) {
    const MusicItem d;
    m.uuid = valueOr(j, "uuid", d.uuid);
    m.mType = valueOr(j, "mType", d.mType);
    m.startTimeUs = valueOr(j, "startTimeUs", d.startTimeUs);
    m.beginUs = valueOr(j, "beginUs", d.beginUs);
    m.sliceDurationUs = valueOr(j, "sliceDurationUs", d.sliceDurationUs);
    m.durationUs = valueOr(j, "durationUs", d.durationUs);
    m.laneIndex = valueOr(j, "laneIndex", d.laneIndex);
    m.lanePinned = valueOr(j, "lanePinned", d.lanePinned);
    m.volume = valueOr(j, "volume", d.volume);
    m.speed = valueOr(j, "speed", d.speed);
    m.hasFadeIn = valueOr(j, "hasFadeIn", d.hasFadeIn);
    m.hasFadeOut = valueOr(j, "hasFadeOut", d.hasFadeOut);
    m.fadeInDurationUs = valueOr(j, "fadeInDurationUs", d.fadeInDurationUs);
    m.fadeOutDurationUs = valueOr(j, "fadeOutDurationUs", d.fadeOutDurationUs);
    m.denoiseEnabled = valueOr(j, "denoiseEnabled", d.denoiseEnabled);
    m.denoiseLevel = valueOr(j, "denoiseLevel", d.denoiseLevel);
    m.mZOrder = valueOr(j, "mZOrder", d.mZOrder);
    m.name = valueOr(j, "name", d.name);
    m.path = resolveProjectPath(valueOr(j, "path", d.path));
    m.packId = valueOr(j, "packId", d.packId);
    m.packItemId = valueOr(j, "packItemId", d.packItemId);
    m.assetIdentifier = valueOr(j, "assetIdentifier", d.assetIdentifier);
    m.locked = valueOr(j, "locked", d.locked);
    if (const json *context = findMember(j, "keyframeContext"))
        from_json(*context, m.keyframeContext);
    m.isMuted = valueOr(j, "isMuted", d.isMuted);
    m.isAutoBeatsEnabled = valueOr(j, "isAutoBeatsEnabled", d.isAutoBeatsEnabled);
    m.autoBeatsIntensity = valueOr(j, "autoBeatsIntensity", d.autoBeatsIntensity);
    m.isVisibleComponent = valueOr(j, "isVisibleComponent", d.isVisibleComponent);
    m.voiceEffect = valueOr(j, "voiceEffect", d.voiceEffect);
    readOpaqueBlob(m.subArray, j, "subArray");
}

void to_json(json &j, const MusicItem &m) {
    j = json::object();
    j["uuid"] = m.uuid;
    j["mType"] = m.mType;
    j["startTimeUs"] = m.startTimeUs;
    j["beginUs"] = m.beginUs;
    j["sliceDurationUs"] = m.sliceDurationUs;
    j["durationUs"] = m.durationUs;
    j["laneIndex"] = m.laneIndex;
    j["lanePinned"] = m.lanePinned;
    j["volume"] = m.volume;
    j["speed"] = m.speed;
    j["hasFadeIn"] = m.hasFadeIn;
    j["hasFadeOut"] = m.hasFadeOut;
    j["fadeInDurationUs"] = m.fadeInDurationUs;
    j["fadeOutDurationUs"] = m.fadeOutDurationUs;
    j["denoiseEnabled"] = m.denoiseEnabled;
    j["denoiseLevel"] = m.denoiseLevel;
    j["mZOrder"] = m.mZOrder;
    j["name"] = m.name;
    j["path"] = toTargetDirectoryUri(m.path);
    j["packId"] = m.packId;
    j["packItemId"] = m.packItemId;
    j["assetIdentifier"] = m.assetIdentifier;
    j["locked"] = m.locked;
    if (!m.keyframeContext.isDefault())
        j["keyframeContext"] = m.keyframeContext;
    if (m.isMuted)
        j["isMuted"] = true;
    if (m.isAutoBeatsEnabled)
        j["isAutoBeatsEnabled"] = true;
    if (m.autoBeatsIntensity != 0)
        j["autoBeatsIntensity"] = m.autoBeatsIntensity;
    if (m.isVisibleComponent)
        j["isVisibleComponent"] = true;
    if (m.voiceEffect != 0)
        j["voiceEffect"] = m.voiceEffect;
    writeOpaqueBlob(j, "subArray", m.subArray);
}

} // namespace jx
