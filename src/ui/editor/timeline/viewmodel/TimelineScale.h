#pragma once
// What the control bar drives of the timeline: its zoom (pixels per
// millisecond), the viewport width and the main track's leading offset, with
// their change signals. The timeline view model implements it; the control
// bar holds it by this type and calls it directly. GUI thread only.

#include <QObject>

namespace jx {

class TimelineScale : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TimelineScale() override = default;

    virtual double pxPerMs() const = 0;
    virtual double viewportWidthPx() const = 0;
    virtual qlonglong mainTrackLeadingOffsetMs() const = 0;
    virtual void setPxPerMs(double v) = 0;
    virtual void animateToPxPerMs(double target, int durationMs) = 0;
    // Zooms by `factor` keeping the time under `anchorPx` in place.
    virtual void zoom(double anchorPx, double factor) = 0;

Q_SIGNALS:
    void scaleChanged();
    void viewportChanged();
    void mainTrackLeadingOffsetMsChanged();
};

} // namespace jx
