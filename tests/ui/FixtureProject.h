#pragma once
// Opens an empty project made in a test's temporary folder, for the QML
// fixtures that then fill its page by hand.

#include <QString>
#include <QTemporaryDir>

#include "project/PageState.h"
#include "project/Project.h"
#include "session/EditorSession.h"

namespace jx::test {

// The page of a new width x height project named name, opened in session;
// null when the project could not be made or opened.
inline PageState *openFreshProject(EditorSession &session, const QTemporaryDir &dir, const char *name, int width,
                                   int height) {
    Project project;
    if (!project.create(dir.path().toStdString(), name, width, height)) return nullptr;
    const std::string folder = project.projectDir().string();
    project.save(false);
    project.close();
    session.openProject(QString::fromStdString(folder));
    return session.hasProject() ? &session.project().page() : nullptr;
}

} // namespace jx::test
