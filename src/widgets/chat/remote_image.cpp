/*
 * Fetches one picture through the given loader and paints it in a widget whose height follows its
 * width. Construction starts the request; when it ends, the bytes are decoded, the state moves
 * from loading to loaded or failed, and a repaint and stateChanged follow. Painting goes by that
 * state alone: the picture once loaded, a plain box before that, and the same box with an icon
 * after a failure.
 */
#include "widgets/chat/remote_image.h"

#include "base/log.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel {

RemoteImage::RemoteImage(RemoteImageLoader *loader, QString address, MediaOrigin origin, QWidget *parent)
    : QWidget(parent)
    , address_(std::move(address))
    , origin_(origin)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (!loader) {
        state_ = State::failed;
        return;
    }
    load(loader);
}

void RemoteImage::setAspectRatio(double ratio)
{
    // A zero, negative or NaN ratio falls back to 16:9, so heightForWidth() never divides by zero.
    aspect_ = ratio > 0 ? ratio : 16.0 / 9.0;
    updateGeometry();
}

void RemoteImage::setTopCornerRadius(int radius)
{
    topRadius_ = radius;
    update();
}

int RemoteImage::heightForWidth(int width) const { return int(width / aspect_); }

QSize RemoteImage::sizeHint() const { return QSize(320, heightForWidth(320)); }

QCoro::Task<void> RemoteImage::load(QPointer<RemoteImageLoader> loader)
{
    // The widget may be deleted while the request is pending, so this is checked before any member
    // is touched again.
    QPointer<RemoteImage> self(this);
    const std::optional<QByteArray> bytes = co_await loader->load(address_, origin_);
    if (!self)
        co_return;
    // No bytes and bytes that cannot be decoded both leave the image null, and both count as
    // failed.
    QImage image;
    if (bytes)
        image.loadFromData(*bytes);
    if (image.isNull()) {
        setState(State::failed);
        co_return;
    }
    image_ = image;
    setState(State::loaded);
}

void RemoteImage::setState(State state)
{
    state_ = state;
    if (state == State::failed && hideOnFailure_)
        hide();
    update();
    Q_EMIT stateChanged(state);
}

void RemoteImage::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    QPainterPath clip;
    const qreal r = topRadius_;
    clip.moveTo(area.left(), area.bottom());
    clip.lineTo(area.left(), area.top() + r);
    clip.quadTo(area.topLeft(), QPointF(area.left() + r, area.top()));
    clip.lineTo(area.right() - r, area.top());
    clip.quadTo(area.topRight(), QPointF(area.right(), area.top() + r));
    clip.lineTo(area.bottomRight());
    clip.closeSubpath();
    p.setClipPath(clip);
    if (state_ == State::loaded) {
        // Cropped to fill: scaled to cover, the overflow cut evenly on both sides.
        const QSizeF scaled = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // A 1000x1000 picture in a 320x180 box scales to 320x320; the target starts at y = -70 and
        // the clip cuts 70 pixels above and below.
        const QRectF target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, image_);
        return;
    }
    p.fillRect(area, scheme.surfaceContainerHighest);
    if (state_ == State::failed) {
        // A third of the height, held between 12 and 32: a box 60 high gives 20, one 180 high
        // gives 32.
        const int size = std::min(32, std::max(12, int(area.height() / 3)));
        const QPixmap icon = Icons::pixmap(QStringLiteral("broken_image"), size, scheme.onSurfaceVariant);
        p.drawPixmap(QPointF(area.center().x() - size / 2.0, area.center().y() - size / 2.0), icon);
    }
}

} // namespace quorvel
