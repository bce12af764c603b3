#pragma once
// The part of the user's preferences the editor's view models read and write,
// on top of what the session reads. The application's preferences object
// implements it and the composition root hands it down, so the view models
// call it by type and never by property name. GUI thread only.

#include <QString>

#include "session/SessionPreferences.h"

namespace jx {

class UiPreferences : public SessionPreferences {
    Q_OBJECT
public:
    using SessionPreferences::SessionPreferences;
    ~UiPreferences() override = default;

    // "fit" or "fill": how new main-track clips are framed, which the fit/fill
    // button shows while no clip is in question.
    virtual QString mediaFillMode() const = 0;
    // The trim sheet's custom length in seconds; 0 when none was chosen.
    virtual double trimCustomDurationSec() const = 0;
    virtual void setTrimCustomDurationSec(double seconds) = 0;

Q_SIGNALS:
    void mediaFillModeChanged();
};

} // namespace jx
