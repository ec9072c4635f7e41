#pragma once

#include <QWidget>

class QLabel;

namespace quorvel {

class AppController;

// The first page of a new member: a short welcome and "Get Started", which completes onboarding
// so that the frame shows the shell.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPage(AppController &controller, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    QLabel *icon_ = nullptr;
};

} // namespace quorvel
