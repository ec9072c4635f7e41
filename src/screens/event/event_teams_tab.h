#pragma once

#include "models/event_team.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class ChatService;
class Navigator;
class Chip;
class NoEventSelected;
class PaginationBar;
class ProgressSpinner;

// The teams registered at the selected event: a search on nickname, number and city, pages of
// 20 cards by team number, a reload, and a detail sheet per team (pit report, mention in chat).
// Without a selected event it shows the placeholder that leads to the Events tab. Its state
// (search, page) lives as long as the tab is on screen.
class EventTeamsTab : public QWidget {
    Q_OBJECT
public:
    EventTeamsTab(AppScope &scope, std::function<void()> onGoToEvents, QWidget *parent = nullptr);
    ~EventTeamsTab() override;

private:
    QCoro::Task<void> refreshTeams();
    void onSearchChanged(const QString &text);
    void setPage(int page);
    // Brings what is shown up to date with the controller and the tab's own state.
    void rebuild();
    void showTeams(const QList<EventTeam> &teams);

    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    QPointer<ChatService> chat_;
    std::function<void()> onGoToEvents_;
    QString query_;   // lower-cased
    int reloads_ = 0; // reloads under way; loading while above 0
    int page_ = 0;

    QStackedLayout *stack_ = nullptr;
    NoEventSelected *noEvent_ = nullptr;
    QWidget *content_ = nullptr;
    QLineEdit *search_ = nullptr;
    QAction *clearSearch_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    Chip *countChip_ = nullptr;
    QToolButton *reload_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *cards_ = nullptr;
    QWidget *empty_ = nullptr;
    QLabel *emptyText_ = nullptr;
    QVBoxLayout *pagerHolder_ = nullptr;
    QPointer<PaginationBar> pager_;
    // The cards on screen are for these teams; equal teams need no new cards.
    std::optional<QList<EventTeam>> shownTeams_;
};

} // namespace quorvel
