#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class ShareService;

// The Team section: a "Join or Create a Team" card without a team; with one, the team card
// (name, number, join code), the actions card (invite, edit) and the leave card.
class TeamSection : public QWidget {
    Q_OBJECT
public:
    explicit TeamSection(AppScope &scope, QWidget *parent = nullptr);
    void refresh();

    void showInviteSheet();
    void editTeam();
    QCoro::Task<void> confirmLeaveTeam();

private:
    void rebuild();

    AppController &controller_;
    QPointer<ShareService> share_;
    QVBoxLayout *column_ = nullptr;
    // What the cards were built for: rebuilt only when it changes.
    QString shownKey_;
    bool built_ = false;
};

} // namespace quorvel
