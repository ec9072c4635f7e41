#pragma once

#include "logic/map_geometry.h"
#include "services/tile_loader.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

namespace quorvel {

// A small Web-Mercator map: raster tiles from a TileLoader drawn around a centre at a whole zoom
// level, a light grey ground where no tile is drawn, and an optional pin. Dragging pans, the
// wheel zooms (within the limits), a click without a drag reports the point. Tiles are decoded
// off the user-interface thread and kept decoded while the view lives.
class TileMapView : public QWidget {
    Q_OBJECT
public:
    explicit TileMapView(TileLoader *loader, QWidget *parent = nullptr);
    ~TileMapView() override;

    static constexpr int kMinZoom = 3;
    static constexpr int kMaxZoom = 18;
    static constexpr QRgb kGround = 0xFFE0E0E0;

    GeoPoint center() const { return center_; }
    int zoom() const { return zoom_; }
    void moveTo(const GeoPoint &center, int zoom);

    const std::optional<GeoPoint> &pin() const { return pin_; }
    void setPin(const std::optional<GeoPoint> &pin);
    void setPinColor(const QColor &color);

    // Between widget positions and points at the current centre and zoom.
    GeoPoint pointAt(const QPointF &position) const;
    QPointF positionOf(const GeoPoint &point) const;

    // The tiles the view shows now.
    QList<TileKey> visibleTiles() const;
    int decodedCount() const { return int(decoded_.size()); }
    // Reads and decodes every visible tile that the loader's disk cache holds, here and now
    // (benchmarks; a view on screen decodes in the background).
    int decodeCachedNow();

Q_SIGNALS:
    void tapped(quorvel::GeoPoint point);
    // A tile was decoded and drawn.
    void tileShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    WorldPixel centerPixel() const;
    TileKey wrapped(int z, int x, int y) const;
    void requestMissing(const QList<TileKey> &keys);
    void decode(TileKey key, QByteArray bytes);

    QPointer<TileLoader> loader_;
    GeoPoint center_;
    int zoom_ = 15;
    std::optional<GeoPoint> pin_;
    QColor pinColor_;
    QHash<TileKey, QImage> decoded_;
    QSet<TileKey> asked_;
    bool dragging_ = false;
    bool pressed_ = false;
    QPointF pressPos_;
    QPointF lastPos_;
};

} // namespace quorvel
