#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvel {

class AppController;

// A thin bar for a member who is not signed in, "Guest mode — limited features", with a
// "Sign In" button that opens the login page over the whole window. It hides itself while the
// member is signed in (online, or authorised offline) and follows every change of the sign-in
// service.
class GuestBanner : public QWidget {
    Q_OBJECT
public:
    explicit GuestBanner(AppController &controller, QWidget *parent = nullptr);

public Q_SLOTS:
    void showLogin();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void restyle();

    AppController &controller_;
    QLabel *icon_ = nullptr;
    QPushButton *signIn_ = nullptr;
    bool restyling_ = false;
};

} // namespace quorvel
