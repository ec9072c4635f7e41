/*
 * A centred placeholder panel: icon, title, message and an optional button stacked in one column.
 * The constructor builds the column and leaves the icon to refreshIcon(), which runs again when
 * the style or palette changes. A click on the button is passed on as actionTriggered().
 */
#include "widgets/kit/empty_state.h"

#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

EmptyState::EmptyState(const QString &iconName, const QString &title, const QString &message,
                       const QString &actionLabel, QWidget *parent)
    : QWidget(parent)
    , iconName_(iconName)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the middle.
    layout->addStretch(1);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("emptyStateIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_);

    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("emptyStateTitle"));
    // Plain text, so markup in a title is shown as typed and not interpreted.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont big = title_->font();
    // A font sized in pixels reports a point size of -1 and keeps its size; a 10 point font
    // becomes 13.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title_->setFont(big);
    layout->addWidget(title_);

    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("emptyStateMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // Hidden when empty, so the layout reserves no row for it.
    message_->setVisible(!message.isEmpty());
    layout->addWidget(message_);

    if (!actionLabel.isEmpty()) {
        layout->addSpacing(6);
        action_ = makeButton(actionLabel, ButtonVariant::tonal, this);
        action_->setObjectName(QStringLiteral("emptyStateAction"));
        layout->addWidget(action_, 0, Qt::AlignHCenter);
        connect(action_, &QPushButton::clicked, this, &EmptyState::actionTriggered);
    }
    layout->addStretch(1);
    refreshIcon();
}

void EmptyState::setTitle(const QString &title) { title_->setText(title); }

void EmptyState::setMessage(const QString &message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void EmptyState::refreshIcon()
{
    icon_->setVisible(!iconName_.isEmpty());
    if (!iconName_.isEmpty())
        icon_->setPixmap(Icons::pixmap(iconName_, 56, AppTheme::current().scheme.onSurfaceVariant));
}

void EmptyState::changeEvent(QEvent *event)
{
    // The colour is drawn into the pixmap, so a theme change needs a new one.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refreshIcon();
    QWidget::changeEvent(event);
}

} // namespace quorvel
