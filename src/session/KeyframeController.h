#pragma once
// What the editor's chrome asks about a clip's keyframes: whether one sits at
// the playhead (the keyframe cell then removes instead of adding) and whether
// the curve cell has a span to shape. Queries only; they change nothing.
//
// Threads: GUI thread, like the session it reads.

#include <cstdint>

#include <QObject>
#include <QString>

namespace jx {

class EditorSession;
struct KeyframeContext;

class KeyframeController : public QObject {
    Q_OBJECT

public:
    // Keyframes closer to the playhead than this count as at the playhead,
    // however far the timeline is zoomed in.
    static constexpr int64_t kMinToleranceUs = 40'000;
    // The tolerance grows with the zoom-out as this many pixels of timeline.
    static constexpr double kTolerancePixels = 8.0;

    explicit KeyframeController(EditorSession *session, QObject *parent = nullptr);

    // True when the clip has a keyframe (at or after its start) within the
    // tolerance of the playhead; false without a project or for an empty id.
    Q_INVOKABLE bool hasKeyframeAtPlayhead(const QString &uuid) const;
    // True when the clip has at least two keyframes and the playhead lies more
    // than the tolerance after the first of them: there is a span to shape.
    Q_INVOKABLE bool keyframeCurveEnabled(const QString &uuid) const;

    // The larger of 40 ms and 8 px at the page's timeline zoom (at most 0.5 s).
    int64_t toleranceUs() const;

private:
    // The clip's keyframe context and its timeline start; false when none.
    bool clipKeyframes(const QString &uuid, const KeyframeContext **context, int64_t *startUs) const;

    EditorSession *session_;
};

} // namespace jx
