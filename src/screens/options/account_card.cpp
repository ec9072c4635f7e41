/*
 * Creates the card's widgets once with empty texts, then fills them from the controller and the
 * auth service each time refresh() is called. The card keeps neither service, so it shows the
 * state of the last refresh and has to be refreshed after a sign-in, a sign-out or a change of
 * name or role. refresh() also stores signedIn_, which the single action button reads when clicked
 * to choose between the two callbacks given to the constructor. The text getters read back from
 * the widgets, so they return what the card shows.
 */
#include "screens/options/account_card.h"

#include "core/app_controller.h"
#include "models/permissions.h"
#include "logic/account_name.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

AccountCard::AccountCard(std::function<void()> onSignIn, std::function<void()> onSignOut, QWidget *parent)
    : Card(parent)
    , onSignIn_(std::move(onSignIn))
    , onSignOut_(std::move(onSignOut))
{
    const ColorScheme &s = AppTheme::current().scheme;
    QVBoxLayout *column = body();
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    avatar_ = new QLabel;
    avatar_->setObjectName(QStringLiteral("accountAvatar"));
    avatar_->setFixedSize(48, 48);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setFont(textFont(TextStyle::titleMedium, QFont::Bold));
    // The radius of 24 is half the fixed size of 48, which makes the label a circle; the two
    // numbers change together.
    avatar_->setStyleSheet(QStringLiteral("QLabel{border-radius:24px;background:%1;color:%2;}")
                               .arg(s.primaryContainer.name(), s.onPrimaryContainer.name()));
    top->addWidget(avatar_);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // A long name is cut to the card, whole in its tooltip: it never widens the page.
    name_ = new ElidedLabel(QString(), 1);
    name_->setFont(textFont(TextStyle::titleMedium, QFont::Bold));
    name_->setFullTextTip(true);
    name_->setObjectName(QStringLiteral("accountName"));
    email_ = cutLabel(QString(), TextStyle::bodySmall, QFont::Normal, s.onSurfaceVariant);
    email_->setObjectName(QStringLiteral("accountEmail"));
    // The name and the address together, centred beside the avatar.
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The stretches above and below take the spare height, which the name's fixed height policy
    // keeps it from taking itself.
    names->addStretch(1);
    names->addWidget(name_);
    names->addWidget(email_);
    names->addStretch(1);
    // The names column alone has a stretch factor, so it takes the spare width and the badge keeps
    // its own.
    top->addLayout(names, 1);
    badge_ = styledLabel(QString(), TextStyle::labelSmall, QFont::DemiBold);
    badge_->setObjectName(QStringLiteral("accountBadge"));
    top->addWidget(badge_, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    auto *shield = new QLabel;
    shield->setPixmap(Icons::pixmap(QStringLiteral("verified_user"), 16, s.onSurfaceVariant));
    second->addWidget(shield);
    role_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, s.onSurfaceVariant);
    role_->setObjectName(QStringLiteral("accountRole"));
    second->addWidget(role_, 1);
    action_ = makeButton(QString(), ButtonVariant::text);
    action_->setObjectName(QStringLiteral("accountAction"));
    connect(action_, &QPushButton::clicked, this, [this] {
        // The choice is made at click time, so one connection serves both states and follows the
        // last refresh(). An empty callback is skipped, since calling an empty std::function
        // throws.
        const auto &run = signedIn_ ? onSignOut_ : onSignIn_;
        if (run)
            run();
    });
    second->addWidget(action_);
    column->addLayout(second);
}

// Three states come out of two flags. Signed in gives "Signed In" and "Sign Out"; an account whose
// session ended has signedIn_ false but account true, so it keeps its e-mail line and reads
// "Signed Out" with a "Sign In" button; with both false the badge reads "Guest".
void AccountCard::refresh(const AppController &controller, const AuthService &auth)
{
    const ColorScheme &s = AppTheme::current().scheme;
    signedIn_ = auth.isLoggedIn();
    // An account whose session ended is named as before; only a guest reads "Guest".
    const bool account = auth.holdsAccount();
    const QString name = accountCardName(account, auth.email(), controller.username());
    name_->setText(name);
    // Taken from the name just shown, so the letter and the name cannot disagree.
    avatar_->setText(avatarLetter(name));
    // An account may have no address, so both conditions are checked before the optional is
    // dereferenced below.
    const bool showEmail = account && auth.email().has_value();
    email_->setText(showEmail ? *auth.email() : QString());
    // A hidden label takes no room in the layout, so the name is then centred beside the avatar
    // alone.
    email_->setVisible(showEmail);
    const QColor badgeColor = signedIn_ ? s.primary : s.onSurfaceVariant;
    badge_->setText(signedIn_     ? QStringLiteral("Signed In")
                        : account ? QStringLiteral("Signed Out")
                                  : QStringLiteral("Guest"));
    // Both %1 marks are replaced by the one arg() call, which keeps the border and the text in the
    // same colour.
    badge_->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:10px;padding:2px 8px;color:%1;}")
                              .arg(badgeColor.name()));
    role_->setText(QStringLiteral("Role: ") + appRoleLabel(controller.role()));
    action_->setText(signedIn_ ? QStringLiteral("Sign Out") : QStringLiteral("Sign In"));
    // Signing out erases what the device holds: no focus the program hands out lands there.
    action_->setProperty("destructive", signedIn_);
    const QColor actionColor = signedIn_ ? s.error : s.primary;
    action_->setIcon(Icons::icon(signedIn_ ? QStringLiteral("logout") : QStringLiteral("login"), actionColor));
    action_->setStyleSheet(QStringLiteral("QPushButton{color:%1;}").arg(actionColor.name()));
}

QString AccountCard::nameText() const { return name_->text(); }
QString AccountCard::avatarText() const { return avatar_->text(); }
// isVisibleTo() asks whether the line would show if the card did, so the address is returned even
// while the card itself is not on screen.
QString AccountCard::emailText() const { return email_->isVisibleTo(this) ? email_->text() : QString(); }
QString AccountCard::badgeText() const { return badge_->text(); }
QString AccountCard::roleText() const { return role_->text(); }

} // namespace quorvel
