#pragma once

#include "widgets/kit/card.h"
#include <functional>

class QLabel;
class QPushButton;

namespace quorvel {

class ElidedLabel;

class AppController;
class AuthService;

// The account card at the top of the Options page: avatar, name, e-mail, the signed-in badge,
// the role, and "Sign In" or "Sign Out".
class AccountCard : public Card {
    Q_OBJECT
public:
    AccountCard(std::function<void()> onSignIn, std::function<void()> onSignOut, QWidget *parent = nullptr);

    void refresh(const AppController &controller, const AuthService &auth);

    QString nameText() const;
    QString avatarText() const;
    QString emailText() const; // empty while the e-mail line is hidden
    QString badgeText() const;
    QString roleText() const;
    QPushButton *actionButton() const { return action_; }

private:
    std::function<void()> onSignIn_;
    std::function<void()> onSignOut_;
    bool signedIn_ = false;
    QLabel *avatar_ = nullptr;
    ElidedLabel *name_ = nullptr;
    ElidedLabel *email_ = nullptr;
    QLabel *badge_ = nullptr;
    QLabel *role_ = nullptr;
    QPushButton *action_ = nullptr;
};

} // namespace quorvel
