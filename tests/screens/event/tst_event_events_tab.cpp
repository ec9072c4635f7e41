// The events sub-tab on a controller over the stand-in: loading a season, the season drop-down,
// search, sort, pages, the cards, the preview sheet, selecting and sharing an event.
#include "screenshots.h"
#include "../shell/shell_world.h"
#include "stand_in_chat.h"

#include "logic/chat_embeds.h"
#include "widgets/kit/elided_label.h"
#include "logic/us_dates.h"
#include "screens/event/event_events_card.h"
#include "screens/event/event_events_tab.h"
#include "screens/event/event_page.h"
#include "screens/event/event_page_parts.h"
#include "widgets/kit/progress_indicators.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/keyboard_focus.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Noon on Saturday 21 March 2026, local time.
const DateTime kNow = *DateTime::fromFields(2026, 3, 21, 12, 0, 0, 0, false);
const QString kEvents = QStringLiteral("/api/events");

// An event starting `startDay` days from kNow's midnight and ending `days` later in the evening.
EventData makeEvent(const QString &code, const QString &name, int startDay, int days = 2,
                    const QString &location = QStringLiteral("Springfield, USA"))
{
    // Counted from midnight and not from kNow, so the times of day are round: the start is at 8:00
    // and the end ten hours after that time of day. With startDay -1 and two days the event runs
    // from 20 March 8:00 to 22 March 18:00, around kNow. Days are fixed spans of 86400 seconds.
    const DateTime midnight = *DateTime::fromFields(2026, 3, 21, 0, 0, 0, 0, false);
    EventData e;
    e.eventCode = code;
    e.name = name;
    e.location = location;
    e.startDate = midnight.addSecs(qint64(startDay) * 86400 + 8 * 3600);
    e.endDate = e.startDate.addSecs(qint64(days) * 86400 + 10 * 3600);
    return e;
}

// Builds the "events" array of the scripted answer from the same type the tab works with, keeping
// the order of the list. The tab therefore receives the events exactly as unsorted as a test has
// written them down.
QJsonArray toJson(const QList<EventData> &events)
{
    QJsonArray array;
    for (const EventData &e : events)
        array.append(e.toJson());
    return array;
}

// Numbers are padded to two digits, so sorting by name gives the numeric order up to 99, and each
// event starts one day after the one before. Name and date order therefore agree, and a test can
// tell which card opens or ends a page: index 20 is the first one on page two.
QList<EventData> numberedEvents(int count)
{
    QList<EventData> events;
    for (int i = 0; i < count; ++i)
        events.append(makeEvent(QStringLiteral("2026e%1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Event %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i));
    return events;
}

// Fixture for the event page with a scripted events endpoint. Tests fill seasons and lateOnce,
// then call loaded(), or open() when they want to watch the first reload itself. The request
// handler reads both tables when a request arrives, so changing them later affects the next
// reload.
struct EventsWorld : ShellWorld {
    std::unique_ptr<EventPage> page;
    QHash<int, QList<EventData>> seasons;
    QHash<int, int> lateOnce; // season -> milliseconds its next answer waits

    // The order matters: the clock is set first because the tab takes its starting season from it,
    // and the member and the selected code are stored before restored() builds the controller from
    // those stores. Without an argument no selected code is written.
    explicit EventsWorld(const std::optional<QString> &selected = std::nullopt)
    {
        clock->set(kNow);
        seedMember(kAllViews, sampleTeam());
        if (selected)
            prefs.setString(QStringLiteral("selectedEventCode"), *selected);
        restored();
        backend().setHandler("GET", kEvents, [this](const RecordedRequest &request) {
            // The season is taken from the request's query, so each answer fits the season asked
            // for. A season without an entry gets a successful answer with an empty list, which is
            // how the tests produce an empty season.
            const int season = request.query.queryItemValue(QStringLiteral("season")).toInt();
            ScriptedReply reply =
                ScriptedReply::json(200, QJsonDocument(QJsonObject{{"events", toJson(seasons.value(season))}}));
            // take() removes the entry and gives 0 when there is none, so a delay applies to one
            // request and a repeated request for the same season is answered without waiting.
            reply.delay = std::chrono::milliseconds(lateOnce.take(season));
            return reply;
        });
    }

    // Returns as soon as the window is exposed, while the first reload may not have started or may
    // still be running. Tests that look at cards use loaded() instead.
    EventPage &open()
    {
        page = std::make_unique<EventPage>(scope());
        page->resize(900, 720);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }
    // Open, with the first reload over.
    EventsTab &loaded()
    {
        open();
        // Both conditions are needed. The reload starts only after the first frame, so isLoading()
        // is also false before it has begun; the recorded request tells "finished" from "not
        // started". A page still without its events tab counts as not ready.
        if (!QTest::qWaitFor([this] { return backend().countOf("GET", kEvents) > 0 && tab() && !tab()->isLoading(); },
                             5000))
            throw std::runtime_error("the first reload did not end");
        return *tab();
    }
    // Casts whatever sub-tab is shown now, so it gives null while Teams or Matches is in front.
    // After leaving and coming back it has to be called again, because a pointer kept from before
    // may belong to the earlier visit.
    EventsTab *tab() const { return qobject_cast<EventsTab *>(page->currentView()); }
    template<typename T>
    T *find(const QString &name) const
    {
        return page->currentView()->findChild<T *>(name);
    }

    // One entry per request, in the order they were sent and with repeats kept. Tests compare the
    // whole list, so a missing reload and a superfluous one both fail.
    QList<int> requestedSeasons()
    {
        QList<int> list;
        for (const RecordedRequest &r : backend().requestsTo("GET", kEvents))
            list.append(r.query.queryItemValue(QStringLiteral("season")).toInt());
        return list;
    }
    QStringList cardTitles() const
    {
        QStringList titles;
        for (EventCard *card : tab()->cards())
            titles.append(card->findChild<ElidedLabel *>(QStringLiteral("eventCardTitle"))->text());
        return titles;
    }
    // Looks among the cards of the page on screen and compares the code as stored, in its own
    // case, although the card titles show it in capitals. It gives null for an event that is on
    // another page or filtered out.
    EventCard *card(const QString &code) const
    {
        for (EventCard *c : tab()->cards())
            if (c->event().eventCode == code)
                return c;
        return nullptr;
    }
    void chooseSeason(int season) const
    {
        // Setting the index from code does not emit activated(), which Qt keeps for choices made
        // by the user, so it is emitted by hand. That also covers choosing the season already
        // shown, where the index does not change.
        QComboBox *box = find<QComboBox>(QStringLiteral("eventsSeason"));
        box->setCurrentIndex(box->findData(season));
        Q_EMIT box->activated(box->currentIndex());
    }
    // Expects the label as the menu writes it, with spaces around the arrow, and not the shortened
    // form on the chip. A label that matches no action leaves the order as it was.
    void chooseSort(const QString &menuLabel) const
    {
        for (QAction *action : find<QMenu>(QStringLiteral("eventsSortMenu"))->actions())
            if (action->text() == menuLabel)
                action->trigger();
    }
    void typeSearch(const QString &text) const
    {
        // The toggle is clicked only while the field is hidden, because a second click would hide
        // it again and clear the query. setText() then replaces the whole query in one change.
        if (!find<QLineEdit>(QStringLiteral("eventsSearchField"))->isVisible())
            find<QToolButton>(QStringLiteral("eventsSearchToggle"))->click();
        find<QLineEdit>(QStringLiteral("eventsSearchField"))->setText(text);
    }
    QString emptyText() const
    {
        auto *empty = find<EmptyState>(QStringLiteral("eventsEmpty"));
        // An empty string stands for "not shown", so one comparison checks both the visibility and
        // the wording of the empty state.
        return empty->isVisible() ? empty->findChild<QLabel *>(QStringLiteral("emptyStateTitle"))->text() : QString();
    }
    BottomSheet *sheet(const QString &contentName) const
    {
        for (BottomSheet *s : page->findChildren<BottomSheet *>())
            if (!s->isFinished() && s->content() && s->content()->objectName() == contentName)
                return s;
        return nullptr;
    }
    // Clicks the card and looks for the sheet straight away, so the preview has to open within the
    // click. The card must be on the page shown, since card() gives null otherwise.
    BottomSheet *preview(const QString &code) const
    {
        QTest::mouseClick(card(code), Qt::LeftButton);
        return sheet(QStringLiteral("eventPreview"));
    }
    QString snack() const
    {
        SnackBarHost *host = SnackBarHost::of(page.get());
        return host && host->current() ? host->current()->text() : QString();
    }
    QStringList taskLabels() const
    {
        QStringList labels;
        for (const LoadingTask &task : loadingTasks.tasks())
            labels.append(task.label);
        return labels;
    }
};

// The season of the tests: one running event, the selected one, one that ended this morning,
// one from the selected event's district and one far away.
QList<EventData> season2026()
{
    // Runs from 20 March 8:00 to 22 March 18:00, so kNow lies inside it. It is the one event of
    // the season that is still going on by its dates.
    EventData running = makeEvent(QStringLiteral("2026casj"), QStringLiteral("Silicon Valley Regional"), -1, 2,
                                  QStringLiteral("San Jose, CA, USA"));
    EventData selected = makeEvent(QStringLiteral("2026nhgr"), QStringLiteral("NE Granite State"), 20, 2,
                                   QStringLiteral("Salem, NH, USA"));
    selected.districtCode = QStringLiteral("NE");
    EventData endedToday = makeEvent(QStringLiteral("2026txho"), QStringLiteral("Lone Star Regional"), -3, 2,
                                     QStringLiteral("Houston, TX, USA"));
    // Replaces the end that makeEvent() computed, 20 March 18:00, with 4:00 on the 21st. At noon
    // the event is therefore eight hours over: no longer running, but within the day during which
    // it still counts as live.
    endedToday.endDate = kNow.addSecs(-8 * 3600);
    EventData district = makeEvent(QStringLiteral("2026ctha"), QStringLiteral("NE Hartford"), 40, 2,
                                   QStringLiteral("Hartford, CT, USA"));
    // Shares its district with the selected event and starts latest of all, on 30 April. If it
    // comes before the Hawaii event of 31 March, that can only be due to the district and not to
    // the date.
    district.districtCode = QStringLiteral("NE");
    EventData far = makeEvent(QStringLiteral("2026hiho"), QStringLiteral("Hawaii Regional"), 10, 2,
                              QStringLiteral("Honolulu, HI, USA"));
    // Handed over in an order that matches neither the dates nor the names nor the recommended
    // order, so the expected cards can only come from the tab's own sorting.
    return {far, district, endedToday, selected, running};
}

} // namespace

class TstEventEventsTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    // The tab starts on this year, loads it after its first frame and shows the cards in the
    // recommended order: the running event, then the selected event's district, then the rest.
    void startsOnThisSeasonInRecommendedOrder()
    {
        EventsWorld world(QStringLiteral("2026nhgr"));
        world.seasons.insert(2026, season2026());
        world.loaded();

        QCOMPARE(world.requestedSeasons(), QList<int>{2026});
        QComboBox *box = world.find<QComboBox>(QStringLiteral("eventsSeason"));
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered.append(box->itemText(i));
        QCOMPARE(offered, (QStringList{"2026", "2025", "2024", "2023", "2022", "2021"}));
        QCOMPARE(box->currentText(), QStringLiteral("2026"));
        QCOMPARE(world.find<Chip>(QStringLiteral("eventsSortChip"))->text(), QStringLiteral("Recommended"));
        QCOMPARE(world.find<QLabel>(QStringLiteral("eventsCount"))->text(), QStringLiteral("5"));
        // The Houston event still carries a "LIVE" badge but stands below the district, so the
        // badge's extra day does not count as running here. Within the last group the earlier
        // start comes first, 18 March before 31 March.
        QCOMPARE(world.cardTitles(),
                 (QStringList{"Silicon Valley Regional 2026CASJ", "NE Granite State 2026NHGR", "NE Hartford 2026CTHA",
                              "Lone Star Regional 2026TXHO", "Hawaii Regional 2026HIHO"}));
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("screens"), QStringLiteral("event_events_tab")));
    }

    // Live lasts a day past the end, so the event that ended this morning still shows "LIVE".
    void cardsShowLiveSelectionAndDates()
    {
        EventsWorld world(QStringLiteral("2026nhgr"));
        world.seasons.insert(2026, season2026());
        world.loaded();

        auto trailing = [&](const QString &code) {
            return world.card(code)
                ->findChild<QLabel *>(QStringLiteral("eventCardTrailing"))
                ->property("iconName")
                .toString();
        };
        // The badge is tested by its existence and not by its visibility: a card that is not live
        // has no such label at all.
        auto live = [&](const QString &code) {
            return world.card(code)->findChild<QLabel *>(QStringLiteral("eventCardLive")) != nullptr;
        };
        QVERIFY(live(QStringLiteral("2026casj")));
        QVERIFY(live(QStringLiteral("2026txho")));
        QVERIFY(!live(QStringLiteral("2026nhgr")));
        QVERIFY(world.card(QStringLiteral("2026nhgr"))->isSelectedEvent());
        QCOMPARE(trailing(QStringLiteral("2026nhgr")), QStringLiteral("check_circle"));
        QVERIFY(!world.card(QStringLiteral("2026casj"))->isSelectedEvent());
        QCOMPARE(trailing(QStringLiteral("2026casj")), QStringLiteral("chevron_right"));
        // 21 March plus 20 days is 10 April, and two days later is 12 April. The text uses an en
        // dash between the dates and a bullet before the place.
        QCOMPARE(
            world.card(QStringLiteral("2026nhgr"))->findChild<ElidedLabel *>(QStringLiteral("eventCardSubtitle"))->text(),
            QStringLiteral("Apr 10 \u2013 Apr 12 \u2022 Salem, NH, USA"));

        // The subtitle keeps its form without a location.
        EventCard bare;
        // Reuses the event of a loaded card with only the place removed. The bullet and the space
        // after it stay, so the subtitle ends in a separator and not in the date.
        EventData noPlace = world.card(QStringLiteral("2026nhgr"))->event();
        noPlace.location.clear();
        bare.setEvent(noPlace, false, false);
        QCOMPARE(bare.findChild<ElidedLabel *>(QStringLiteral("eventCardSubtitle"))->text(),
                 QStringLiteral("Apr 10 \u2013 Apr 12 \u2022 "));
    }

    // While a reload runs the refresh button is off and turns a spinner; an empty season then
    // says so, and its "Refresh" asks again.
    void loadingAndTheEmptySeason()
    {
        EventsWorld world;
        // Holds back the first answer for 300 ms so that the loading state lasts long enough to be
        // examined; without the delay it could be over between two polls.
        world.lateOnce.insert(2026, 300);
        world.open();
        QToolButton *refresh = world.find<QToolButton>(QStringLiteral("eventsRefresh"));
        QTRY_VERIFY(world.tab()->isLoading());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(world.find<ProgressSpinner>(QStringLiteral("eventsRefreshSpinner"))->isVisible());
        QVERIFY(world.find<QWidget>(QStringLiteral("eventsLoading"))->isVisible());
        // While the first answer is outstanding nothing is known about the season, so the page
        // must not yet claim that it has no events.
        QCOMPARE(world.emptyText(), QString());

        QTRY_VERIFY(!world.tab()->isLoading());
        QVERIFY(refresh->isEnabled());
        QVERIFY(!world.find<ProgressSpinner>(QStringLiteral("eventsRefreshSpinner"))->isVisible());
        QCOMPARE(world.emptyText(), QStringLiteral("No events found for 2026"));
        QVERIFY(!world.find<QLabel>(QStringLiteral("eventsCount"))->isVisible());
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("screens"), QStringLiteral("event_events_tab_empty")));

        world.seasons.insert(2026, season2026());
        world.find<QPushButton>(QStringLiteral("eventsEmptyRefresh"))->click();
        QTRY_COMPARE(world.tab()->cards().size(), 5);
        QCOMPARE(world.requestedSeasons(), (QList<int>{2026, 2026}));
    }

    // Choosing a season reloads, also when it is the one shown, and goes back to the first page.
    void choosingASeasonReloads()
    {
        EventsWorld world;
        // Twenty-five events make two pages of 20 and 5, so there is a second page to leave. Pages
        // are counted from zero: after one click on "next" page() is 1.
        world.seasons.insert(2026, numberedEvents(25));
        world.seasons.insert(2024, {makeEvent(QStringLiteral("2024old"), QStringLiteral("Old Regional"), -700)});
        world.loaded();
        world.find<PaginationBar>(QStringLiteral("paginationBar"))->nextButton()->click();
        QCOMPARE(world.tab()->page(), 1);

        world.chooseSeason(2024);
        // Checked without waiting, so the page number goes back as soon as the season is chosen
        // and not when its answer arrives. Otherwise the new season could be shown on a page it
        // does not have.
        QCOMPARE(world.tab()->page(), 0);
        QTRY_COMPARE(world.cardTitles(), QStringList{QStringLiteral("Old Regional 2024OLD")});
        world.chooseSeason(2024);
        QTRY_COMPARE(world.requestedSeasons(), (QList<int>{2026, 2024, 2024}));
        QTRY_VERIFY(!world.tab()->isLoading());
        QCOMPARE(world.tab()->season(), 2024);
    }

    // Two season changes in flight: the season chosen last is the one that ends up shown,
    // however late the first season's answer comes.
    void theSeasonChosenLastWins()
    {
        EventsWorld world;
        world.seasons.insert(2026, {makeEvent(QStringLiteral("2026new"), QStringLiteral("New Regional"), 5)});
        world.seasons.insert(2025, {makeEvent(QStringLiteral("2025old"), QStringLiteral("Old Regional"), -360)});
        world.lateOnce.insert(2026, 400);
        world.open();
        // The change must happen while the first request is out, or there would be no overlap to
        // test. Its answer is held back for 400 ms, whereas the one for 2025 comes at once.
        QTRY_COMPARE(world.requestedSeasons(), QList<int>{2026});
        world.chooseSeason(2025);
        QTRY_VERIFY(!world.tab()->isLoading());
        QCOMPARE(world.requestedSeasons(), (QList<int>{2026, 2025}));
        QCOMPARE(world.cardTitles(), QStringList{QStringLiteral("Old Regional 2025OLD")});
        QCOMPARE(world.emptyText(), QString());
    }

    // A season whose reload fails and that has nothing of its own shows its empty text and says
    // why, never the season shown before; that season keeps its list.
    void failedNewSeasonShowsItsEmptyText()
    {
        EventsWorld world;
        world.seasons.insert(2026, season2026());
        world.loaded();
        QCOMPARE(world.tab()->cards().size(), 5);
        // Replaces the handler of the world, so from here on each season fails, 2026 included. The
        // list loaded before stays with the controller and is what the last check of this test
        // relies on.
        world.backend().setHandler("GET", kEvents,
                                   [](const RecordedRequest &) { return ScriptedReply::json(503, QByteArray("{}")); });
        world.chooseSeason(2024);
        // The request count is part of the condition, so a moment before the new reload has begun
        // cannot pass for its end. The same pattern with a count of 3 covers the return to 2026.
        QTRY_VERIFY(world.backend().countOf("GET", kEvents) == 2 && !world.tab()->isLoading());
        QVERIFY(world.tab()->cards().isEmpty());
        QCOMPARE(world.emptyText(), QStringLiteral("No events found for 2024"));
        QVERIFY(world.find<QPushButton>(QStringLiteral("eventsEmptyRefresh"))->isVisible());
        QCOMPARE(world.snack(), QStringLiteral("Could not load events for 2024"));

        world.chooseSeason(2026);
        QTRY_VERIFY(world.backend().countOf("GET", kEvents) == 3 && !world.tab()->isLoading());
        // The reload of 2026 has failed as well, yet its five cards are there: a failed reload
        // leaves the list of an earlier successful one in place.
        QCOMPARE(world.tab()->cards().size(), 5);
    }

    // A visit starts afresh: this year, no search, recommended order, and a reload; a reload of
    // the visit before that ends late does not overwrite it.
    void aNewVisitStartsAfresh()
    {
        EventsWorld world;
        world.seasons.insert(2026, {makeEvent(QStringLiteral("2026new"), QStringLiteral("New Regional"), 5)});
        world.seasons.insert(2023, {makeEvent(QStringLiteral("2023old"), QStringLiteral("Old Regional"), -1000)});
        world.loaded();
        // The 2023 answer is still under way when the tab is left, which creates the late reload
        // that the new visit must ignore. The search and the sort order are changed too, so each
        // of them has something to reset.
        world.lateOnce.insert(2023, 300);
        world.chooseSeason(2023);
        world.typeSearch(QStringLiteral("old"));
        world.chooseSort(QStringLiteral("A \u2192 Z"));

        world.page->showSubTab(EventPage::teamsTab);
        world.page->showSubTab(EventPage::eventsTab);
        // Fetched after the return to the events sub-tab, so the checks below look at the view of
        // the new visit and not at the one that was left.
        EventsTab *tab = world.tab();
        QCOMPARE(tab->season(), 2026);
        QCOMPARE(tab->query(), QString());
        QVERIFY(!world.find<QLineEdit>(QStringLiteral("eventsSearchField"))->isVisible());
        QCOMPARE(tab->sortOrder(), EventSort::recommended);
        QCOMPARE(world.find<Chip>(QStringLiteral("eventsSortChip"))->text(), QStringLiteral("Recommended"));

        QTRY_COMPARE(world.requestedSeasons(), (QList<int>{2026, 2023, 2026}));
        QTRY_VERIFY(!tab->isLoading());
        QCOMPARE(world.cardTitles(), QStringList{QStringLiteral("New Regional 2026NEW")});
    }

    // The sort chip shows the chosen order without spaces around the arrow; choosing one
    // reorders and goes back to the first page.
    void sortMenu()
    {
        EventsWorld world;
        QList<EventData> events = numberedEvents(21);
        // Twenty-one events fill one page and a bit, so a second page exists. The lower-case name
        // tests the comparison by character code, where "z" comes after the capitals; the renamed
        // last event moves to the other end of the order.
        events[0].name = QStringLiteral("zebra Regional");
        events[20].name = QStringLiteral("Alpha Regional");
        world.seasons.insert(2026, events);
        world.loaded();
        world.find<PaginationBar>(QStringLiteral("paginationBar"))->nextButton()->click();
        QCOMPARE(world.tab()->page(), 1);

        QStringList menu;
        for (QAction *action : world.find<QMenu>(QStringLiteral("eventsSortMenu"))->actions())
            menu.append(action->text());
        QCOMPARE(menu, (QStringList{"Recommended", "Date \u2191", "Date \u2193", "A \u2192 Z", "Z \u2192 A", "Type"}));

        world.chooseSort(QStringLiteral("Z \u2192 A"));
        QCOMPARE(world.tab()->page(), 0);
        QCOMPARE(world.find<Chip>(QStringLiteral("eventsSortChip"))->text(), QStringLiteral("Z\u2192A"));
        QCOMPARE(world.find<Chip>(QStringLiteral("eventsSortChip"))->toolTip(), QStringLiteral("Sort events"));
        // Lower case sorts after upper case.
        QCOMPARE(world.cardTitles().first(), QStringLiteral("zebra Regional 2026E00"));
        // "Event 20" was renamed to "Alpha Regional", so 19 is the highest number left and follows
        // directly after "zebra" in descending order.
        QCOMPARE(world.cardTitles().at(1), QStringLiteral("Event 19 2026E19"));
        QStringList checked;
        for (QAction *action : world.find<QMenu>(QStringLiteral("eventsSortMenu"))->actions())
            if (action->isChecked())
                checked.append(action->text());
        QCOMPARE(checked, QStringList{QStringLiteral("Z \u2192 A")});

        // Opened by key, the menu highlights the current order, where Return keeps it.
        auto *chip = world.find<Chip>(QStringLiteral("eventsSortChip"));
        // Focus is given with the Tab reason, as if the user had reached the chip by keyboard, and
        // the space key then opens the menu. The active action is what Return would trigger, so it
        // has to be the order in use and not the first entry.
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Space);
        auto *sortMenu = world.find<QMenu>(QStringLiteral("eventsSortMenu"));
        QTRY_VERIFY(sortMenu->isVisible());
        QVERIFY(sortMenu->activeAction());
        QCOMPARE(sortMenu->activeAction()->text(), QStringLiteral("Z \u2192 A"));
        // An open popup takes the keyboard and mouse input, so it is closed before the page goes
        // away.
        sortMenu->close();
    }

    // The toggle shows the field with the focus; the query filters and resets the page; hiding
    // the field clears it. A search that matches nothing says the season has no events.
    void search()
    {
        EventsWorld world;
        QList<EventData> events = numberedEvents(30);
        // The query "ne" is made to hit one event by its name and one by its place, the latter
        // inside "Kennesaw" and in another case. The generated names, codes and "Springfield, USA"
        // do not contain these two letters in a row, so two hits are expected.
        events[3].name = QStringLiteral("NE District Hartford");
        events[25].location = QStringLiteral("Kennesaw, GA, USA");
        world.seasons.insert(2026, events);
        world.loaded();
        world.find<PaginationBar>(QStringLiteral("paginationBar"))->nextButton()->click();

        QToolButton *toggle = world.find<QToolButton>(QStringLiteral("eventsSearchToggle"));
        QCOMPARE(toggle->toolTip(), QStringLiteral("Search events"));
        toggle->click();
        QLineEdit *field = world.find<QLineEdit>(QStringLiteral("eventsSearchField"));
        QVERIFY(field->isVisible());
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->placeholderText(), QStringLiteral("Search by name, code, or location..."));
        QAction *clear = field->findChild<QAction *>(QStringLiteral("eventsSearchClear"));
        QVERIFY(!clear->isVisible());

        // Typed key by key and not set in one go, so the list is filtered after each letter and
        // the field must keep the focus in between. The test stands on the second page before
        // this, which is why the page reset is visible.
        QTest::keyClicks(field, QStringLiteral("ne"));
        QCOMPARE(world.tab()->page(), 0);
        QCOMPARE(world.cardTitles(), (QStringList{"NE District Hartford 2026E03", "Event 25 2026E25"}));
        QCOMPARE(world.find<QLabel>(QStringLiteral("eventsCount"))->text(), QStringLiteral("2"));
        QVERIFY(clear->isVisible());
        // Two hits fit on one page, so the pager is gone altogether and not just disabled. The
        // lookup by name gives null in that case.
        QVERIFY(!world.find<PaginationBar>(QStringLiteral("paginationBar")));
        QVERIFY(saveScreenshot(world.page.get(), QStringLiteral("screens"), QStringLiteral("event_events_tab_search")));

        // A controller notification rebuilds the list but leaves the field as it is.
        world.navigator().navigateToTab(QStringLiteral("event"));
        QCOMPARE(field->text(), QStringLiteral("ne"));
        QVERIFY(field->hasFocus());

        field->setText(QStringLiteral("zzz"));
        QCOMPARE(world.emptyText(), QStringLiteral("No events found for 2026"));
        clear->trigger();
        QCOMPARE(field->text(), QString());
        // Clearing brings back all 30 events, of which the first page shows 20.
        QCOMPARE(world.tab()->cards().size(), 20);

        field->setText(QStringLiteral("ne"));
        toggle->click();
        QVERIFY(!field->isVisible());
        QCOMPARE(world.tab()->query(), QString());
        // The count label gives the matching events over all pages, so it reads 30 although only
        // 20 cards are on screen.
        QCOMPARE(world.find<QLabel>(QStringLiteral("eventsCount"))->text(), QStringLiteral("30"));
    }

    // 41 events: three pages, the last with one card; the bar only moves the page it is told.
    void pagesOf20()
    {
        EventsWorld world;
        world.seasons.insert(2026, numberedEvents(41));
        world.loaded();
        // The bar is looked up anew for each check, so the test does not rely on the same object
        // surviving a page change.
        auto bar = [&] { return world.find<PaginationBar>(QStringLiteral("paginationBar")); };
        QCOMPARE(bar()->findChild<QLabel *>(QStringLiteral("paginationRange"))->text(),
                 QStringLiteral("1\u201320 of 41"));
        QCOMPARE(bar()->findChild<QLabel *>(QStringLiteral("paginationPage"))->text(), QStringLiteral("1 / 3"));
        bar()->nextButton()->click();
        QTRY_COMPARE(bar()->findChild<QLabel *>(QStringLiteral("paginationPage"))->text(), QStringLiteral("2 / 3"));
        bar()->nextButton()->click();
        QTRY_COMPARE(bar()->findChild<QLabel *>(QStringLiteral("paginationPage"))->text(), QStringLiteral("3 / 3"));
        // 41 events are 20 + 20 + 1, so the third page holds just the event with index 40. "Next"
        // has nothing left to turn to and is off.
        QCOMPARE(world.cardTitles(), QStringList{QStringLiteral("Event 40 2026E40")});
        QVERIFY(!bar()->nextButton()->isEnabled());
        QVERIFY(
            saveScreenshot(world.page.get(), QStringLiteral("screens"), QStringLiteral("event_events_tab_last_page")));

        // A reload goes back to the first page.
        world.find<QToolButton>(QStringLiteral("eventsRefresh"))->click();
        QTRY_VERIFY(!world.tab()->isLoading());
        QCOMPARE(world.tab()->page(), 0);
    }

    // By keys alone: Return on "›" to the last page, where "›" keeps the focus and a key pressed
    // again turns nothing; the new page's card comes before the pager in the Tab order. The same
    // at the first page with "‹".
    void pagerEndsByKeys()
    {
        installKeyboardFocus(*qApp);
        EventsWorld world;
        world.seasons.insert(2026, numberedEvents(41));
        world.loaded();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // window has to be active before keys can be sent to the focused widget.
        world.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.page.get()));
        PaginationBar *bar = world.find<PaginationBar>(QStringLiteral("paginationBar"));
        // Each key goes to whatever has the focus at that moment and not to a fixed button. If the
        // pager lost the focus on reaching an end, the remaining presses would land elsewhere and
        // the checks below would notice.
        const auto keys = [](int times) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        bar->nextButton()->setFocus(Qt::TabFocusReason);
        // Two presses are enough to get from page 0 to page 2; the other three hit a button that
        // has nothing more to do. They must neither move the page nor the focus.
        keys(5);
        QCOMPARE(world.tab()->page(), 2);
        QCOMPARE(QApplication::focusWidget(), bar->nextButton());
        // The same object must still be there: a bar rebuilt on each page change would take the
        // focused button with it.
        QCOMPARE(world.find<PaginationBar>(QStringLiteral("paginationBar")), bar);
        QCOMPARE(focusRingTarget(), bar->nextButton());

        // Walks backwards from "next" to "previous" and on to the last page's single card. The
        // cards are replaced on each page change, so their place before the pager in the Tab order
        // has to be set up again each time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), bar->previousButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), world.card(QStringLiteral("2026e40")));

        bar->previousButton()->setFocus(Qt::TabFocusReason);
        keys(5);
        QCOMPARE(world.tab()->page(), 0);
        QCOMPARE(QApplication::focusWidget(), bar->previousButton());
        QCOMPARE(world.cardTitles().first(), QStringLiteral("Event 00 2026E00"));
    }

    // The preview's rows in their order, each only when it has a value, and the badge: "LIVE"
    // up to a day after the end, "Past" after that, none before the start.
    void previewRowsAndBadges_data()
    {
        QTest::addColumn<EventData>("e");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("badge");
        EventData full = makeEvent(QStringLiteral("2026full"), QStringLiteral("Full Regional"), 5);
        full.venue = QStringLiteral("Expo Hall");
        full.address = QStringLiteral("1 Main St");
        full.type = QStringLiteral("District");
        full.districtCode = QStringLiteral("NE");
        // Contains markup characters on purpose. The row's value is compared with the stored text
        // further down, so it must come through unaltered.
        full.website = QStringLiteral("https://example.org/<b>full</b>");
        QTest::newRow("every row, upcoming")
            << full << QStringList{"Dates", "Location", "Venue", "Address", "Type", "District", "Website"} << QString();
        EventData bare = makeEvent(QStringLiteral("2026bare"), QStringLiteral("Bare Regional"), -3);
        // The end is moved to 4:00 on the day of kNow, eight hours ago, which still counts as
        // live. "Type" is expected although makeEvent() does not set it, so EventData brings a
        // value of its own for that field.
        bare.endDate = kNow.addSecs(-8 * 3600);
        bare.districtCode = QString();
        QTest::newRow("bare, ended this morning")
            << bare << QStringList{"Dates", "Location", "Type"} << QStringLiteral("LIVE");
        EventData past = makeEvent(QStringLiteral("2026past"), QStringLiteral("Past Regional"), -6);
        // The end is noon on 19 March. The extra day of "LIVE" ran out at noon on the 20th, so at
        // kNow the badge is "Past".
        past.endDate = kNow.addSecs(-2 * 86400);
        QTest::newRow("two days after the end")
            << past << QStringList{"Dates", "Location", "Type"} << QStringLiteral("Past");
    }
    void previewRowsAndBadges()
    {
        QFETCH(EventData, e);
        QFETCH(QStringList, labels);
        QFETCH(QString, badge);
        EventsWorld world;
        world.seasons.insert(2026, {e});
        world.loaded();
        BottomSheet *sheet = world.preview(e.eventCode);
        QVERIFY(sheet);
        QWidget *content = sheet->content();
        QCOMPARE(content->findChild<ElidedLabel *>(QStringLiteral("eventPreviewTitle"))->text(),
                 e.name + QLatin1Char(' ') + e.eventCode.toUpper());
        // The list keeps the order in which the rows were found, which is compared as a whole; the
        // hash only serves to look up values by label.
        QStringList shown;
        QHash<QString, QString> values;
        for (DetailRow *row : content->findChildren<DetailRow *>()) {
            shown.append(row->label());
            values.insert(row->label(), row->value());
        }
        QCOMPARE(shown, labels);
        // The expected text comes from the same date helper the app has, so this checks that the
        // row shows the event's full range and not how dates are written. For rows that are
        // absent, value() gives an empty string, which equals the event's empty website.
        QCOMPARE(values.value(QStringLiteral("Dates")), usdates::dateRange(e.startDate, e.endDate, true));
        QCOMPARE(values.value(QStringLiteral("Location")), e.location);
        QCOMPARE(values.value(QStringLiteral("Website")), e.website);
        auto *live = content->findChild<QLabel *>(QStringLiteral("eventPreviewLive"));
        auto *past = content->findChild<QLabel *>(QStringLiteral("eventPreviewPast"));
        // At most one of the two badges may exist. An event that has not started has neither,
        // which turns into the empty string of the first data row.
        QCOMPARE(live ? live->text() : past ? past->text() : QString(), badge);
        QVERIFY(!(live && past));
        auto *select = content->findChild<QPushButton *>(QStringLiteral("eventPreviewSelect"));
        QCOMPARE(select->text(), QStringLiteral("Select"));
        QVERIFY(select->isEnabled());
        QCOMPARE(content->findChild<QPushButton *>(QStringLiteral("eventPreviewShare"))->text(),
                 QStringLiteral("Share"));
        if (QByteArray(QTest::currentDataTag()) == "every row, upcoming")
            QVERIFY(
                saveScreenshot(world.page.get(), QStringLiteral("screens"), QStringLiteral("event_events_preview")));
    }

    // The world starts with this event as the stored selection, so its preview must show the state
    // instead of offering the action: the button reads "Selected" and is off.
    void theSelectedEventCannotBeSelectedAgain()
    {
        EventsWorld world(QStringLiteral("2026nhgr"));
        world.seasons.insert(2026, season2026());
        world.loaded();
        BottomSheet *sheet = world.preview(QStringLiteral("2026nhgr"));
        QVERIFY(sheet);
        auto *select = sheet->content()->findChild<QPushButton *>(QStringLiteral("eventPreviewSelect"));
        QCOMPARE(select->text(), QStringLiteral("Selected"));
        QVERIFY(!select->isEnabled());
    }

    // "Select": the sheet closes, a progress task runs while the controller switches, then the
    // card shows the selection, a message confirms it and the page moves to Teams.
    void selectSwitchesTheTeamsEvent()
    {
        EventsWorld world;
        world.seasons.insert(2026, season2026());
        world.loaded();
        ScriptedReply slow = ScriptedReply::json(200, QJsonDocument(QJsonObject{{"status", "ok"}}));
        // The delay keeps the switch going for 200 ms, long enough to see the progress task and to
        // check that the page has not moved to Teams before the answer is in.
        slow.delay = std::chrono::milliseconds(200);
        world.backend().queueReply("PUT", QStringLiteral("/api/events/selection"), slow);

        // Held in a QPointer because a closing sheet may already be deleted when the click
        // returns. The check after the click accepts both states, deleted or finished.
        QPointer<BottomSheet> sheet = world.preview(QStringLiteral("2026txho"));
        sheet->content()->findChild<QPushButton *>(QStringLiteral("eventPreviewSelect"))->click();
        QVERIFY(!sheet || sheet->isFinished());
        QTRY_COMPARE(world.taskLabels(), QStringList{QStringLiteral("Switching to Lone Star Regional")});
        QCOMPARE(world.page->currentSubTab(), int(EventPage::eventsTab));

        QTRY_COMPARE(world.snack(), QStringLiteral("Selected: Lone Star Regional"));
        QCOMPARE(world.taskLabels(), QStringList());
        QCOMPARE(world.controller->selectedEventCode(), std::optional<QString>(QStringLiteral("2026txho")));
        // The request carries the code as its only field. The controller's own selection is
        // checked separately, so the answer must also have been taken over.
        QCOMPARE(world.backend().requestsTo("PUT", QStringLiteral("/api/events/selection")).first().json().object(),
                 (QJsonObject{{"event_code", "2026txho"}}));
        QCOMPARE(world.page->currentSubTab(), int(EventPage::teamsTab));
    }

    // The tab is gone before the switch ends: the task still ends, nothing else happens.
    void selectionEndingAfterTheTabIsGone()
    {
        EventsWorld world;
        world.seasons.insert(2026, season2026());
        world.loaded();
        ScriptedReply slow = ScriptedReply::json(200, QJsonDocument(QJsonObject{{"status", "ok"}}));
        slow.delay = std::chrono::milliseconds(200);
        world.backend().queueReply("PUT", QStringLiteral("/api/events/selection"), slow);
        // The Matches tab shown below loads the new event's (empty) schedule without a word.
        world.backend().setReply("GET", QStringLiteral("/api/events/2026casj/matches"),
                                 ScriptedReply::json(200, QJsonDocument(QJsonObject{{"matches", QJsonArray()}})));

        world.preview(QStringLiteral("2026casj"))
            ->content()
            ->findChild<QPushButton *>(QStringLiteral("eventPreviewSelect"))
            ->click();
        QTRY_COMPARE(world.taskLabels().size(), 1);
        // Leaving the events sub-tab while the answer is still outstanding is the point of this
        // test. Waiting for the task label before it makes sure that the switch has really begun.
        world.page->showSubTab(EventPage::matchesTab);
        QTRY_COMPARE(world.taskLabels(), QStringList());
        QCOMPARE(world.controller->selectedEventCode(), std::optional<QString>(QStringLiteral("2026casj")));
        // Gives a late message or a late move to Teams time to appear. The selection itself has
        // gone through in the controller, but with the tab gone the user stays on Matches and sees
        // no confirmation.
        QTest::qWait(20);
        QCOMPARE(world.snack(), QString());
        QCOMPARE(world.page->currentSubTab(), int(EventPage::matchesTab));
    }

    // "Share" closes the preview and opens the chat sheet with the event, its code as stored.
    void shareHandsTheEventToTheChatSheet()
    {
        EventsWorld world;
        StandInChat chat(world.backend());
        chat.setConversations({StandInChat::conversation(QStringLiteral("c1"), StandInChat::at(1))});
        // The conversations are loaded before the page opens, so the chat sheet has a row to
        // click. There is a single conversation, which makes the first row the one whose message
        // address is checked below.
        runTask(world.chatService.loadConversations(world.chatService.sessionNow()));
        // The code mixes upper and lower case so that a version changed for display, such as the
        // capitals in the card title, would differ from the stored one in the shared embed.
        EventData e = makeEvent(QStringLiteral("2026Mixd"), QStringLiteral("Mixed Case Regional"), 3);
        world.seasons.insert(2026, {e});
        world.loaded();

        QPointer<BottomSheet> preview = world.preview(e.eventCode);
        preview->content()->findChild<QPushButton *>(QStringLiteral("eventPreviewShare"))->click();
        QVERIFY(!preview || preview->isFinished());
        QTRY_VERIFY(world.sheet(QStringLiteral("shareToChatSheet")));
        BottomSheet *share = world.sheet(QStringLiteral("shareToChatSheet"));
        QTest::mouseClick(share->content()->findChildren<QWidget *>(QStringLiteral("shareConversationRow")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(world.snack(), QStringLiteral("Shared to Team Chat"));
        const QList<RecordedRequest> posts =
            world.backend().requestsTo("POST", QStringLiteral("/api/chat/conversations/c1/messages"));
        QCOMPARE(posts.size(), 1);
        // The expected embed is built from the original event by the same function the app uses,
        // so this checks that the whole event reaches the message unchanged, as the only embed in
        // it.
        QCOMPARE(posts.first().json().object().value(QStringLiteral("embeds")).toArray(),
                 QJsonArray{eventShareEmbed(e).toJson()});
        // The chat service outlives the test: leave it without conversations.
        chat.setConversations({});
        runTask(world.chatService.loadConversations(world.chatService.sessionNow()));
    }
};

QTEST_MAIN(TstEventEventsTab)
#include "tst_event_events_tab.moc"
