// Open-time repairs of a freshly loaded project, run by openProject.

#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/OpenTimeRepairs.h"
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
    OpenRepairHooks hooks;
    // Photo thumbnails are baked here until the import controller joins the
    // session; recoloured stickers then get their fitted thumbnail from it.
    hooks.photoThumbnail = [dir = project_->projectDir()](VideoSlice &slice, bool /*regenerateFit*/) {
        bakeSliceThumbnail(slice, dir, 256, 256);
    };
    OpenTimeRepairs repairs(*project_, std::move(hooks));
    repairs.runMediaPasses();
}

} // namespace jx
