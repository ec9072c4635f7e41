#pragma once

#include "services/session_work.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quorvel {

class AppController;
class AppScope;
class AuthService;
class LoginPage;
class OnboardingDots;
class OnboardingPager;
class TeamSetupPage;

// The first run: four pages that present the application, the login step and the team step.
// It ends by marking onboarding complete, after which the frame shows the shell.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFeaturePages = 4;
    static constexpr int kLoginStep = 4;
    static constexpr int kTeamStep = 5;

    explicit OnboardingPage(AppScope &scope, QWidget *parent = nullptr);

    int currentIndex() const { return currentIndex_; }
    OnboardingPager *pager() const { return pager_; }
    LoginPage *loginPage() const { return login_; }
    TeamSetupPage *teamSetupPage() const { return teamSetup_; }

public Q_SLOTS:
    void nextPage();
    void previousPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void settled(int index);
    // The control of the page at `index` that the pager's keys go on from.
    QWidget *startOf(int index) const;
    void refreshBar();
    void onAuthDone();
    QCoro::Task<void> runAuthDone();
    // The session signed in here ended before onboarding could finish under it: the login step
    // again, ready for the next sign-in.
    void signInAgain();
    void finish(const SessionWork &session);

    QPointer<AppController> controller_;
    QPointer<AuthService> auth_;
    OnboardingPager *pager_ = nullptr;
    LoginPage *login_ = nullptr;
    TeamSetupPage *teamSetup_ = nullptr;
    QWidget *bar_ = nullptr;
    QPushButton *back_ = nullptr;
    QWidget *backSpace_ = nullptr;
    OnboardingDots *dots_ = nullptr;
    QPushButton *next_ = nullptr;
    int currentIndex_ = 0;
    bool finished_ = false;
    // A feature page held the focus as the pager moved: the page it lands on takes it.
    bool featureHeldFocus_ = false;
};

// The page dots of the bottom bar: 8 by 8, 3 apart on each side, the current one in the primary
// colour and the others in the outline colour.
class OnboardingDots : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingDots(int count, QWidget *parent = nullptr);

    void setCurrent(int index);
    int current() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_;
    int current_ = 0;
};

} // namespace quorvel
