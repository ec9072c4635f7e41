#pragma once

#include "logic/match_list.h"
#include "models/frc_match.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class LoadingTaskController;
class Navigator;
class BusyToolButton;
class PaginationBar;

// The Event page's Matches sub-tab: the selected event's schedule and results for one level,
// in sections ("Needs Scouting", "Completed", "Upcoming", "Scheduled") and pages of 20, with
// sheets for a match's details, the choice of a team to scout and a reminder time. Its header
// fills missing reports from the official details and checks every report for corrections.
// It stores nothing itself; its state lives as long as it is shown.
class EventMatchesTab : public QWidget {
    Q_OBJECT
public:
    EventMatchesTab(AppScope &scope, std::function<void()> onGoToEvents, QWidget *parent = nullptr);
    ~EventMatchesTab() override;

    QString tournamentLevel() const { return tournamentLevel_; }
    int page() const { return page_; }
    bool isLoading() const { return loading_ > 0; }
    bool isAddingAll() const { return addingAll_; }
    bool isChecking() const { return checking_; }
    const QSet<QString> &fillingKeys() const { return fillingKeys_; }
    int rebuildCount() const { return rebuilds_; } // how often the list was built anew

private:
    void buildHeader(QWidget *parent, QVBoxLayout *layout);
    void onNavRequest();
    void rebuild();
    // Many changes in one turn of the event loop (a bulk fill adds reports one by one) make one
    // rebuild, on the next turn.
    void scheduleRebuild();
    void rebuildHeader();
    void rebuildBody();
    QWidget *makeList(const QList<MatchListItem> &items);
    QWidget *makeEmptyState();
    void setPage(int page);
    void onLevelChosen(int index);
    std::optional<QString> timeTextOf(const FrcMatch &match) const;
    void showMessage(const QString &text);

    static QCoro::Task<void> refreshMatches(QPointer<EventMatchesTab> self);
    void startRefresh();

    // The match's sheets and the way from them to the scouting form.
    void onUpcomingTap(const FrcMatch &match);
    void onCompletedTap(const FrcMatch &match);
    void addMatchToReports(const FrcMatch &match);
    void submitStub(const FrcMatch &match, qint64 teamNumber, const QString &alliance);
    void showNotifySheet(const FrcMatch &match);

    // Filling missing reports and checking reports (event_matches_fill.cpp). They run on after the
    // tab is gone: the reports are still made and the progress task still ends.
    static QCoro::Task<void> addMissingForMatch(QPointer<EventMatchesTab> self, QPointer<AppController> controller,
                                                FrcMatch match);
    static QCoro::Task<void> addAllMissing(QPointer<EventMatchesTab> self, QPointer<AppController> controller);
    void checkReportCorrections();

    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    QPointer<LoadingTaskController> tasks_;
    std::function<void()> onGoToEvents_;

    QString tournamentLevel_ = QStringLiteral("qualification");
    int loading_ = 0; // refreshes running (a level change may start one while another runs)
    quint64 generation_ = 0; // of the newest refresh: an older one's end changes nothing shown
    bool rebuildQueued_ = false;
    int rebuilds_ = 0;
    bool addingAll_ = false;
    bool checking_ = false;
    int page_ = 0;
    QSet<QString> fillingKeys_;
    int lastNavSeq_ = 0;
    // The list in sections, with what it was made from.
    struct Listed {
        quint64 revision = 0; // of the report lists
        std::optional<QString> teamId;
        QList<FrcMatch> matches;
        QList<MatchListItem> items;
    };
    std::optional<Listed> listed_;

    QStackedLayout *stack_ = nullptr;
    QWidget *noEvent_ = nullptr;
    QWidget *main_ = nullptr;
    QComboBox *level_ = nullptr;
    QLabel *count_ = nullptr;
    BusyToolButton *refresh_ = nullptr;
    BusyToolButton *check_ = nullptr;
    BusyToolButton *addAll_ = nullptr;
    QVBoxLayout *bodyHolder_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<PaginationBar> pagination_;
};

} // namespace quorvel
