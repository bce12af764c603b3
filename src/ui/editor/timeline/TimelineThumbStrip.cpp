#include "TimelineThumbStrip.h"

#include "session/EntryGuard.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <cmath>
#include <optional>
#include <utility>

#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "utils/Log.h"

namespace jx {
namespace {

const char *yesNo(bool v) { return v ? "yes" : "no"; }

void clearChildren(QSGNode *node) {
    while (QSGNode *child = node->firstChild()) {
        node->removeChildNode(child);
        delete child;
    }
}

void writeVertices(QSGGeometry *geometry, const QuadVertex v[4]) {
    QSGGeometry::TexturedPoint2D *p = geometry->vertexDataAsTexturedPoint2D();
    for (int i = 0; i < 4; ++i)
        p[i].set(v[i].x, v[i].y, v[i].u, v[i].v);
}

} // namespace

TimelineThumbStrip::TimelineThumbStrip(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

TimelineThumbStrip::~TimelineThumbStrip() {
    const std::string id = atlasId_.toStdString();
    SPDLOG_TRACE("[THUMB-STRIP] dtor entered atlasId={} hasAtlas={} hasWindow={}", id, yesNo(atlas_ != nullptr),
                 yesNo(window() != nullptr));
    SPDLOG_TRACE("[THUMB-STRIP] (no clearTextureFor; atlas owns disposal)");
    cachedLayout_.clear();
    atlas_.reset();
    SPDLOG_TRACE("[THUMB-STRIP] dtor exit atlasId={}", id);
}

// --- Properties ------------------------------------------------------------------------------

void TimelineThumbStrip::setAtlasId(const QString &v) {
    if (v == atlasId_)
        return;
    atlasId_ = v;
    refetch_ = true;
    forgetCache();
    Q_EMIT atlasIdChanged();
    update();
}

void TimelineThumbStrip::setMediaBeginUs(qlonglong v) {
    if (v == mediaBeginUs_)
        return;
    mediaBeginUs_ = v;
    Q_EMIT mediaBeginUsChanged();
    update();
}

void TimelineThumbStrip::setMediaEndUs(qlonglong v) {
    if (v == mediaEndUs_)
        return;
    mediaEndUs_ = v;
    Q_EMIT mediaEndUsChanged();
    update();
}

void TimelineThumbStrip::setPixelsPerSecond(double v) {
    // Drawing never reads the zoom hint: no repaint.
    if (v == pixelsPerSecond_)
        return;
    pixelsPerSecond_ = v;
    Q_EMIT pixelsPerSecondChanged();
}

CellWindow TimelineThumbStrip::windowFor(double left, double viewport) const {
    return visibleCellWindow(params(nullptr), width(), left, viewport);
}

void TimelineThumbStrip::setViewportLeftPx(double v) {
    if (v == viewportLeftPx_)
        return;
    std::optional<std::pair<CellWindow, CellWindow>> windows;
    if (width() > 0 && viewportWidthPx_ > 0)
        windows.emplace(windowFor(viewportLeftPx_, viewportWidthPx_), windowFor(v, viewportWidthPx_));
    viewportLeftPx_ = v;
    Q_EMIT viewportLeftPxChanged();
    // Scrolling within the same cells needs no new frame.
    if (windows && windows->first == windows->second)
        return;
    update();
}

void TimelineThumbStrip::setViewportWidthPx(double v) {
    if (v == viewportWidthPx_)
        return;
    std::optional<std::pair<CellWindow, CellWindow>> windows;
    if (width() > 0 && viewportWidthPx_ > 0 && v > 0)
        windows.emplace(windowFor(viewportLeftPx_, viewportWidthPx_), windowFor(viewportLeftPx_, v));
    viewportWidthPx_ = v;
    Q_EMIT viewportWidthPxChanged();
    if (windows && windows->first == windows->second)
        return;
    update();
}

void TimelineThumbStrip::setIsReverse(bool v) {
    if (v == isReverse_)
        return;
    isReverse_ = v;
    Q_EMIT isReverseChanged();
    update();
}

void TimelineThumbStrip::setCellSize(double v) {
    if (v == cellSize_)
        return;
    cellSize_ = v;
    forgetCache();
    Q_EMIT cellSizeChanged();
    update();
}

void TimelineThumbStrip::setCellGap(double v) {
    if (v == cellGap_)
        return;
    cellGap_ = v;
    forgetCache();
    Q_EMIT cellGapChanged();
    update();
}

ThumbStripParams TimelineThumbStrip::params(const ThumbnailAtlas *atlas) const {
    ThumbStripParams p;
    p.mediaBeginUs = mediaBeginUs_;
    p.mediaEndUs = mediaEndUs_;
    p.isReverse = isReverse_;
    p.cellSize = cellSize_ > 0 ? cellSize_ : 40.0;
    p.cellGap = cellGap_ >= 0 ? cellGap_ : 1.0;
    p.anchorUs = atlas && atlas->anchorUs() > 0 ? atlas->anchorUs() : 1000000;
    p.cap = kMaxQuads;
    return p;
}

void TimelineThumbStrip::forgetCache() {
    cachedLayout_.clear();
    cacheValid_ = false;
    lastTexture_ = nullptr;
}

int TimelineThumbStrip::computedQuadCount() const try {
    return static_cast<int>(computeThumbQuadLayout(params(atlas_.get()), width(), viewportLeftPx_, viewportWidthPx_)
                                .size());
} catch (...) {
    reportEntryFailure("TimelineThumbStrip::computedQuadCount");
    return {};
}

// --- Registry ----------------------------------------------------------------------------------

void TimelineThumbStrip::setRegistry(QObject *registry) try {
    if (registry == registry_.data())
        return;
    if (registry_)
        disconnect(registry_, nullptr, this, nullptr);
    registry_ = registry;
    refetch_ = true;
    if (!registry) {
        SPDLOG_TRACE("TimelineThumbStrip::setRegistry: cleared");
    } else {
        const char *cls = registry->metaObject()->className();
        SPDLOG_TRACE("TimelineThumbStrip::setRegistry: className={}", cls);
        if (auto *r = qobject_cast<ThumbnailAtlasRegistry *>(registry)) {
            connect(r, &ThumbnailAtlasRegistry::atlasReady, this, &TimelineThumbStrip::onAtlasReady);
            connect(r, &ThumbnailAtlasRegistry::atlasProgressiveStarted, this,
                    &TimelineThumbStrip::onAtlasProgressiveStarted);
            connect(r, &ThumbnailAtlasRegistry::atlasSlotReady, this, &TimelineThumbStrip::onAtlasSlotReady);
            connect(r, &ThumbnailAtlasRegistry::atlasRefreshRequested, this,
                    &TimelineThumbStrip::onAtlasRefreshRequested);
        } else {
            SPDLOG_WARN("TimelineThumbStrip::setRegistry: registry is not a ThumbnailAtlasRegistry (className={}); "
                        "atlasReady signal will not connect, strip stays in solid-color fallback",
                        cls);
        }
    }
    update();
} catch (...) {
    reportEntryFailure("TimelineThumbStrip::setRegistry");
}

bool TimelineThumbStrip::registryPaused() const {
    auto *r = qobject_cast<ThumbnailAtlasRegistry *>(registry_.data());
    return r && r->isPaused();
}

void TimelineThumbStrip::onAtlasReady(const QString &assetHash) {
    if (assetHash != atlasId_)
        return;
    refetch_ = true;
    if (!registryPaused())
        update();
}

void TimelineThumbStrip::onAtlasProgressiveStarted(const QString &assetHash) { onAtlasReady(assetHash); }

void TimelineThumbStrip::onAtlasSlotReady(const QString &assetHash, uint /*slotIndex*/) {
    if (assetHash != atlasId_ || registryPaused())
        return;
    if (slotThrottle_.isValid() && slotThrottle_.elapsed() < kSlotRepaintThrottleMs)
        return;
    slotThrottle_.restart();
    update();
}

void TimelineThumbStrip::onAtlasRefreshRequested() {
    slotThrottle_.restart();
    update();
}

// --- Item callbacks --------------------------------------------------------------------------------

void TimelineThumbStrip::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void TimelineThumbStrip::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange || value.window == lastWindow_)
        return;
    SPDLOG_TRACE("[THUMB-STRIP] itemChange ItemSceneChange atlasId={} oldWindow={} newWindow={} hasAtlas={}",
                 atlasId_.toStdString(), lastWindow_ ? "yes" : "null", value.window ? "yes" : "null",
                 yesNo(atlas_ != nullptr));
    lastWindow_ = value.window;
    if (value.window)
        update();
}

void TimelineThumbStrip::releaseResources() {
    SPDLOG_TRACE("[THUMB-STRIP] releaseResources entered atlasId={} hasAtlas={} hasWindow={}",
                 atlasId_.toStdString(), yesNo(atlas_ != nullptr), yesNo(window() != nullptr));
    QQuickItem::releaseResources();
}

// --- Scene graph (render thread, GUI blocked) ----------------------------------------------------------

QSGNode *TimelineThumbStrip::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    const std::string id = atlasId_.toStdString();
    SPDLOG_TRACE("[THUMB-STRIP] updatePaintNode enter atlasId={} oldNode={} hasAtlas={} hasRegistry={}", id,
                 oldNode ? "non-null" : "null", yesNo(atlas_ != nullptr), yesNo(!registry_.isNull()));
    QQuickWindow *win = window();
    if (!win) {
        forgetCache();
        SPDLOG_TRACE("[THUMB-STRIP] updatePaintNode exit atlasId={} branch=no-window", id);
        return oldNode ? oldNode : new QSGNode;
    }
    if (refetch_) {
        refetch_ = false;
        atlas_.reset();
        forgetCache();
    }
    if (!atlas_ && registry_ && !atlasId_.isEmpty())
        if (auto *r = qobject_cast<ThumbnailAtlasRegistry *>(registry_.data()))
            atlas_ = r->atlasFor(atlasId_);

    const ThumbStripParams p = params(atlas_.get());
    // One pixel stays free at the right edge as the seam to the next clip.
    const std::vector<ThumbQuad> layout =
        computeThumbQuadLayout(p, std::max(0.0, width() - 1.0), viewportLeftPx_, viewportWidthPx_);
    QSGTexture *texture = nullptr;
    if (atlas_)
        texture = atlas_->isMutable() ? atlas_->textureForProgressive(win) : atlas_->textureFor(win);
    const int slotCount = atlas_ ? static_cast<int>(atlas_->count()) : 0;

    if (oldNode && texture && slotCount > 0 && texture == lastTexture_ && cacheValid_ && layout == cachedLayout_) {
        SPDLOG_TRACE("[THUMB-STRIP] updatePaintNode exit atlasId={} branch=cached-skip", id);
        return oldNode;
    }
    QSGNode *root = oldNode ? oldNode : new QSGNode;
    if (layout.empty() || height() <= 0) {
        clearChildren(root);
        forgetCache();
        SPDLOG_TRACE("[THUMB-STRIP] updatePaintNode exit atlasId={} branch=no-quads", id);
        return root;
    }
    if (!texture || slotCount <= 0) {
        clearChildren(root);
        forgetCache();
        SPDLOG_TRACE("[THUMB-STRIP] updatePaintNode exit atlasId={} branch=no-atlas", id);
        return root;
    }
    const double dpr = win->effectiveDevicePixelRatio();
    const auto vertices = [&](const ThumbQuad &q, QuadVertex out[4]) {
        const int slot = atlasSlotForQuad(q, atlas_->isSparse(), atlas_->anchorTimesUs(), slotCount);
        const TexRect uv = cropRightUV(slotTexRect(slot, int(atlas_->gridCols()), int(atlas_->gridRows()),
                                                   int(atlas_->thumbWidth()), int(atlas_->thumbHeight())),
                                       q.cropFraction);
        thumbQuadVertices(q, uv, p.cellSize, height(), dpr, out);
    };
    const bool patch = root->childCount() == static_cast<int>(layout.size()) && texture == lastTexture_ &&
                       root->childCount() > 0;
    if (patch) {
        QSGNode *child = root->firstChild();
        for (const ThumbQuad &q : layout) {
            auto *node = static_cast<QSGGeometryNode *>(child);
            QuadVertex v[4];
            vertices(q, v);
            writeVertices(node->geometry(), v);
            node->markDirty(QSGNode::DirtyGeometry);
            auto *material = static_cast<QSGTextureMaterial *>(node->material());
            if (material->texture() != texture) {
                material->setTexture(texture);
                node->markDirty(QSGNode::DirtyMaterial);
            }
            child = child->nextSibling();
        }
    } else {
        clearChildren(root);
        for (const ThumbQuad &q : layout) {
            auto *node = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
            geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
            QuadVertex v[4];
            vertices(q, v);
            writeVertices(geometry, v);
            node->setGeometry(geometry);
            node->setFlag(QSGNode::OwnsGeometry);
            auto *material = new QSGTextureMaterial;
            material->setTexture(texture);
            material->setFiltering(QSGTexture::Linear);
            node->setMaterial(material);
            node->setFlag(QSGNode::OwnsMaterial);
            root->appendChildNode(node);
        }
    }
    cachedLayout_ = layout;
    cacheValid_ = true;
    lastTexture_ = texture;
    SPDLOG_TRACE("[THUMB-STRIP] updatePaintNode exit atlasId={} branch={} quads={} mutable={}", id,
                 patch ? "patched" : "rebuilt", layout.size(), atlas_->isMutable());
    return root;
}

} // namespace jx
