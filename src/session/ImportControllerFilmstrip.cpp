// The filmstrip of a video import: built from the source file under the
// placeholder's uuid while the copy runs, shared by imports of the same
// source, and handed over to the asset's own key once the import has
// answered and the provisional build is ready. GUI thread only.

#include <algorithm>
#include <optional>

#include <QFileInfo>

#include <spdlog/spdlog.h>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/ImportProgressTracker.h"
#include "session/ThumbnailServices.h"
#include "session/detail/ImportHelpers.h"

namespace jx {

ThumbnailAtlasRegistry *ImportController::atlasRegistry() const {
    ThumbnailServices *services = session_->thumbnailServices();
    return services ? services->atlasRegistry() : nullptr;
}

QString ImportController::atlasKeyOfAsset(const QString &assetPath) {
    // The key every other part of the editor looks a clip's filmstrip up
    // by: the stem of its media file, which for a copied asset is its
    // content hash. A file used in place is found by its own stem too.
    return QFileInfo(assetPath).completeBaseName();
}

void ImportController::watchAtlasRegistry(ThumbnailAtlasRegistry *registry) {
    if (!registry || watchedRegistry_ == registry)
        return;
    watchedRegistry_ = registry;
    connect(registry, &ThumbnailAtlasRegistry::atlasReady, this, &ImportController::onAtlasReady);
    connect(registry, &ThumbnailAtlasRegistry::atlasBroken, this, &ImportController::onAtlasBroken);
}

void ImportController::applyImportThumbnailKickoff(const QString &placeholderUuid, const QString &sourcePath,
                                                   int64_t durationUs, int64_t timelineStartUs, int rotation90Step) {
    ThumbnailAtlasRegistry *registry = atlasRegistry();
    if (!session_->hasProject() || !registry || placeholderUuid.isEmpty() || sourcePath.isEmpty())
        return;
    watchAtlasRegistry(registry);
    if (atlasProjectKey_ != projectKey()) {
        forgetAtlasBuilds();
        atlasProjectKey_ = projectKey();
    }
    const std::string dedupKey = session_detail::provisionalDedupKey(sourcePath);
    QString provisional = placeholderUuid;
    bool start = true;
    if (!dedupKey.empty()) {
        auto existing = atlasBuildBySource_.find(dedupKey);
        if (existing == atlasBuildBySource_.end()) {
            atlasBuildBySource_[dedupKey] = placeholderUuid;
        } else if (registry->lookupState(existing->second) == ThumbnailAtlasRegistry::Broken) {
            SPDLOG_INFO("applyImportThumbnailKickoff: dedup hit but prior build for provisionalKey={} is Broken -- "
                        "retrying under uuid={} source={}",
                        existing->second.toStdString(), placeholderUuid.toStdString(), sourcePath.toStdString());
            existing->second = placeholderUuid;
        } else {
            provisional = existing->second;
            start = false;
            SPDLOG_INFO("applyImportThumbnailKickoff: dedup hit, uuid={} joins existing build provisionalKey={} "
                        "source={}",
                        placeholderUuid.toStdString(), provisional.toStdString(), sourcePath.toStdString());
        }
    }
    atlasBuildJoiners_[provisional.toStdString()].push_back(placeholderUuid);
    session_->setPendingAssetHash(placeholderUuid, provisional);
    if (!start)
        return;
    SPDLOG_INFO("applyImportThumbnailKickoff: Atlas build kicked off from SOURCE path (mode=Sparse): "
                "provisionalKey={}, source={}, timelineStartUs={}",
                provisional.toStdString(), sourcePath.toStdString(), timelineStartUs);
    registry->ensureBuilt(provisional, sourcePath, ThumbnailServices::thumbsDirFor(session_->project().projectDir()),
                          ThumbnailAtlasRegistry::Sparse, durationUs, timelineStartUs, rotation90Step);
}

QString ImportController::provisionalKeyOf(const QString &uuid) const {
    for (const auto &[key, joiners] : atlasBuildJoiners_)
        if (std::find(joiners.begin(), joiners.end(), uuid) != joiners.end())
            return QString::fromStdString(key);
    return {};
}

void ImportController::buildFilmstrip(const QString &placeholderUuid, const AtlasTarget &target) {
    ThumbnailAtlasRegistry *registry = atlasRegistry();
    if (!registry || !session_->hasProject() || target.key.isEmpty() || target.assetPath.isEmpty())
        return;
    const QString provisional = provisionalKeyOf(placeholderUuid);
    if (!provisional.isEmpty()) {
        linkAtlasKickoff(provisional, target);
        return;
    }
    SPDLOG_INFO("applyImportResult: Atlas build enqueued (mode=Sparse, no prior kickoff): hash={}, source={}",
                target.key.toStdString(), target.assetPath.toStdString());
    buildAssetFilmstrip(target);
}

void ImportController::buildAssetFilmstrip(const AtlasTarget &target) {
    ThumbnailAtlasRegistry *registry = atlasRegistry();
    if (registry && session_->hasProject())
        registry->ensureBuilt(target.key, target.assetPath,
                              ThumbnailServices::thumbsDirFor(session_->project().projectDir()),
                              ThumbnailAtlasRegistry::Sparse, target.durationUs, target.timelineStartUs,
                              target.rotation90Step);
}

void ImportController::linkAtlasKickoff(const QString &provisionalKey, const AtlasTarget &target) {
    ThumbnailAtlasRegistry *registry = atlasRegistry();
    if (!registry || target.key.isEmpty())
        return;
    if (provisionalKey == target.key || registry->lookupState(provisionalKey) == ThumbnailAtlasRegistry::Ready) {
        rekeyProvisionalAtlas(provisionalKey, target.key);
        return;
    }
    // Finished when the registry announces the provisional build (ready or
    // broken); a later joiner's answer replaces the target with its own,
    // which names the same content.
    watchAtlasRegistry(registry);
    pendingAtlasLinks_[provisionalKey.toStdString()] = target;
}

void ImportController::onAtlasReady(const QString &key) {
    auto it = pendingAtlasLinks_.find(key.toStdString());
    if (it == pendingAtlasLinks_.end())
        return;
    const QString target = it->second.key;
    pendingAtlasLinks_.erase(it);
    rekeyProvisionalAtlas(key, target);
}

void ImportController::onAtlasBroken(const QString &key) {
    const std::string k = key.toStdString();
    if (!atlasBuildJoiners_.count(k))
        return;
    // A broken provisional build never becomes ready: its slices must not
    // wait for it for ever. Those whose import has answered get a build of
    // their own asset; the others lose the pending key and, when their
    // answer comes, build directly.
    SPDLOG_WARN("applyImportThumbnailKickoff: provisional build {} is Broken; releasing its slices", k);
    auto link = pendingAtlasLinks_.find(k);
    std::optional<AtlasTarget> target;
    if (link != pendingAtlasLinks_.end()) {
        target = link->second;
        pendingAtlasLinks_.erase(link);
    }
    releaseJoiners(key);
    if (target)
        buildAssetFilmstrip(*target);
}

void ImportController::rekeyProvisionalAtlas(const QString &provisionalKey, const QString &contentHash) {
    ThumbnailAtlasRegistry *registry = atlasRegistry();
    if (registry && provisionalKey != contentHash &&
        registry->lookupState(provisionalKey) == ThumbnailAtlasRegistry::Ready)
        registry->rekey(provisionalKey, contentHash);
    releaseJoiners(provisionalKey);
}

void ImportController::releaseJoiners(const QString &provisionalKey) {
    const std::string key = provisionalKey.toStdString();
    auto joiners = atlasBuildJoiners_.find(key);
    std::vector<QString> uuids;
    if (joiners != atlasBuildJoiners_.end()) {
        uuids = std::move(joiners->second);
        atlasBuildJoiners_.erase(joiners);
    }
    for (auto it = atlasBuildBySource_.begin(); it != atlasBuildBySource_.end();)
        it = it->second == provisionalKey ? atlasBuildBySource_.erase(it) : std::next(it);
    ImportProgressTracker *tracker = session_->importProgress();
    for (const QString &uuid : uuids) {
        session_->setPendingAssetHash(uuid, QString());
        if (tracker)
            tracker->markThumbnailReady(uuid);
    }
}

void ImportController::forgetAtlasBuilds() {
    // The builds belong to the project they were started for; the registry
    // forgets its atlases when that project closes.
    for (const auto &[key, joiners] : atlasBuildJoiners_)
        for (const QString &uuid : joiners)
            session_->setPendingAssetHash(uuid, QString());
    atlasBuildJoiners_.clear();
    atlasBuildBySource_.clear();
    pendingAtlasLinks_.clear();
}

} // namespace jx
