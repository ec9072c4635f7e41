/*
 * Draws a round avatar from whatever is at hand: the picture once its bytes are there and decoded,
 * otherwise the initial. A new address goes through refreshPicture, which asks the loader for the
 * bytes; if there are none yet, the loader's signal for that address runs it again. The setters
 * for initial, colour and badge just store the value and ask for a repaint, and paintEvent builds
 * the layers from that state, veil and badge last.
 */
#include "widgets/member_avatar.h"

#include "services/avatar_loader.h"
#include "theme/app_theme.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/progress_indicators.h"

#include <QBuffer>
#include <algorithm>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

namespace {

// At four bytes a pixel, 4096 by 4096 keeps a decoded picture to 64 MiB.
constexpr int kMaxSide = 4096;

} // namespace

QImage decodePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader takes the size without decoding the pixels. A format that cannot tell its size
    // gives an invalid one and is refused too.
    const QSize size = reader.size();
    // A small file can claim a huge picture; such a picture is refused before it is decoded.
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return QImage();
    return reader.read();
}

MemberAvatar::MemberAvatar(int radius, AvatarLoader *loader, QWidget *parent)
    : QWidget(parent)
    , radius_(radius)
    , loader_(loader)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    if (loader_) {
        // The signal names the address it is about, so news for other avatars is ignored.
        connect(loader_, &AvatarLoader::loaded, this, [this](const QString &address) {
            if (address == address_)
                refreshPicture();
        });
    }
}

// One pixel of margin on each side leaves room for the smoothed edge: radius 20 gives a 42 pixel
// square around a 40 pixel circle.
QSize MemberAvatar::sizeHint() const { return QSize(2 * radius_ + 2, 2 * radius_ + 2); }

void MemberAvatar::setInitial(const QString &initial)
{
    initial_ = initial;
    update();
}

void MemberAvatar::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void MemberAvatar::setPictureAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    // The same address is asked for again as long as it has no picture, so setting it once more
    // works as a retry.
    if (trimmed == address_ && (!image_.isNull() || trimmed.isEmpty()))
        return;
    address_ = trimmed;
    refreshPicture();
}

void MemberAvatar::setWarningBadge(bool on)
{
    badge_ = on;
    update();
}

void MemberAvatar::setBusy(bool busy)
{
    busy_ = busy;
    // The ring is made on the first busy call, then only shown and hidden. It can be centred once
    // because the avatar's size is fixed.
    if (busy && !spinner_) {
        auto *ring = new ProgressSpinner(radius_ / 2 + 8, this);
        ring->setColor(Qt::white);
        ring->move((width() - ring->sizeHint().width()) / 2, (height() - ring->sizeHint().height()) / 2);
        spinner_ = ring;
    }
    if (spinner_)
        spinner_->setVisible(busy);
    update();
}

void MemberAvatar::refreshPicture()
{
    // Cleared first, so the old picture never stands for a new address while that one loads.
    image_ = QImage();
    if (!address_.isEmpty() && loader_) {
        if (const std::optional<QByteArray> bytes = loader_->request(address_)) {
            image_ = decodePicture(*bytes);
            // A usable picture is scaled to cover the circle in device pixels: with radius 20 at
            // ratio 2, 400 by 200 becomes 160 by 80.
            if (image_.isNull())
                loader_->reportUnusable(address_);
            else
                image_ = image_.scaled(qRound(2 * radius_ * devicePixelRatio()), qRound(2 * radius_ * devicePixelRatio()),
                                       Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        }
    }
    update();
}

void MemberAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(1, 1, 2 * radius_, 2 * radius_);
    QColor tint = color_;
    tint.setAlphaF(0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(circle);
    if (!image_.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.save();
        p.setClipPath(clip);
        QRectF source(QPointF(0, 0), QSizeF(image_.size()));
        // The middle square is cut out, so the picture is not stretched: from 160 by 80 it takes
        // the 80 pixels starting at x 40.
        const qreal side = std::min(source.width(), source.height());
        source = QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side);
        p.drawImage(circle, image_, source);
        p.restore();
    } else {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, qRound(radius_ * 0.75)));
        p.setFont(font);
        p.setPen(readableHue(color_));
        p.drawText(circle, Qt::AlignCenter, initial_);
    }
    if (busy_) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 115));
        p.drawEllipse(circle);
    }
    if (badge_) {
        const qreal d = 16;
        const QRectF badge(circle.right() - d + 2, circle.bottom() - d + 2, d, d);
        p.setBrush(palette().color(QPalette::Window));
        // A slightly larger disc in the window colour sets the badge off from the picture.
        p.drawEllipse(badge.adjusted(-1.5, -1.5, 1.5, 1.5));
        p.setBrush(colormath::readableOn(QColor(0xFF, 0xA0, 0x00), Qt::white, 3.0)); // under a white mark
        p.drawEllipse(badge);
        p.drawPixmap(badge.adjusted(3, 3, -3, -3).toRect(), Icons::pixmap(QStringLiteral("warning"), 10, Qt::white));
    }
}

} // namespace quorvel
