// The event page's Teams sub-tab: reload, search, pages, the team sheet and its two actions.
#include "screenshots.h"
#include "../shell/shell_world.h"
#include "stand_in_chat.h"

#include "screens/event/event_page_parts.h"
#include "screens/event/event_teams_detail.h"
#include "widgets/kit/elided_label.h"
#include "screens/event/event_teams_tab.h"
#include "widgets/kit/progress_indicators.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Lets detailSheet carry a whole EventTeam in a data column. The macro has to stand at global
// scope, outside the quorvel namespace.
Q_DECLARE_METATYPE(quorvel::EventTeam)

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The event code is also spelled out inside kTeamsPath, so the two must change together, or the
// scripted reply no longer sits on the selected event's path.
const QString kEvent = QStringLiteral("QVTEST");
const QString kTeamsPath = QStringLiteral("/api/events/QVTEST/teams");

// Fields without a parameter keep their defaults, so a test that needs a full name or a website
// sets them on the result.
EventTeam team(qint64 number, const QString &nickname, const QString &city = QString())
{
    EventTeam t;
    t.teamNumber = number;
    t.nickname = nickname;
    t.city = city;
    return t;
}

QList<EventTeam> numberedTeams(int count)
{
    QList<EventTeam> teams;
    for (int n = count; n >= 1; --n) // reversed: the tab sorts
        teams.append(team(n, QStringLiteral("Team %1").arg(n)));
    return teams;
}

// One form for both sides: selectEvent stores the array as it is and wraps the same form in an
// object under "teams" for the server's reply.
QJsonArray toArray(const QList<EventTeam> &teams)
{
    QJsonArray array;
    for (const EventTeam &t : teams)
        array.append(t.toJson());
    return array;
}

// Widgets on screen; replaced ones are hidden at once, new ones show on the next turn of the loop.
template<typename T>
QList<T *> shown(QWidget *root, const QString &name = QString())
{
    // Reading the widgets turns the event loop, so timers and replies that are due are also
    // handled here. A check that needs the state before such a turn must not go through this
    // helper.
    QCoreApplication::processEvents();
    QList<T *> found;
    // isHidden() looks at the widget's own state, not its ancestors', so a widget inside a hidden
    // parent still counts as shown.
    for (T *w : root->findChildren<T *>(name))
        if (!w->isHidden())
            found.append(w);
    return found;
}

QString snackText(QWidget *window)
{
    SnackBarHost *host = SnackBarHost::of(window);
    return host && host->current() ? host->current()->text() : QString();
}

// A closed sheet can stay among the window's children until it is deleted, so finished ones are
// skipped. The content's name separates the team sheet from the share sheet when one follows the
// other.
BottomSheet *openSheet(QWidget *window, const QString &contentName)
{
    for (BottomSheet *sheet : window->findChildren<BottomSheet *>())
        if (!sheet->isFinished() && sheet->content() && sheet->content()->objectName() == contentName)
            return sheet;
    return nullptr;
}

// Order of calls: construct, selectEvent() if an event is wanted, then open() or openLoaded(). The
// window is a member of the derived struct, so it and the tab in it are gone before the ShellWorld
// base is torn down.
struct TeamsWorld : ShellWorld {
    std::unique_ptr<QWidget> window;
    // The window owns the tab. The QPointer turns null when the window is reset, where a raw
    // pointer would dangle.
    QPointer<EventTeamsTab> tab;
    int goToEvents = 0;

    // Only seeds the member. The state is restored in open(), which leaves room to store an event
    // and its teams in between.
    explicit TeamsWorld(const QStringList &permissions = kAllViews) { seedMember(permissions, sampleTeam()); }

    // The selected event, the teams stored from an earlier visit, and what the server answers.
    void selectEvent(const QList<EventTeam> &stored, const QList<EventTeam> &server,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        // Has to run before open(), which restores the controller from what is stored here. Stored
        // and served lists are separate so that a test can tell which of them the tab shows.
        prefs.setString(QStringLiteral("selectedEventCode"), kEvent);
        storeJson(QStringLiteral("eventTeams"), toArray(stored));
        ScriptedReply reply = ScriptedReply::json(200, QJsonDocument(QJsonObject{{"teams", toArray(server)}}));
        // A delay holds the answer back long enough for a test to look at the tab, or close it,
        // while the request is under way.
        reply.delay = delay;
        backend().setReply("GET", kTeamsPath, reply);
    }

    EventTeamsTab &open()
    {
        // Comes before the tab is built, so that the tab finds the member, the event and the
        // stored teams on its first look.
        restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        tab = new EventTeamsTab(
            scope(), [this] { ++goToEvents; }, window.get());
        layout->addWidget(tab);
        window->resize(720, 640);
        window->show();
        // Throws because QVERIFY leaves a function with a bare return, which one that returns a
        // reference cannot do. An exception also stops the test before it works on a tab that
        // never appeared.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the tab was not shown");
        return *tab;
    }
    // Until the reload that the first frame starts has ended.
    EventTeamsTab &openLoaded()
    {
        open();
        // Both conditions are needed. Before the first frame the spinner is still hidden, so the
        // loading check alone would pass too early; the request count alone would pass before the
        // answer is in. The count must be exactly one, so this fits a freshly opened world.
        if (!QTest::qWaitFor([this] { return backend().countOf("GET", kTeamsPath) == 1 && !isLoading(); }, 5000))
            throw std::runtime_error("the first reload did not end");
        return *tab;
    }

    // Numbers come in the order in which the cards are found among the tab's children, and the
    // tests compare that with the expected list order. With several pages just the cards of the
    // current one are included.
    QList<qint64> cardNumbers() const
    {
        QList<qint64> numbers;
        for (EventTeamCard *card : shown<EventTeamCard>(tab))
            numbers.append(card->team().teamNumber);
        return numbers;
    }
    // Finds cards on the current page alone: with 45 teams on the first page, asking for 41 gives
    // null.
    EventTeamCard *card(qint64 number) const
    {
        for (EventTeamCard *c : shown<EventTeamCard>(tab))
            if (c->team().teamNumber == number)
                return c;
        return nullptr;
    }
    Chip *chip() const { return tab->findChild<Chip *>(QStringLiteral("teamCountChip")); }
    // A hidden chip reads as an empty string, which differs from the "0 teams" of an empty list.
    QString chipText() const { return chip()->isHidden() ? QString() : chip()->text(); }
    // The spinner's own hidden flag stands for the loading state, so the tests follow what the
    // user sees and not the controller.
    bool isLoading() const { return !tab->findChild<ProgressSpinner *>(QStringLiteral("teamsLoading"))->isHidden(); }
    QLineEdit *search() const { return tab->findChild<QLineEdit *>(QStringLiteral("teamSearchField")); }
    QString emptyText() const
    {
        // The text is read only while its box is not hidden, because the label may hold a text
        // nobody sees. An empty result thus means that no empty notice is showing.
        if (tab->findChild<QWidget *>(QStringLiteral("teamsEmpty"))->isHidden())
            return QString();
        return tab->findChild<QLabel *>(QStringLiteral("teamsEmptyText"))->text();
    }
    // Null when no bar shows, as with a list that fits on one page. Fetch it again after each page
    // change instead of keeping the pointer, since the bar does not change its own page.
    PaginationBar *pager() const
    {
        const QList<PaginationBar *> bars = shown<PaginationBar>(tab);
        return bars.isEmpty() ? nullptr : bars.first();
    }
    QString pagerRange() const
    {
        PaginationBar *bar = pager();
        return bar ? bar->findChild<QLabel *>(QStringLiteral("paginationRange"))->text() : QString();
    }
    // Opens the sheet the way a user does, by a click on the middle of the card. Null means either
    // that the card is not on the current page or that the click opened no team sheet.
    BottomSheet *openDetail(qint64 number)
    {
        EventTeamCard *c = card(number);
        if (!c)
            return nullptr;
        QTest::mouseClick(c, Qt::LeftButton);
        return openSheet(window.get(), QStringLiteral("teamDetailSheet"));
    }
};

// Joins label and value in the order the rows are found, for example "Rookie Yr: 2005", so one
// list compare covers texts, order and the absence of further rows.
QStringList detailRows(BottomSheet *sheet)
{
    QStringList rows;
    for (DetailRow *row : sheet->content()->findChildren<DetailRow *>())
        rows.append(row->label() + QStringLiteral(": ") + row->value());
    return rows;
}

} // namespace

class TstEventTeamsTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    void withoutEventShowsThePlaceholder()
    {
        TeamsWorld world;
        world.open();
        QVERIFY(world.tab->findChild<NoEventSelected *>()->isVisible());
        QVERIFY(!world.search()->isVisible());
        world.tab->findChild<QPushButton *>(QStringLiteral("goToEventsButton"))->click();
        QCOMPARE(world.goToEvents, 1);
        // Leaves time for a reload after the first frame, which would show up among the recorded
        // requests. Without the wait the loop below could pass before such a request was made.
        QTest::qWait(50);
        for (const RecordedRequest &request : world.backend().requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/api/events")), qPrintable(request.path));
    }

    // The stored list shows while the reload that follows the first frame runs; then the server's.
    void reloadsAfterTheFirstFrame()
    {
        TeamsWorld world;
        // The stored team is not in the server's list, so the cards alone show which list is on
        // screen. The answer takes 300 ms, which leaves room for the checks made while loading.
        world.selectEvent({team(1678, QStringLiteral("Citrus Circuits"))},
                          {team(1251, QStringLiteral("TechTigers")), team(254, QStringLiteral("The Cheesy Poofs")),
                           team(118, QStringLiteral("Robonauts"))},
                          std::chrono::milliseconds(300));
        world.open();
        QTRY_VERIFY(world.isLoading());
        QCOMPARE(world.chipText(), QString()); // the spinner takes the chip's place
        QCOMPARE(world.cardNumbers(), QList<qint64>{1678});
        QTRY_VERIFY(!world.isLoading());
        // Served as 1251, 254, 118 and shown by numeric value. Sorted as text, 1251 would come
        // before 254.
        QCOMPARE(world.cardNumbers(), (QList<qint64>{118, 254, 1251}));
        QCOMPARE(world.chipText(), QStringLiteral("3 teams"));
        QCOMPARE(world.backend().countOf("GET", kTeamsPath), 1);
        // Three teams fit on one page, so there is no bar.
        QVERIFY(!world.pager());
    }

    void failedReloadKeepsTheStoredList()
    {
        TeamsWorld world;
        world.selectEvent({team(254, QStringLiteral("The Cheesy Poofs")), team(118, QStringLiteral("Robonauts"))}, {});
        // Replaces the reply that selectEvent has just set for the same path, so it must come
        // after that call. The served list was empty, which means that the two cards below can
        // only come from the store.
        world.backend().setReply("GET", kTeamsPath, ScriptedReply::json(503, QByteArray("{}")));
        world.openLoaded();
        QCOMPARE(world.cardNumbers(), (QList<qint64>{118, 254}));
        QCOMPARE(world.chipText(), QStringLiteral("2 teams"));
    }

    void emptyListSaysNoTeamsLoaded()
    {
        TeamsWorld world;
        world.selectEvent({}, {});
        world.openLoaded();
        QCOMPARE(world.emptyText(), QStringLiteral("No teams loaded"));
        QVERIFY(world.cardNumbers().isEmpty());
        // An empty list still shows the chip, with a zero; it is hidden during loading.
        QCOMPARE(world.chipText(), QStringLiteral("0 teams"));
    }

    void closedBeforeTheReloadEnds()
    {
        TeamsWorld world;
        world.selectEvent({}, {team(254, QStringLiteral("The Cheesy Poofs"))}, std::chrono::milliseconds(200));
        world.open();
        // The request has to be out before the window goes, or there would be no answer to arrive
        // after the tab's end.
        QTRY_COMPARE(world.backend().countOf("GET", kTeamsPath), 1);
        world.window.reset();
        // Nothing was stored, so a size of one proves that the controller took the late answer
        // without the tab. The wait after it lets calls still queued run, where a use of the
        // deleted tab could surface.
        QTRY_COMPARE(world.controller->eventTeams().size(), 1);
        QTest::qWait(20);
    }

    void searchNarrowsTheListAndSurvivesNotifications()
    {
        TeamsWorld world;
        const QList<EventTeam> teams{team(254, QStringLiteral("The Cheesy Poofs"), QStringLiteral("San Jose")),
                                     team(1251, QStringLiteral("TechTigers")),
                                     team(1678, QStringLiteral("Citrus Circuits"))};
        world.selectEvent(teams, teams);
        world.openLoaded();
        QLineEdit *field = world.search();
        QCOMPARE(field->placeholderText(), QStringLiteral("Search teams..."));
        auto *clear = field->findChild<QAction *>(QStringLiteral("teamSearchClear"));
        QVERIFY(!clear->isVisible());

        // Focus is set here so that the check after the controller's notification can tell whether
        // the rebuild took it away.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("25"));
        // The digits match anywhere in the number: "25" starts 254 and sits inside 1251, but does
        // not occur in 1678.
        QCOMPARE(world.cardNumbers(), (QList<qint64>{254, 1251}));
        QVERIFY(clear->isVisible());
        QTest::keyClicks(field, QStringLiteral("4"));
        QCOMPARE(world.cardNumbers(), QList<qint64>{254});
        // The chip counts the matches, not the whole list, and its wording has no singular.
        QCOMPARE(world.chipText(), QStringLiteral("1 teams"));

        // Any notification of the controller rebuilds the list, never the field.
        world.controller->setCorrections(world.controller->sessionWork(), {});
        // Compares pointers: a new field with the same text would lose the cursor and focus of
        // someone typing.
        QCOMPARE(world.search(), field);
        QCOMPARE(field->text(), QStringLiteral("254"));
        QVERIFY(field->hasFocus());
        QCOMPARE(world.cardNumbers(), QList<qint64>{254});

        field->clear();
        // Matches the city "San Jose" in spite of the capitals; neither the number nor the
        // nickname of 254 contains these words.
        QTest::keyClicks(field, QStringLiteral("SAN JOSE"));
        QCOMPARE(world.cardNumbers(), QList<qint64>{254});
        QTest::keyClicks(field, QStringLiteral("x"));
        // The notice differs from "No teams loaded", since teams are there and the search has
        // ruled them out.
        QCOMPARE(world.emptyText(), QStringLiteral("No teams match your search"));
        QCOMPARE(world.chipText(), QStringLiteral("0 teams"));

        clear->trigger();
        QCOMPARE(field->text(), QString());
        QVERIFY(!clear->isVisible());
        QCOMPARE(world.cardNumbers(), (QList<qint64>{254, 1251, 1678}));
    }

    // 45 teams: pages of 20, 20 and 5; a reload or a new search goes back to the first page.
    void pagesOfTwenty()
    {
        TeamsWorld world;
        world.selectEvent(numberedTeams(45), numberedTeams(45));
        world.openLoaded();
        QCOMPARE(world.chipText(), QStringLiteral("45 teams"));
        QCOMPARE(world.cardNumbers().size(), 20);
        QCOMPARE(world.cardNumbers().first(), 1);
        QCOMPARE(world.pagerRange(), QStringLiteral("1\u201320 of 45"));
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_teams_tab"));

        world.pager()->nextButton()->click();
        // Asks for the bar again, as the first click may have replaced it. Two steps lead from 1
        // to 20 over 21 to 40 to the last five.
        world.pager()->nextButton()->click();
        QCOMPARE(world.cardNumbers(), (QList<qint64>{41, 42, 43, 44, 45}));
        QCOMPARE(world.pagerRange(), QStringLiteral("41\u201345 of 45"));
        QVERIFY(!world.pager()->nextButton()->isEnabled());

        world.tab->findChild<QToolButton *>(QStringLiteral("teamsReload"))->click();
        // Counts the request of the first load as well, so two means that the button has sent its
        // own.
        QTRY_COMPARE(world.backend().countOf("GET", kTeamsPath), 2);
        QTRY_COMPARE(world.pagerRange(), QStringLiteral("1\u201320 of 45"));
        QVERIFY(!world.isLoading());

        world.pager()->nextButton()->click();
        QCOMPARE(world.cardNumbers().first(), 21);
        // Each nickname reads "Team n", so the search keeps all 45 teams. The return from page two
        // to the first therefore comes from the new search itself and not from a shorter list.
        QTest::keyClicks(world.search(), QStringLiteral("team"));
        QCOMPARE(world.pagerRange(), QStringLiteral("1\u201320 of 45"));
        QCOMPARE(world.cardNumbers().first(), 1);
    }

    void detailSheet_data()
    {
        QTest::addColumn<EventTeam>("subject");
        QTest::addColumn<bool>("fullName");
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<QStringList>("rows");

        EventTeam full = team(1678, QStringLiteral("Citrus Circuits"), QStringLiteral("Davis"));
        full.nameFull = QStringLiteral("Citrus Circuits & the Valley Sponsors");
        full.stateProv = QStringLiteral("CA");
        full.country = QStringLiteral("USA");
        full.rookieYear = 2005;
        full.robotName = QStringLiteral("Rocket");
        // Markup on purpose: the row must show the tags as characters, which the text format check
        // in detailSheet also covers.
        full.website = QStringLiteral("<b>https://example.org</b>");
        QTest::newRow("everything known") << full << true << true
                                          << QStringList{"Location: Davis, CA, USA", "Rookie Yr: 2005", "Robot: Rocket",
                                                         "Website: <b>https://example.org</b>"};

        EventTeam sparse = team(9000, QStringLiteral("Same Name"));
        // A full name equal to the nickname adds nothing, so the sheet is expected to leave its
        // label out.
        sparse.nameFull = QStringLiteral("Same Name");
        QTest::newRow("same name, nothing else") << sparse << false << false << QStringList{};
    }
    void detailSheet()
    {
        QFETCH(EventTeam, subject);
        QFETCH(bool, fullName);
        QFETCH(bool, subtitle);
        QFETCH(QStringList, rows);
        TeamsWorld world;
        world.selectEvent({subject}, {subject});
        world.openLoaded();
        // The subtitle is tested for existence, not for text: a card without one has no such
        // widget at all.
        QCOMPARE(world.card(subject.teamNumber)->findChild<QWidget *>(QStringLiteral("teamCardSubtitle")) != nullptr,
                 subtitle);

        BottomSheet *sheet = world.openDetail(subject.teamNumber);
        QVERIFY(sheet);
        QWidget *content = sheet->content();
        QCOMPARE(content->findChild<QLabel *>(QStringLiteral("teamDetailAvatar"))->text(),
                 QString::number(subject.teamNumber));
        QCOMPARE(content->findChild<ElidedLabel *>(QStringLiteral("teamDetailNickname"))->text(), subject.nickname);
        QCOMPARE(content->findChild<QWidget *>(QStringLiteral("teamDetailNameFull")) != nullptr, fullName);
        QCOMPARE(detailRows(sheet), rows);
        // QLabel guesses the format by default and would render a text such as "<b>" as markup.
        // Labels without text are passed over, as they have nothing to interpret.
        for (QLabel *label : content->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        if (fullName)
            saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("event_team_detail"));
    }

    // The full name under the nickname takes two lines at most; a conversation's last text one.
    void longTextIsCutOnItsLastLine_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::newRow("one line") << 1;
        QTest::newRow("two lines") << 2;
    }
    void longTextIsCutOnItsLastLine()
    {
        QFETCH(int, maxLines);
        ElidedLabel label(QStringLiteral("Citrus Circuits and the\nMany Generous Valley Sponsors of the Year"),
                          maxLines);
        // At 140 pixels the text needs more than two lines, so both rows have something to cut;
        // the height leaves ample space and is not what limits the lines.
        label.resize(140, 200);
        const QStringList lines = label.shownText().split(QLatin1Char('\n'));
        // With one line allowed, the line break inside the text must not survive either, or the
        // split would yield two parts.
        QCOMPARE(lines.size(), maxLines);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        for (const QString &line : lines)
            QVERIFY(label.fontMetrics().horizontalAdvance(line) <= 140);
        QCOMPARE(label.heightForWidth(140), maxLines * label.fontMetrics().lineSpacing());

        ElidedLabel fits(QStringLiteral("Short"), maxLines);
        fits.resize(140, 200);
        // A text that fits stays whole, without an ellipsis, and takes the height of one line even
        // where two are allowed.
        QCOMPARE(fits.shownText(), QStringLiteral("Short"));
        QCOMPARE(fits.heightForWidth(140), fits.fontMetrics().lineSpacing());
    }

    void pitReport_data()
    {
        QTest::addColumn<bool>("scoutingVisible");
        QTest::newRow("scouting tab shown") << true;
        QTest::newRow("scouting tab hidden") << false;
    }
    void pitReport()
    {
        QFETCH(bool, scoutingVisible);
        QStringList permissions = kAllViews;
        if (!scoutingVisible)
            permissions.removeAll(QStringLiteral("view_scouting"));
        TeamsWorld world(permissions);
        world.selectEvent({team(1678, QStringLiteral("Citrus Circuits"))},
                          {team(1678, QStringLiteral("Citrus Circuits"))});
        world.openLoaded();
        // Starts from a tab other than scouting, so that both outcomes can be told apart: 1 after
        // a move, 3 when the page stays.
        world.navigator().setTabIndex(3);

        BottomSheet *sheet = world.openDetail(1678);
        QVERIFY(sheet);
        // The click may delete the sheet at once or just mark it finished. The guard makes both
        // readable without touching a dead pointer.
        QPointer<BottomSheet> guard(sheet);
        auto *pit = sheet->content()->findChild<QPushButton *>(QStringLiteral("teamPitReportButton"));
        QCOMPARE(pit->text(), QStringLiteral("Pit Report"));
        pit->click();
        QVERIFY(!guard || guard->isFinished());
        QCOMPARE(world.navigator().pendingScoutTeamNumber(), std::optional<QString>(QStringLiteral("1678")));
        // A pit report belongs to no match, so the team is handed over with an unset match number.
        // The request is left with the navigator even when the scouting tab is hidden.
        QCOMPARE(world.navigator().pendingScoutMatchNumber(), std::optional<QString>());
        QVERIFY(world.navigator().pendingScoutIsPit());
        QCOMPARE(world.navigator().tabIndex(), scoutingVisible ? 1 : 3);
    }

    void mentionSharesTheTeam()
    {
        TeamsWorld world;
        StandInChat chat(world.backend());
        chat.setConversations(QJsonArray{StandInChat::conversation(QStringLiteral("c1"), StandInChat::at(1))});
        const EventTeam mentioned = team(1678, QStringLiteral("Example Robotics"));
        world.selectEvent({mentioned}, {mentioned});
        world.openLoaded();
        // The conversations are loaded before the sheet opens, so that the share sheet has a row
        // to click.
        runTask(world.chatService.loadConversations(world.chatService.sessionNow()));

        BottomSheet *detail = world.openDetail(1678);
        QPointer<BottomSheet> guard(detail);
        auto *mention = detail->content()->findChild<QPushButton *>(QStringLiteral("teamMentionButton"));
        QCOMPARE(mention->text(), QStringLiteral("Mention"));
        mention->click();
        QVERIFY(!guard || guard->isFinished());
        // Looked up by its content's name, since the team sheet may still be among the window's
        // children at this point.
        BottomSheet *share = openSheet(world.window.get(), QStringLiteral("shareToChatSheet"));
        QVERIFY(share);

        QTest::mouseClick(shown<QWidget>(share->content(), QStringLiteral("shareConversationRow")).first(),
                          Qt::LeftButton);
        // The message is sent asynchronously; its confirmation is the sign that the post was
        // answered and the recorded requests can be read.
        QTRY_COMPARE(snackText(world.window.get()), QStringLiteral("Shared to Team Chat"));
        const QList<RecordedRequest> posts =
            world.backend().requestsTo("POST", QStringLiteral("/api/chat/conversations/c1/messages"));
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = posts.first().json().object();
        // The team travels as an embed alone: the key for text must be missing, not merely empty.
        QVERIFY(!body.contains(QStringLiteral("content")));
        QCOMPARE(body.value("embeds").toArray(), QJsonArray{teamShareEmbedJson(mentioned)});
    }

private:
    // Spells out the expected embed by hand, so a change to the format sent shows up as a failure.
    // The id is a string although the team number is an integer: 1678 gives "1678" and the title
    // "Team 1678".
    static QJsonObject teamShareEmbedJson(const EventTeam &t)
    {
        return QJsonObject{
            {"object_type", "team_ref"},
            {"object_id", QString::number(t.teamNumber)},
            {"snapshot", QJsonObject{{"title", QStringLiteral("Team %1").arg(t.teamNumber)}, {"nickname", t.nickname}}},
            {"display_order", 0}};
    }
};

// Creates the QApplication that the widgets need before the slots run. The moc output is included
// below because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TstEventTeamsTab)
#include "tst_event_teams_tab.moc"
