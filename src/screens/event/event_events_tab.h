#pragma once

#include "logic/event_list.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class ChatService;
class LoadingTaskController;
class Chip;
class EmptyState;
class EventCard;
class EventSeasonLoader;
class PaginationBar;
class ProgressSpinner;

// The event page's first sub-tab: one season's events, searchable and sortable, in pages of 20
// cards. A card opens a preview from which the team selects the event or shares it. The tab
// starts on the current year and reloads that season once it is on screen; its choices last
// only while it is shown.
class EventsTab : public QWidget {
    Q_OBJECT
public:
    EventsTab(AppScope &scope, std::function<void(int)> onSwitchTab, QWidget *parent = nullptr);
    ~EventsTab() override;

    int season() const { return season_; }
    EventSort sortOrder() const { return sort_; }
    int page() const { return page_; }
    QString query() const { return query_; }
    bool isLoading() const;
    QList<EventCard *> cards() const;

private:
    QWidget *buildToolbar();
    QWidget *buildSearchField();
    QWidget *buildBody();

    void refresh();
    // Everything that shows the controller's data or the loading state; the toolbar's controls
    // and the search field stay, so the field keeps its text and focus.
    void rebuild();
    void fillSeasons();
    void showCards(const QList<EventData> &pageEvents, const DateTime &now);
    void showPager(int pageCount, qsizetype total);
    void updateRefreshButton();

    void chooseSeason(int index);
    void chooseSort(EventSort sort);
    void toggleSearch();
    void queryEdited(const QString &text);
    void setPage(int page);
    void openPreview(EventCard *card);

    QPointer<AppController> controller_;
    QPointer<LoadingTaskController> tasks_;
    QPointer<ChatService> chat_;
    std::function<void(int)> onSwitchTab_;
    QPointer<EventSeasonLoader> loader_;

    int season_ = 0;
    EventSort sort_ = EventSort::recommended;
    QString query_;
    bool searchVisible_ = false;
    int page_ = 0;
    bool scrollToTop_ = true;
    QList<int> seasons_;

    QComboBox *seasonBox_ = nullptr;
    Chip *sortChip_ = nullptr;
    QMenu *sortMenu_ = nullptr;
    QLabel *count_ = nullptr;
    QToolButton *searchToggle_ = nullptr;
    QToolButton *refreshButton_ = nullptr;
    ProgressSpinner *refreshSpinner_ = nullptr;
    QWidget *searchRow_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    QAction *clearSearch_ = nullptr;

    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *cardColumn_ = nullptr;
    QList<QPointer<EventCard>> cards_;
    QWidget *loadingView_ = nullptr;
    EmptyState *emptyView_ = nullptr;
    QVBoxLayout *pagerHolder_ = nullptr;
    QPointer<PaginationBar> pager_;
};

} // namespace quorvel
