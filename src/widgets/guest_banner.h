#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvel {

class AuthService;

// A thin bar for a member who is not signed in, "Guest mode — limited features", with a
// "Sign In" button; whoever shows the banner opens the login page on signInRequested(). It hides itself while the
// member is signed in (online, or authorised offline) and follows every change of the sign-in
// service.
class GuestBanner : public QWidget {
    Q_OBJECT
public:
    explicit GuestBanner(AuthService &auth, QWidget *parent = nullptr);

Q_SIGNALS:
    void signInRequested();

private:
    void refresh();
    void restyle();

    QPointer<AuthService> auth_;
    QLabel *icon_ = nullptr;
    QPushButton *signIn_ = nullptr;
};

} // namespace quorvel
