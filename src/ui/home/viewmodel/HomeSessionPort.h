#pragma once
// What the home page needs of the editing session. The composition root
// hands an adapter over the real session; tests hand a fake.

#include <QString>

namespace jx {

class HomeSessionPort {
public:
    virtual ~HomeSessionPort() = default;
    virtual bool hasProject() const = 0;
    virtual QString projectDirPath() const = 0;
    // Saves and closes the open project; nothing when none is open.
    virtual void closeProject() = 0;
    // Creates a project in a new folder of the path's parent and opens it.
    virtual void newProject(const QString &path) = 0;
    virtual void openProject(const QString &projectDir) = 0;
};

} // namespace jx
