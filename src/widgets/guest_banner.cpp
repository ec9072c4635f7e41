/*
 * Shows a slim strip with a guest notice and a sign-in button for as long as the auth service
 * holds no account. The service's changed signal drives its visibility, and theme changes drive
 * its colours. The button only emits signInRequested, so signing in is left to whoever listens.
 */
#include "widgets/guest_banner.h"

#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quorvel {

GuestBanner::GuestBanner(AuthService &auth, QWidget *parent)
    : QWidget(parent)
    , auth_(&auth)
{
    setObjectName(QStringLiteral("guestBanner"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 2, 8, 2);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("guestBannerIcon"));
    row->addWidget(icon_);
    auto *text = new QLabel(QStringLiteral("Guest mode — limited features"), this);
    text->setObjectName(QStringLiteral("guestBannerText"));
    QFont small = text->font();
    // Relative to the current font, so the text follows its size: 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    text->setFont(small);
    row->addWidget(text, 1);
    signIn_ = makeButton(QStringLiteral("Sign In"), ButtonVariant::text, this);
    signIn_->setObjectName(QStringLiteral("guestBannerSignIn"));
    row->addWidget(signIn_);
    connect(signIn_, &QPushButton::clicked, this, &GuestBanner::signInRequested);
    connect(&auth, &AuthService::changed, this, &GuestBanner::refresh);
    followTheme(this, [this] { restyle(); });
    // The signal reports only later changes, so the first visibility is set here.
    refresh();
}

// Only a guest's: an account whose session ended is no guest (the session-ended notice says so).
void GuestBanner::refresh() { setVisible(!auth_ || !auth_->holdsAccount()); }

void GuestBanner::restyle()
{
    const ColorScheme &s = AppTheme::current().scheme;
    // The selectors use the object names set in the constructor; renaming one there drops its
    // colours.
    setStyleSheet(QStringLiteral("QWidget#guestBanner { background: %1; } QLabel#guestBannerText { color: %2; }"
                                 " QPushButton#guestBannerSignIn { color: %3; min-height: 0; padding: 4px 10px; }")
                      .arg(cssColor(s.secondaryContainer), cssColor(s.onSecondaryContainer), cssColor(s.primary)));
    // The icon is a pixmap drawn in one colour, which a style sheet cannot recolour, so it is made
    // anew for each theme.
    icon_->setPixmap(Icons::pixmap(QStringLiteral("person"), 16, s.onSecondaryContainer));
}

} // namespace quorvel
