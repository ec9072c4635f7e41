#include "widgets/guest_banner.h"

#include "screens/login_sheet.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quorvel {

GuestBanner::GuestBanner(AppController &controller, QWidget *parent) : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("guestBanner"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("guestBannerIcon"));
    row->addWidget(icon);
    auto *text = new QLabel(QStringLiteral("Guest mode — limited features"), this);
    text->setObjectName(QStringLiteral("guestBannerText"));
    row->addWidget(text, 1);
    auto *signIn = makeButton(QStringLiteral("Sign In"), ButtonVariant::text, this);
    signIn->setObjectName(QStringLiteral("guestBannerSignIn"));
    row->addWidget(signIn);
    connect(signIn, &QPushButton::clicked, this, [this] { openLoginSheet(this, controller_); });
    if (AuthService *auth = AuthService::instance())
        connect(auth, &AuthService::changed, this, &GuestBanner::refresh);
    refresh();
}

void GuestBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new theme: take its colours (our own style sheet change comes back here too).
    if (!refreshing_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
        refresh();
}

void GuestBanner::refresh()
{
    refreshing_ = true;
    const AuthService *auth = AuthService::instance();
    setVisible(!auth || auth->isGuest());
    const ColorScheme &s = AppTheme::current().scheme;
    setStyleSheet(QStringLiteral("QWidget#guestBanner { background: %1; } QLabel#guestBannerText { color: %2; }")
                      .arg(cssColor(s.secondaryContainer), cssColor(s.onSecondaryContainer)));
    if (auto *icon = findChild<QLabel *>(QStringLiteral("guestBannerIcon")))
        icon->setPixmap(Icons::pixmap(QStringLiteral("person"), 18, s.onSecondaryContainer));
    refreshing_ = false;
}

} // namespace quorvel
