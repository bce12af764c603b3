#pragma once
// One undo entry around a group of edits: the session's macro is opened
// unless one already groups the edits (they then join it) and closed when the
// scope ends or on close(); abort() undoes what was recorded instead. A scope
// may also be held across events, for an entry that spans a user's whole
// gesture (a sheet that creates a slice and edits it): when the project
// closes first, the session undoes and ends the macro itself and the scope
// then owns nothing. GUI thread only.

#include <QString>

#include "session/EditorSession.h"

namespace jx {

class MacroScope {
public:
    MacroScope(EditorSession &session, const QString &text) : session_(session) {
        if (!session.isMacroOpen()) {
            session.beginMacro(text);
            own_ = session.isMacroOpen();
        }
    }
    ~MacroScope() { close(); }
    MacroScope(const MacroScope &) = delete;
    MacroScope &operator=(const MacroScope &) = delete;

    // True while this scope's own macro is open.
    bool owns() const { return own_ && session_.isMacroOpen(); }
    void close() {
        if (owns())
            session_.endMacro();
        own_ = false;
    }
    // Forgets the macro without touching it: the session already ended it.
    void release() { own_ = false; }
    // Reverses what was recorded so far: the edit did not complete.
    void abort() {
        if (owns())
            session_.cancelMacro();
        own_ = false;
    }

private:
    EditorSession &session_;
    bool own_ = false;
};

} // namespace jx
