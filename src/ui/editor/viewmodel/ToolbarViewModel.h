#pragma once
// The editor's project-wide and clip commands (undo, redo, save, a fallback
// export, rotate, mirror, flip, fit/fill, reverse, freeze, delete, duplicate,
// main/overlay conversion) and two interface settings kept in QSettings: the
// editor layout and the resource panel's width. Commands resolve their clip,
// write the operation log, send their usage event and call the controller.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/editor/viewmodel/UiPreferences.h"

namespace jx {

class ClipEditPort;
class EditorSession;
class EffectsController;

class ToolbarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
    Q_PROPERTY(bool selectedSliceIsFit READ selectedSliceIsFit NOTIFY selectedSliceFillStateChanged)
    Q_PROPERTY(int editorLayout READ editorLayout WRITE setEditorLayout NOTIFY editorLayoutChanged)
    Q_PROPERTY(double resourcePanelWidth READ resourcePanelWidth WRITE setResourcePanelWidth NOTIFY
                   resourcePanelWidthChanged)

public:
    enum EditorLayout {
        Normal = 0,
        LeftCornerResources = 1,
        RightCornerResources = 2,
        LeftHalfScreenResources = 3,
        RightHalfScreenResources = 4,
    };
    Q_ENUM(EditorLayout)

    static constexpr double kMinResourcePanelWidth = 292.0;

    explicit ToolbarViewModel(EditorSession *session = nullptr, UiPreferences *preferences = nullptr,
                              QObject *parent = nullptr);

    void setClipEditPort(ClipEditPort *port) { clipEdit_ = port; }

    bool canUndo() const;
    bool canRedo() const;
    bool selectedSliceIsFit() const;
    int editorLayout() const { return editorLayout_; }
    double resourcePanelWidth() const { return resourcePanelWidth_; }
    void setEditorLayout(int v);
    void setResourcePanelWidth(double x);

    Q_INVOKABLE void save();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void exportProject();
    Q_INVOKABLE void deleteSelectedSlice();
    Q_INVOKABLE void duplicateSelectedSlice();
    Q_INVOKABLE void rotateSelectedClipCcw90();
    Q_INVOKABLE void mirrorSelectedClip();
    Q_INVOKABLE void flipSelectedClip();
    Q_INVOKABLE void toggleSelectedClipScaleMode();
    Q_INVOKABLE void reverseSelectedClip();
    Q_INVOKABLE void freezeSelectedClip();
    Q_INVOKABLE void convertSelectedClipToPip();
    Q_INVOKABLE void convertSelectedClipToMain();
    // Copies the selected video's sound into a music item and mutes the video.
    Q_INVOKABLE void extractSelectedAudio();

Q_SIGNALS:
    // A command the program cannot carry out yet (the effects controller's
    // name of it); the page tells the user.
    void operationNotAvailable(const QString &operation);
    void undoStateChanged();
    void selectedSliceFillStateChanged();
    void editorLayoutChanged();
    void resourcePanelWidthChanged();

private:
    QString target() const;
    using EffectsQuery = bool (EffectsController::*)(const QString &) const;
    using EffectsCall = bool (EffectsController::*)(const QString &);
    bool effectsQuery(EffectsQuery query, const QString &uuid) const;
    void effectsCommand(const char *op, EffectsCall call, const char *event);
    template <typename Call> void clipEditCommand(const char *op, const char *event, bool selectionOnly, Call call);

    QPointer<EditorSession> session_;
    QPointer<UiPreferences> preferences_;
    ClipEditPort *clipEdit_ = nullptr;
    int editorLayout_ = LeftCornerResources;
    double resourcePanelWidth_ = kMinResourcePanelWidth;
};

} // namespace jx
