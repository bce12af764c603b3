#pragma once
// The part of the user's preferences the editing session reads and writes.
// The application's preferences object implements it; the composition root
// hands it to the session, so the session needs nothing from the layer above.

#include <QObject>
#include <QString>

namespace jx {

class SessionPreferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SessionPreferences() override = default;

    virtual bool linkLayersEnabled() const = 0;
    virtual void setLinkLayersEnabled(bool enabled) = 0;
    virtual bool proxiesEnabled() const = 0;
    virtual void setProxiesEnabled(bool enabled) = 0;
    // "remain" keeps the pitch of sped-up audio, "follow" lets it follow the speed.
    virtual QString audioPitchMode() const = 0;

Q_SIGNALS:
    // Emitted by the implementation after a value changed, whoever changed it.
    void linkLayersEnabledChanged();
    void proxiesEnabledChanged();
    void audioPitchModeChanged();
};

} // namespace jx
