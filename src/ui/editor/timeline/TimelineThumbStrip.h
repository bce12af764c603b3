#pragma once
// A clip's filmstrip in the Qt Quick scene graph: a row of quads cut from the
// clip's thumbnail atlas, one texture for the whole atlas, no image elements
// and no decoding. Each cell maps to a source time, each time to an atlas
// slot, each slot to a rectangle of the atlas texture.
//
// Threads: the setters, setRegistry, the registry slots and the item
// callbacks run on the GUI thread; updatePaintNode runs on the scene-graph
// thread while the GUI thread is blocked. Only updatePaintNode consumes the
// re-fetch flag and replaces the atlas reference, the cached layout and the
// remembered texture; the GUI side only marks them stale.

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

#include "ThumbStripLayout.h"

class QSGTexture;

namespace jx {

class ThumbnailAtlas;

class TimelineThumbStrip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString atlasId READ atlasId WRITE setAtlasId NOTIFY atlasIdChanged)
    Q_PROPERTY(qlonglong mediaBeginUs READ mediaBeginUs WRITE setMediaBeginUs NOTIFY mediaBeginUsChanged)
    Q_PROPERTY(qlonglong mediaEndUs READ mediaEndUs WRITE setMediaEndUs NOTIFY mediaEndUsChanged)
    Q_PROPERTY(double pixelsPerSecond READ pixelsPerSecond WRITE setPixelsPerSecond NOTIFY pixelsPerSecondChanged)
    Q_PROPERTY(double viewportLeftPx READ viewportLeftPx WRITE setViewportLeftPx NOTIFY viewportLeftPxChanged)
    Q_PROPERTY(double viewportWidthPx READ viewportWidthPx WRITE setViewportWidthPx NOTIFY viewportWidthPxChanged)
    Q_PROPERTY(bool isReverse READ isReverse WRITE setIsReverse NOTIFY isReverseChanged)
    Q_PROPERTY(double cellSize READ cellSize WRITE setCellSize NOTIFY cellSizeChanged)
    Q_PROPERTY(double cellGap READ cellGap WRITE setCellGap NOTIFY cellGapChanged)

public:
    static constexpr int kMaxQuads = 200;
    static constexpr int kSlotRepaintThrottleMs = 100;

    explicit TimelineThumbStrip(QQuickItem *parent = nullptr);
    ~TimelineThumbStrip() override;

    QString atlasId() const { return atlasId_; }
    qlonglong mediaBeginUs() const { return mediaBeginUs_; }
    qlonglong mediaEndUs() const { return mediaEndUs_; }
    double pixelsPerSecond() const { return pixelsPerSecond_; }
    double viewportLeftPx() const { return viewportLeftPx_; }
    double viewportWidthPx() const { return viewportWidthPx_; }
    bool isReverse() const { return isReverse_; }
    double cellSize() const { return cellSize_; }
    double cellGap() const { return cellGap_; }
    void setAtlasId(const QString &v);
    void setMediaBeginUs(qlonglong v);
    void setMediaEndUs(qlonglong v);
    void setPixelsPerSecond(double v);
    void setViewportLeftPx(double v);
    void setViewportWidthPx(double v);
    void setIsReverse(bool v);
    void setCellSize(double v);
    void setCellGap(double v);

    // Binds the strip to the thumbnail atlas registry (EditorSession.atlasRegistry).
    Q_INVOKABLE void setRegistry(QObject *registry);
    Q_INVOKABLE void requestUpdate() noexcept { update(); }
    // Quads the layout would produce now (diagnostics).
    Q_INVOKABLE int computedQuadCount() const;

Q_SIGNALS:
    void atlasIdChanged();
    void mediaBeginUsChanged();
    void mediaEndUsChanged();
    void pixelsPerSecondChanged();
    void viewportLeftPxChanged();
    void viewportWidthPxChanged();
    void isReverseChanged();
    void cellSizeChanged();
    void cellGapChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void releaseResources() override;

private Q_SLOTS:
    void onAtlasReady(const QString &assetHash);
    void onAtlasProgressiveStarted(const QString &assetHash);
    void onAtlasSlotReady(const QString &assetHash, uint slotIndex);
    void onAtlasRefreshRequested();

private:
    ThumbStripParams params(const ThumbnailAtlas *atlas) const;
    CellWindow windowFor(double left, double viewport) const;
    void forgetCache();
    bool registryPaused() const;

    QString atlasId_;
    qlonglong mediaBeginUs_ = 0;
    qlonglong mediaEndUs_ = 0;
    double pixelsPerSecond_ = 0;
    double viewportLeftPx_ = 0;
    double viewportWidthPx_ = -1;
    bool isReverse_ = false;
    double cellSize_ = 0;
    double cellGap_ = -1;

    QPointer<QObject> registry_;
    std::shared_ptr<ThumbnailAtlas> atlas_;  // render thread
    bool refetch_ = true;
    QElapsedTimer slotThrottle_;
    std::vector<ThumbQuad> cachedLayout_;    // render thread
    bool cacheValid_ = false;
    QSGTexture *lastTexture_ = nullptr;      // identity only, owned by the atlas
    QQuickWindow *lastWindow_ = nullptr;
};

} // namespace jx
