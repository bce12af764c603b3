// Open-time repairs of a freshly loaded project, run by openProject.

#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/OpenTimeRepairs.h"
#include "session/ThumbnailServices.h"
#include "utils/Log.h"

namespace jx {

void EditorSession::runFilterPathHeal() {
    if (!project_->isOpen())
        return;
    OpenTimeRepairs repairs(*project_);
    repairs.healStagingFilterPaths();
}

void EditorSession::runOpenTimeRepairs() {
    if (!project_->isOpen())
        return;
    thumbnails_->onProjectOpened();
    OpenRepairHooks hooks;
    hooks.atlas = [this, dir = project_->projectDir()](const std::string &hash, const std::string &source,
                                                       int64_t knownDurationUs, int64_t earliestStartUs,
                                                       int rotation) {
        return thumbnails_->loadOrBuildAtlas(dir, hash, source, knownDurationUs, earliestStartUs, rotation);
    };
    // Photo thumbnails are baked here until the import controller joins the
    // session; recoloured stickers then get their fitted thumbnail from it.
    hooks.photoThumbnail = [dir = project_->projectDir()](VideoSlice &slice, bool /*regenerateFit*/) {
        bakeSliceThumbnail(slice, dir, 256, 256);
    };
    OpenTimeRepairs repairs(*project_, std::move(hooks));
    repairs.runMediaPasses();
}

} // namespace jx
