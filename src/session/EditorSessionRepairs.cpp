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
    OpenTimeRepairs repairs(*project_);
    repairs.runMediaPasses();
}

} // namespace jx
