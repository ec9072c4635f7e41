/*
 * Lays out an icon, a title and a message in a centred column. The icon and message labels are
 * kept as members because both change later: the message through setMessage, the icon whenever the
 * palette changes.
 */
#include "app/update_required_page.h"

#include "theme/app_theme.h"
#include "widgets/kit/icons.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

UpdateRequiredPage::UpdateRequiredPage(std::optional<QString> message, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateRequiredPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addStretch(1);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("updateRequiredIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    // Needs the icon label to exist already, since refreshIcon uses it without a test.
    refreshIcon();
    layout->addWidget(icon_);
    layout->addSpacing(16);

    auto *title = new QLabel(QStringLiteral("Update Required"), this);
    title->setObjectName(QStringLiteral("updateRequiredTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    // Scales from the inherited size, so 10 points become 17.
    font.setPointSizeF(font.pointSizeF() * 1.7);
    title->setFont(font);
    layout->addWidget(title);
    layout->addSpacing(8);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("updateRequiredMessage"));
    // The message comes from the server.
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    layout->addStretch(1);

    // Comes after the label is made, and lets an absent message take the default text.
    setMessage(message);
}

QString UpdateRequiredPage::defaultMessage()
{
    return QStringLiteral("This app version is not compatible with the backend schema. Please update the app.");
}

void UpdateRequiredPage::setMessage(const std::optional<QString> &message)
{
    // Only an absent message selects the default; a present but empty one shows as empty.
    message_->setText(message ? *message : defaultMessage());
}

QString UpdateRequiredPage::message() const { return message_->text(); }

void UpdateRequiredPage::refreshIcon()
{
    // The colour is fixed in the pixmap once drawn, so a new theme needs a new pixmap.
    icon_->setPixmap(Icons::pixmap(QStringLiteral("system_update"), 64, AppTheme::current().scheme.primary));
}

void UpdateRequiredPage::changeEvent(QEvent *event)
{
    // The icon test below covers an event that arrives before the constructor has made the label.
    QWidget::changeEvent(event);
    // A theme change arrives as a new palette.
    if (event->type() == QEvent::PaletteChange && icon_)
        refreshIcon();
}

} // namespace quorvel
