#include "widgets/kit/chat_notification_dot.h"

#include "theme/app_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel {

namespace {

constexpr qreal kCentreShare = 0.45;
constexpr qreal kPillTextShare = 0.6; // of the pill's height
// Space left and right of the text: "99+" gets a little more than one or two digits.
constexpr qreal kPillPadding = 4;
constexpr qreal kWidePillPadding = 5;

} // namespace

ChatNotificationDot::ChatNotificationDot(QWidget *parent)
    : ChatNotificationDot(0, 0, 14, parent)
{}

ChatNotificationDot::ChatNotificationDot(int unreadCount, int pingCount, qreal size, QWidget *parent)
    : QWidget(parent)
    , unread_(unreadCount)
    , pings_(pingCount)
    , size_(size)
{
    setObjectName(QStringLiteral("chatNotificationDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void ChatNotificationDot::setCounts(int unreadCount, int pingCount)
{
    if (unreadCount == unread_ && pingCount == pings_)
        return;
    unread_ = unreadCount;
    pings_ = pingCount;
    refresh();
}

void ChatNotificationDot::setDotSize(qreal size)
{
    size_ = size;
    refresh();
}

ChatNotificationDot::State ChatNotificationDot::state() const
{
    if (unread_ < 1 && pings_ < 1)
        return State::hidden;
    if (pings_ < 1)
        return State::ring;
    return State::pill;
}

QString ChatNotificationDot::pillText() const
{
    if (state() != State::pill)
        return QString();
    return pings_ >= 100 ? QStringLiteral("99+") : QString::number(pings_);
}

QFont ChatNotificationDot::pillFont() const
{
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size_ * kPillTextShare))));
    return f;
}

QSize ChatNotificationDot::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    switch (state()) {
    case State::hidden: return QSize(0, 0);
    case State::ring: return QSize(side, side);
    case State::pill: {
        const QString text = pillText();
        const qreal padding = text.size() < 3 ? kPillPadding : kWidePillPadding;
        const qreal width = std::max(size_, QFontMetricsF(pillFont()).horizontalAdvance(text) + 2 * padding);
        return QSize(static_cast<int>(std::ceil(width)), side);
    }
    }
    return QSize(0, 0);
}

void ChatNotificationDot::refresh()
{
    updateGeometry();
    if (parentWidget()) {
        setVisible(state() != State::hidden);
        resize(sizeHint());
    }
    update();
}

void ChatNotificationDot::paintEvent(QPaintEvent *)
{
    const State s = state();
    if (s == State::hidden)
        return;
    const ColorScheme &scheme = AppTheme::current().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (s == State::ring) {
        const QRectF outer(0, 0, size_, size_);
        p.setBrush(scheme.primary);
        p.drawEllipse(outer);
        const qreal inner = size_ * kCentreShare;
        p.setBrush(scheme.surface);
        p.drawEllipse(QRectF((size_ - inner) / 2, (size_ - inner) / 2, inner, inner));
        return;
    }
    const QRectF pill(0, 0, width(), size_);
    p.setBrush(scheme.primary);
    p.drawRoundedRect(pill, size_ / 2, size_ / 2);
    p.setPen(scheme.onPrimary);
    p.setFont(pillFont());
    p.drawText(pill, Qt::AlignCenter, pillText());
}

} // namespace quorvel
