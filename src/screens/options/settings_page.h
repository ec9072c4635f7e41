#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>

namespace quorvel {

class AccountCard;
class AppController;
class AppScope;
class AppearanceCard;
class AuthService;
class DangerZone;
class GeneralCard;
class NotificationCard;
class SettingsRow;
class TeamSection;

// The page of the "settings" tab ("Options"): the account card, appearance, the member's own
// settings and modules, chat notifications, the team, legal and support rows, and the danger
// zone, in one scrolling column. It keeps no state: every section shows the controller's and the
// sign-in service's values and follows their changes.
class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(AppScope &scope, QWidget *parent = nullptr);
    ~SettingsPage() override;

    void refresh();

    void showLoginSheet();
    // The account card's "Sign Out": asks, then signs out and resets this machine.
    QCoro::Task<void> signOut();
    void showReportIssueSheet();

    AccountCard *accountCard() const { return account_; }
    AppearanceCard *appearanceCard() const { return appearance_; }
    GeneralCard *generalCard() const { return general_; }
    NotificationCard *notificationCard() const { return notifications_; }
    TeamSection *teamSection() const { return team_; }
    DangerZone *dangerZone() const { return danger_; }
    SettingsRow *reportIssueRow() const { return reportIssue_; }
    SettingsRow *legalRow() const { return legal_; }

private:
    AppScope &scope_;
    QPointer<AppController> controller_;
    QPointer<AuthService> auth_;
    AccountCard *account_ = nullptr;
    AppearanceCard *appearance_ = nullptr;
    GeneralCard *general_ = nullptr;
    NotificationCard *notifications_ = nullptr;
    TeamSection *team_ = nullptr;
    SettingsRow *legal_ = nullptr;
    SettingsRow *reportIssue_ = nullptr;
    DangerZone *danger_ = nullptr;
};

} // namespace quorvel
