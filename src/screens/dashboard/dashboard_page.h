#pragma once

#include "logic/dashboard_actions.h"
#include "logic/session_mark.h"
#include "models/team_data.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class Navigator;

// The first tab: for a member with a team, a greeting, the team card, the counts, the last sync
// error and the quick actions (what the member's state calls for, then a few from a general
// pool); without a team, a welcome that leads to sign-in or team set-up. It rebuilds when a
// notification of the controller changes what it shows.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(AppScope &scope, QWidget *parent = nullptr);

    quint32 poolSeed() const { return poolSeed_; }
    bool termsAccepted() const { return termsAccepted_; }
    // The actions shown now.
    const QList<dashboard::Action> &actions() const { return actions_; }
    // What a tap on the action does (after the current event, since a tab change replaces this page).
    void trigger(const dashboard::Action &action);

protected:
    bool event(QEvent *event) override;

private:
    void addTiles(qsizetype from, qsizetype to);
    void rebuild();
    QWidget *buildWelcome();
    QWidget *buildTeamCard();
    QWidget *buildOverview(int reports);
    dashboard::Inputs inputs() const;
    QCoro::Task<void> termsFlow();

    // What the built content shows: a notification that changes none of it keeps the content.
    struct Shown {
        std::optional<TeamData> team;
        bool signedIn = false;
        QString greeting;
        SessionMark mark = SessionMark::offline;
        std::optional<QString> eventCode;
        int reports = 0;
        int rosterSize = 0;
        std::optional<QString> syncError;
        QList<dashboard::Action> actions;
        bool operator==(const Shown &) const = default;
    };
    Shown shown_;
    // What the report lists hold for the team, as of a revision of the lists and the matches.
    dashboard::ReportFacts facts_;
    std::optional<quint64> factsRevision_;
    QString factsTeamId_;
    QList<FrcMatch> factsMatches_;

    QPointer<AppScope> scope_;
    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    quint32 poolSeed_ = 0;
    bool termsAccepted_ = true;
    QList<dashboard::Action> actions_;
    QVBoxLayout *layout_ = nullptr;
    QWidget *content_ = nullptr;
    QPointer<QVBoxLayout> tiles_; // of the content shown: the tiles go before its last item
    bool moreTiles_ = false;      // tiles of the content shown wait for a later turn
};

// The sync flow of "Sync Now": a "Syncing" progress task around one sync run, completed also
// when the run fails.
QCoro::Task<void> runDashboardSync(QPointer<AppController> controller, QPointer<AppScope> scope);

} // namespace quorvel
