#include "screens/chat/conversation_tile.h"

#include "logic/chat_format.h"
#include "theme/app_theme.h"
#include "widgets/kit/chat_notification_dot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>

namespace quorvel {

namespace {

constexpr int kOuterX = 8;      // the rounded box's distance from the row's edges
constexpr int kOuterY = 2;
constexpr int kRadius = 12;
constexpr int kAvatar = 40;
constexpr int kAvatarX = 16;
constexpr int kTextX = 72;     // where the texts (and the row divider) start
constexpr int kTrailingRight = 20;
constexpr int kIconSize = 20;
constexpr int kDotSize = 16;
constexpr int kDotGap = 6;

int clampCount(qint64 n) { return int(std::clamp<qint64>(n, 0, INT_MAX)); }

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

} // namespace

ConversationTile::ConversationTile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conversationTile"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // Its focused fill is faint: the keyboard's ring marks it too.
    setProperty("focusRing", true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    dot_ = new ChatNotificationDot(0, 0, kDotSize, this);
    dot_->hide();
}

QString ConversationTile::kindIconName(const QString &kind)
{
    if (kind == QLatin1String("team_chat"))
        return QStringLiteral("chat_bubble");
    if (kind == QLatin1String("direct_message"))
        return QStringLiteral("person");
    if (kind == QLatin1String("group_chat"))
        return QStringLiteral("group");
    return QStringLiteral("attach_file");
}

void ConversationTile::setConversation(const ChatConversation &conversation, bool selected, const DateTime &now)
{
    id_ = conversation.id;
    title_ = conversation.displayTitle();
    preview_ = formatConversationPreview(conversation.lastMessage);
    time_ = conversation.lastMessage ? formatTimestamp(conversation.lastMessage->createdAt, now) : QString();
    icon_ = kindIconName(conversation.kind);
    bold_ = conversation.unreadCount >= 1;
    selected_ = selected;
    setAccessibleName(title_);
    dot_->setCounts(clampCount(conversation.unreadCount), clampCount(conversation.pingCount));
    dot_->setVisible(dot_->state() != ChatNotificationDot::State::hidden);
    placeDot();
    updateTip();
    update();
}

QString ConversationTile::shownTitle() const
{
    return QFontMetrics(titleFont()).elidedText(QString(title_).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                Qt::ElideRight, textWidth());
}

QFont ConversationTile::titleFont() const { return textFont(TextStyle::body, bold_ ? QFont::Bold : QFont::Normal, font()); }

int ConversationTile::textWidth() const
{
    // The trailing column sets how far the texts may run.
    const QFontMetrics timeMetrics(pixelFont(font(), 11));
    const int timeWidth = time_.isEmpty() ? 0 : timeMetrics.horizontalAdvance(time_);
    const int dotWidth = dot_->isHidden() ? 0 : dot_->width();
    const int trailingWidth = std::max(timeWidth, dotWidth);
    const int textRight = trailingRect().right() - (trailingWidth > 0 ? trailingWidth + 12 : 0);
    return std::max(0, textRight - kTextX);
}

void ConversationTile::updateTip()
{
    // A title cut to the row shows whole as the tooltip.
    const bool cut = shownTitle() != QString(title_).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setToolTip(cut ? plainToolTip(title_) : QString());
}

QRect ConversationTile::trailingRect() const
{
    return QRect(0, kOuterY, width() - kTrailingRight, height() - 2 * kOuterY);
}

void ConversationTile::placeDot()
{
    if (!dot_->isVisible())
        return;
    dot_->adjustSize();
    const QFontMetrics timeMetrics(pixelFont(font(), 11));
    const int timeHeight = time_.isEmpty() ? 0 : timeMetrics.height() + kDotGap;
    const int blockHeight = timeHeight + dot_->height();
    const int top = (height() - blockHeight) / 2 + timeHeight;
    dot_->move(trailingRect().right() + 1 - dot_->width(), top);
}

void ConversationTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDot();
    updateTip();
}

void ConversationTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = AppTheme::current().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(rect()).adjusted(kOuterX, kOuterY, -kOuterX, -kOuterY);
    QColor fill = Qt::transparent;
    if (selected_)
        fill = withAlpha(s.primaryContainer, 0.30);
    else if (underMouse() || hasFocus())
        fill = withAlpha(s.onSurface, 0.06);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, kRadius, kRadius);
        p.fillPath(path, fill);
    }

    // The avatar.
    const QRectF avatar(kAvatarX, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? s.primary : s.surfaceContainerHighest);
    p.drawEllipse(avatar);
    const QPixmap icon = Icons::pixmap(icon_, kIconSize, selected_ ? s.onPrimary : s.onSurfaceVariant);
    p.drawPixmap(QPointF(avatar.center().x() - kIconSize / 2.0, avatar.center().y() - kIconSize / 2.0), icon);

    const QFont timeFont = pixelFont(font(), 11);
    const QFontMetrics timeMetrics(timeFont);
    const int timeWidth = time_.isEmpty() ? 0 : timeMetrics.horizontalAdvance(time_);
    const int textWidth = this->textWidth();

    const QFontMetrics titleMetrics(titleFont());
    const QFont previewFont = pixelFont(font(), 12);
    const QFontMetrics previewMetrics(previewFont);
    const int gap = 2;
    const int blockHeight = titleMetrics.height() + (preview_.isEmpty() ? 0 : gap + previewMetrics.height());
    int y = (height() - blockHeight) / 2;

    p.setFont(titleFont());
    p.setPen(s.onSurface);
    p.drawText(QRect(kTextX, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    y += titleMetrics.height() + gap;
    if (!preview_.isEmpty()) {
        p.setFont(previewFont);
        p.setPen(s.onSurfaceVariant);
        p.drawText(QRect(kTextX, y, textWidth, previewMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   previewMetrics.elidedText(preview_, Qt::ElideRight, textWidth));
    }

    if (!time_.isEmpty()) {
        const int timeBlock = timeMetrics.height() + (dot_->isVisible() ? kDotGap + dot_->height() : 0);
        const int top = (height() - timeBlock) / 2;
        p.setFont(timeFont);
        p.setPen(s.onSurfaceVariant);
        p.drawText(QRect(trailingRect().right() + 1 - timeWidth, top, timeWidth, timeMetrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, time_);
    }
}

void ConversationTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ConversationTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            Q_EMIT tapped(id_);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ConversationTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        Q_EMIT tapped(id_);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quorvel
