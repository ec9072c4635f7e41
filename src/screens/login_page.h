#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class AppController;

// Sign-in with an identifier (e-mail or user name) and a password. After a sign-in the
// controller's user name becomes the e-mail's part before the "@", a sync starts, and onDone
// runs; with allowGuest, "Continue as Guest" runs onDone as well.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    LoginPage(AppController &controller, bool allowGuest, std::function<void()> onDone, QWidget *parent = nullptr);

public Q_SLOTS:
    void signIn();

private:
    QCoro::Task<void> runSignIn(QString identifier, QString password);
    void setBusy(bool busy);

    AppController &controller_;
    std::function<void()> onDone_;
    QLineEdit *identifier_ = nullptr;
    QLineEdit *password_ = nullptr;
    QPushButton *signIn_ = nullptr;
    QLabel *error_ = nullptr;
    bool busy_ = false;
};

} // namespace quorvel
