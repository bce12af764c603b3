#pragma once
// The editing session as the home page sees it.

#include "session/EditorSession.h"
#include "ui/home/viewmodel/HomeSessionPort.h"

namespace jx {

class EditorSessionHomePort : public HomeSessionPort {
public:
    explicit EditorSessionHomePort(EditorSession *session) : session_(session) {}
    bool hasProject() const override { return session_->hasProject(); }
    QString projectDirPath() const override { return session_->projectDirPath(); }
    void closeProject() override { session_->closeProject(); }
    void newProject(const QString &path) override { session_->newProject(path); }
    void openProject(const QString &projectDir) override { session_->openProject(projectDir); }

private:
    EditorSession *session_;
};

} // namespace jx
