/*
 * Draws a raster map that pans and zooms, and fetches its tiles as a consequence of painting. A
 * paint lists the visible tile keys, draws the ones found in decoded_ and requests the rest; the
 * bytes that come back are decoded on a worker thread, stored in decoded_ and followed by a
 * repaint. asked_ holds a key from its request until its decode ends or its load fails, which
 * keeps repaints in between from requesting it again. What is on screen derives from center_ and
 * zoom_, which moveTo(), dragging and the wheel change before they call update().
 */
#include "widgets/tile_map_view.h"

#include "widgets/kit/icons.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr int kDragThreshold = 4;
constexpr int kPinSize = 44;
// Decoded tiles kept; beyond this the view forgets the ones of other zoom levels.
constexpr int kKeepDecoded = 256;

} // namespace

TileMapView::TileMapView(TileLoader *loader, QWidget *parent)
    : QWidget(parent)
    , loader_(loader)
    , pinColor_(Qt::red)
{
    setObjectName(QStringLiteral("tileMapView"));
    setMinimumSize(200, 200);
    setCursor(Qt::OpenHandCursor);
    if (loader_) {
        // Bytes for a key that this view did not ask for are ignored. The key stays in asked_
        // until the decode has ended.
        connect(loader_, &TileLoader::tileReady, this, [this](TileKey key, QByteArray bytes) {
            if (asked_.contains(key))
                decode(key, std::move(bytes));
        });
        // Forgetting the failed key lets a later paint request it again.
        connect(loader_, &TileLoader::tileFailed, this, [this](TileKey key) { asked_.remove(key); });
    }
}

TileMapView::~TileMapView() = default;

void TileMapView::moveTo(const GeoPoint &center, int zoom)
{
    center_ = center;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    update();
}

void TileMapView::setPin(const std::optional<GeoPoint> &pin)
{
    pin_ = pin;
    update();
}

void TileMapView::setPinColor(const QColor &color)
{
    pinColor_ = color;
    update();
}

WorldPixel TileMapView::centerPixel() const { return toWorldPixel(center_, zoom_); }

GeoPoint TileMapView::pointAt(const QPointF &position) const
{
    const WorldPixel c = centerPixel();
    // Positions count from the top left corner, the centre pixel from the middle: in a view 400
    // wide, x = 300 lies 100 pixels right of the centre. positionOf() is the inverse.
    return fromWorldPixel(WorldPixel{c.x + position.x() - width() / 2.0, c.y + position.y() - height() / 2.0}, zoom_);
}

QPointF TileMapView::positionOf(const GeoPoint &point) const
{
    const WorldPixel c = centerPixel();
    const WorldPixel p = toWorldPixel(point, zoom_);
    return QPointF(p.x - c.x + width() / 2.0, p.y - c.y + height() / 2.0);
}

TileKey TileMapView::wrapped(int z, int x, int y) const
{
    const int across = tilesAcross(z);
    // A remainder keeps its sign in C++, hence the added term: with 8 tiles across, column -1
    // gives (-1 + 8) % 8 = 7, and column 8 gives 0.
    return TileKey{z, ((x % across) + across) % across, y};
}

QList<TileKey> TileMapView::visibleTiles() const
{
    const WorldPixel c = centerPixel();
    const double left = c.x - width() / 2.0;
    const double top = c.y - height() / 2.0;
    // A bare cast would turn a slightly negative quotient into 0 and lose column -1.
    const int x0 = int(std::floor(left / kTileSize));
    const int y0 = int(std::floor(top / kTileSize));
    // The last pixel lies at width - 1. With 256-pixel tiles, left = 56 and width = 200 end at
    // 255, still column 0; without the -1 an unseen column 1 would be listed.
    const int x1 = int(std::floor((left + width() - 1) / kTileSize));
    const int y1 = int(std::floor((top + height() - 1) / kTileSize));
    const int across = tilesAcross(zoom_);
    QList<TileKey> keys;
    // Rows stop at the map's top and bottom, while columns run past its sides and wrap.
    // paintEvent() relies on this row by row order.
    for (int y = std::max(0, y0); y <= std::min(across - 1, y1); ++y)
        for (int x = x0; x <= x1; ++x)
            keys.append(wrapped(zoom_, x, y));
    return keys;
}

void TileMapView::requestMissing(const QList<TileKey> &keys)
{
    if (!loader_)
        return;
    QSet<TileKey> wanted(keys.cbegin(), keys.cend());
    loader_->keepOnly(wanted);
    for (const TileKey &key : keys) {
        // A view wider than the world lists a key more than once; the insert below stops a second
        // request.
        if (decoded_.contains(key) || asked_.contains(key))
            continue;
        asked_.insert(key);
        loader_->request(key);
    }
}

void TileMapView::decode(TileKey key, QByteArray bytes)
{
    auto *watcher = new QFutureWatcher<QImage>(this);
    // The watcher is a child of the view, so it goes with the view and the callback never meets a
    // dead one; the job holds its own copy of the bytes. Connecting before setFuture() keeps a
    // quick decode from finishing unnoticed.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        asked_.remove(key);
        if (image.isNull())
            return;
        // Images of the current zoom stay, so the count can pass the limit when they alone fill
        // it.
        if (decoded_.size() >= kKeepDecoded)
            for (auto it = decoded_.begin(); it != decoded_.end();)
                it = it.key().z != zoom_ ? decoded_.erase(it) : std::next(it);
        decoded_.insert(key, image);
        update();
        Q_EMIT tileShown();
    });
    watcher->setFuture(QtConcurrent::run([bytes] {
        QImage image = QImage::fromData(bytes);
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }));
}

int TileMapView::decodeCachedNow()
{
    int count = 0;
    if (!loader_)
        return count;
    // Tiles that are already decoded are read again and counted too.
    for (const TileKey &key : visibleTiles()) {
        const QByteArray bytes = loader_->readCached(key);
        const QImage image = QImage::fromData(bytes);
        if (image.isNull())
            continue;
        decoded_.insert(key, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        ++count;
    }
    return count;
}

void TileMapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(kGround));
    const WorldPixel c = centerPixel();
    const double left = c.x - width() / 2.0;
    const double top = c.y - height() / 2.0;
    const QList<TileKey> keys = visibleTiles();
    const int x0 = int(std::floor(left / kTileSize));
    // The unwrapped column of each drawn tile follows from its order in the visible list.
    const int columns = int(std::floor((left + width() - 1) / kTileSize)) - x0 + 1;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const TileKey &key = keys.at(i);
        const auto it = decoded_.constFind(key);
        if (it == decoded_.constEnd())
            continue;
        // The key's x is wrapped and cannot serve as a position: with x0 = -1 and 3 columns, entry
        // 4 is column -1 + 4 % 3 = 0.
        const int column = x0 + int(i % columns);
        const QPointF at(column * double(kTileSize) - left, key.y * double(kTileSize) - top);
        p.drawImage(at, *it);
    }
    requestMissing(keys);

    if (pin_) {
        const QPointF at = positionOf(*pin_);
        const QPixmap icon = Icons::pixmap(QStringLiteral("location_on"), kPinSize, pinColor_);
        p.drawPixmap(QPointF(at.x() - kPinSize / 2.0, at.y() - kPinSize / 2.0), icon);
    }
}

void TileMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPos_ = lastPos_ = event->position();
}

void TileMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    // Moves of 2 and 1 pixels add up to 3 and still count as a click; 3 and 1 reach the threshold
    // of 4.
    if (!dragging_ && (event->position() - pressPos_).manhattanLength() >= kDragThreshold) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (dragging_) {
        // lastPos_ is still the press position when the drag starts, so the first step includes
        // the distance covered below the threshold.
        const QPointF delta = event->position() - lastPos_;
        const WorldPixel c = centerPixel();
        center_ = fromWorldPixel(WorldPixel{c.x - delta.x(), c.y - delta.y()}, zoom_);
        lastPos_ = event->position();
        update();
    }
}

void TileMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    setCursor(Qt::OpenHandCursor);
    if (!dragging_)
        Q_EMIT tapped(pointAt(event->position()));
    dragging_ = false;
}

void TileMapView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    // A turn of several notches in one event still moves a single level.
    const int next = std::clamp(zoom_ + (steps > 0 ? 1 : -1), kMinZoom, kMaxZoom);
    if (next == zoom_)
        return;
    // The point under the cursor stays where it is.
    const GeoPoint anchor = pointAt(event->position());
    zoom_ = next;
    // The anchor was taken at the old zoom. With a.x = 1000, the cursor at 300 and a width of 400,
    // the new centre is 900, and 900 + 300 - 200 is 1000 again.
    const WorldPixel a = toWorldPixel(anchor, zoom_);
    center_ = fromWorldPixel(WorldPixel{a.x - event->position().x() + width() / 2.0,
                                        a.y - event->position().y() + height() / 2.0},
                             zoom_);
    update();
}

} // namespace quorvel
