#pragma once
// Background removal of photo clips as the editor's chrome reaches it: which
// photo can be cut out.
//
// Threads: GUI thread.

#include <QObject>
#include <QString>

namespace jx {

class EditorSession;

class CutoutController : public QObject {
    Q_OBJECT

public:
    explicit CutoutController(EditorSession *session, QObject *parent = nullptr);

    // True for an unlocked, still photo slice of a video track whose source
    // is a raster image of a kind the matte model reads (by extension).
    Q_INVOKABLE bool canCutout(const QString &uuid) const;
    // Starts background removal for the photo slice. No photo matting
    // service is installed yet: every request is refused with a log line.
    Q_INVOKABLE bool requestCutout(const QString &uuid);
    // Whether a source path names an image kind the matte model reads.
    static bool isCutoutImagePath(const QString &path);

private:
    EditorSession *session_;
};

} // namespace jx
