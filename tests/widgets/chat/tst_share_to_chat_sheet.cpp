// Posting one event or team into a conversation: loading the conversations when none are known,
// the list to pick from, and the message that goes out.
#include "screenshots.h"
#include "../../screens/shell/shell_world.h"
#include "stand_in_chat.h"
#include "stand_in_world.h"
#include "backend_sim/chat.h"
#include "backend_sim/teams.h"

#include "logic/chat_embeds.h"
#include "widgets/kit/elided_label.h"
#include "widgets/chat/share_to_chat_sheet.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/keyboard_focus.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Both the address of the list and the stem of the message address: posts() and the scripted late
// POST append "/<id>/messages" to it.
const QString kConversations = QStringLiteral("/api/chat/conversations");
const QString kUnread = QStringLiteral("/api/chat/unread");

QJsonObject conversation(const QString &id, const QString &kind, int at, const QString &title = QString(),
                         const std::optional<QString> &lastText = std::nullopt)
{
    QJsonObject c = StandInChat::conversation(id, StandInChat::at(at), kind);
    if (!title.isEmpty())
        c.insert(QStringLiteral("title"), title);
    // Tests presence, not emptiness: std::nullopt adds no last_message at all, while a null
    // QString adds a message with empty text. The "c3" conversation in
    // knownConversationsOpenAtOnce() relies on that difference.
    if (lastText)
        c.insert(QStringLiteral("last_message"),
                 StandInChat::message(id + QStringLiteral("-m"), id, StandInChat::at(at), *lastText));
    return c;
}

ChatEmbed sampleEventEmbed()
{
    EventData event;
    event.eventCode = QStringLiteral("2025abcd");
    event.name = QStringLiteral("Sample Regional");
    // The result is dereferenced unchecked, which holds only because these are fixed, valid dates.
    event.startDate = *DateTime::fromFields(2025, 3, 20, 9, 0, 0, 0, false);
    event.endDate = *DateTime::fromFields(2025, 3, 22, 9, 0, 0, 0, false);
    return eventShareEmbed(event);
}

struct ShareWorld : ShellWorld {
    StandInChat chat{backend()};
    std::unique_ptr<QWidget> window;
    QPointer<QWidget> card;

    // Clearing the requests comes last, so that calls made while signing in and showing the window
    // never count in chatCalls().
    ShareWorld()
    {
        signIn();
        // Every test starts from an empty conversation list.
        chat.setConversations({});
        window = std::make_unique<QWidget>();
        window->resize(700, 600);
        // The window owns the card. The QPointer turns null when a test deletes the card early,
        // and the window then no longer has it as a child to delete.
        card = new QLabel(QStringLiteral("The card that shares"), window.get());
        window->show();
        // A failed QVERIFY would by default only return from the constructor and let the test body
        // run on, so this throws instead.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the window was not shown");
        backend().clearRequests();
    }

    // What the server holds; with `known` the chat service has loaded it already.
    void conversations(const QJsonArray &list, bool known)
    {
        chat.setConversations(list);
        if (known) {
            // The load runs to its end before the requests are cleared, so whatever chatCalls()
            // reports afterwards was caused by the share itself. Without `known` the service stays
            // empty and the share has to fetch.
            runTask(chatService.loadConversations(chatService.sessionNow()));
            backend().clearRequests();
        }
    }

    // The session is read at the moment of the call, so after a change of member the share runs
    // under the new one.
    void share(const ChatEmbed &embed = sampleEventEmbed())
    {
        showShareToChatSheet(card, &chatService, chatService.sessionNow(), embed);
    }

    // Finds the open share sheet among the window's descendants, or null. A dismissed sheet can
    // still exist as a child for a while, so finished ones are skipped; the content's object name
    // tells this sheet from any other bottom sheet.
    BottomSheet *sheet() const
    {
        for (BottomSheet *s : window->findChildren<BottomSheet *>())
            if (!s->isFinished() && s->content() && s->content()->objectName() == QLatin1String("shareToChatSheet"))
                return s;
        return nullptr;
    }
    // Empty when no sheet is open, so a test must have seen the sheet before it calls first() on
    // the result. Rows come in child order, which the tests take as the order of the list.
    QList<QWidget *> rows() const
    {
        BottomSheet *s = sheet();
        return s ? s->content()->findChildren<QWidget *>(QStringLiteral("shareConversationRow")) : QList<QWidget *>();
    }
    static QString titleOf(QWidget *row)
    {
        return row->findChild<ElidedLabel *>(QStringLiteral("shareConversationTitle"))->text();
    }
    // Gives an empty string both when there is no snack bar host and when nothing is showing, so
    // comparing with QString() means "no message on screen".
    QString snackText() const
    {
        SnackBarHost *host = SnackBarHost::of(window.get());
        return host && host->current() ? host->current()->text() : QString();
    }
    // The chat calls made, as "GET /api/chat/unread".
    QStringList chatCalls()
    {
        QStringList calls;
        for (const RecordedRequest &r : backend().requests())
            if (r.path.startsWith(QLatin1String("/api/chat/")))
                calls.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
        return calls;
    }
    QList<RecordedRequest> posts(const QString &conversationId)
    {
        return backend().requestsTo("POST",
                                    kConversations + QLatin1Char('/') + conversationId + QStringLiteral("/messages"));
    }
};

} // namespace

// Each test builds its own ShareWorld on the stack, so conversations, recorded requests and snack
// bars do not carry over from one to the next.
class TstShareToChatSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    // Known conversations: the sheet opens before any network call, one row per conversation in
    // the service's order, titled and iconed by kind, with the last text on one line.
    void knownConversationsOpenAtOnce()
    {
        ShareWorld world;
        // Each entry covers a different case: c1 has a two-line last text, c2 no last message, c3
        // a title and a last message with empty text, and c4, written out by hand, is an untitled
        // thread whose object_type yields the title "event thread".
        world.conversations(
            {conversation("c1", "team_chat", 40, QString(),
                          QStringLiteral("See you at the pits\nand bring the spare battery")),
             conversation("c2", "direct_message", 30),
             conversation("c3", "group_chat", 20, QStringLiteral("Drive Team"), QString()),
             QJsonObject{
                 {"id", "c4"}, {"kind", "thread"}, {"object_type", "event"}, {"created_at", StandInChat::at(10)}}},
            true);
        world.share();
        // Checked without running the event loop in between, so the sheet has to be created within
        // the call to share().
        QVERIFY(world.sheet());
        QVERIFY(world.chatCalls().isEmpty());
        QCOMPARE(world.sheet()->content()->findChild<QLabel *>(QStringLiteral("shareSheetTitle"))->text(),
                 QStringLiteral("Share to Chat"));

        // The expected order is read from the service, so the test does not repeat its sorting
        // rule. The set comparison further down then pins the actual titles, which this comparison
        // alone would not.
        QStringList expected;
        for (const ChatConversation &c : world.chatService.conversations())
            expected.append(c.displayTitle());
        QStringList titles;
        QHash<QString, QString> icons;
        QHash<QString, QString> subtitles;
        for (QWidget *row : world.rows()) {
            const QString title = ShareWorld::titleOf(row);
            titles.append(title);
            icons.insert(
                title,
                row->findChild<QLabel *>(QStringLiteral("shareConversationAvatar"))->property("iconName").toString());
            // A row may lack the subtitle label altogether. Such rows are left out of the hash, so
            // its keys name exactly the rows that have one.
            if (auto *sub = row->findChild<ElidedLabel *>(QStringLiteral("shareConversationSubtitle")))
                subtitles.insert(title, sub->shownText());
        }
        QCOMPARE(titles, expected);
        QCOMPARE(QSet<QString>(titles.begin(), titles.end()),
                 (QSet<QString>{"Team Chat", "Direct Message", "Drive Team", "event thread"}));
        QCOMPARE(icons,
                 (QHash<QString, QString>{{"Team Chat", "chat_bubble"},
                                          {"Direct Message", "person"},
                                          {"Drive Team", "groups"},
                                          {"event thread", "attachment"}}));
        // Only a last message with text gives a subtitle, and it stays on one line.
        QCOMPARE(subtitles.keys(), QStringList{QStringLiteral("Team Chat")});
        QVERIFY(!subtitles.value(QStringLiteral("Team Chat")).contains(QLatin1Char('\n')));
        // Only the start is compared, which leaves room for the rest to be cut to the row's width.
        QVERIFY(subtitles.value(QStringLiteral("Team Chat")).startsWith(QStringLiteral("See you at the pits")));
        saveScreenshot(world.window.get(), QStringLiteral("screens"), QStringLiteral("share_to_chat_sheet"));
    }

    void noConversationsAnywhere()
    {
        ShareWorld world;
        world.share();
        // The world starts with an empty server list, so the load succeeds and still leaves
        // nothing to pick; the wait lets that reply arrive.
        QTRY_COMPARE(world.snackText(), QStringLiteral("No conversations available to share yet."));
        QVERIFY(!world.sheet());
        // Connecting opens nothing yet; then the list and the unread counts, one after the other.
        QCOMPARE(world.chatCalls(), (QStringList{"GET " + kConversations, "GET " + kUnread}));
    }

    void unknownConversationsAreLoadedFirst()
    {
        ShareWorld world;
        world.conversations({conversation("c1", "team_chat", 1)}, false);
        world.share();
        // The event loop has not run since share(), so no reply can have arrived and the sheet
        // must still be missing. The QTRY_VERIFY below is what lets the list come in.
        QVERIFY(!world.sheet());
        QTRY_VERIFY(world.sheet());
        QCOMPARE(world.rows().size(), 1);
        QCOMPARE(ShareWorld::titleOf(world.rows().first()), QStringLiteral("Team Chat"));
        QCOMPARE(world.chatCalls(), (QStringList{"GET " + kConversations, "GET " + kUnread}));
    }

    // The previous member's conversations are gone after a sign-out, so the next member can
    // neither see nor post to them.
    void anotherMemberSeesOnlyTheirOwnConversations()
    {
        ShareWorld world;
        // The constructor scripted an empty list for this address. With that reply in place both
        // members would get the same answer, whatever the simulation holds.
        world.backend().clearReply("GET", kConversations); // the server's own lists, per member
        sim::Simulation &sim = world.backend().sim();
        // This group names u1 and u3 but not u2, so it must be missing from the list once u2 has
        // signed in.
        sim.chat().addConversation("ann-cy", kStandInTeamId, "group_chat", StandInChat::at(1), "Ann and Cy",
                                   {"u1", "u3"});
        sim.teams().addTeam("Others", "1111", "OTHER1", "team-other");
        sim.teams().addMember("u2", "team-other", AppRole::scout);
        runTask(world.chatService.loadConversations(world.chatService.sessionNow()));
        QCOMPARE(world.chatService.conversations().size(), 2);

        runTask(world.make().factoryReset()); // what signing out runs
        QVERIFY(world.chatService.conversations().isEmpty());
        world.signIn("u2");
        world.share();
        QTRY_VERIFY(world.sheet());
        QCOMPARE(world.rows().size(), 1);
        // One row alone could also be a leftover from the first member; the workspace id shows
        // that it belongs to the second member's team.
        QCOMPARE(world.chatService.conversations().constFirst().workspaceId, QString("team-other"));
    }

    void cardGoneBeforeTheConversationsArrive()
    {
        ShareWorld world;
        world.conversations({conversation("c1", "team_chat", 1)}, false);
        // Same content as the list set above, only 150 ms late, which leaves time to delete the
        // card while the request is under way.
        ScriptedReply late = ScriptedReply::json(
            200, QJsonDocument(QJsonObject{{"conversations", QJsonArray{conversation("c1", "team_chat", 1)}}}));
        late.delay = std::chrono::milliseconds(150);
        world.backend().queueReply("GET", kConversations, late);
        world.share();
        delete world.card;
        // The unread call follows the list call, so seeing it means the list has arrived and the
        // load has moved on. The short wait after it gives a wrongly opened sheet or snack bar
        // time to appear.
        QTRY_COMPARE(world.backend().countOf("GET", kUnread), 1);
        QTest::qWait(50);
        QVERIFY(!world.sheet());
        QCOMPARE(world.snackText(), QString());
        QCOMPARE(world.posts(QStringLiteral("c1")).size(), 0);
    }

    // All rows use the id "c1" because the test looks for the post there. Untitled conversations
    // are confirmed by the name of their kind, titled ones by their title.
    void pickingSendsTheEmbedAlone_data()
    {
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<QString>("snack");
        QTest::newRow("team chat without title")
            << conversation("c1", "team_chat", 1) << QStringLiteral("Shared to Team Chat");
        QTest::newRow("direct message without title")
            << conversation("c1", "direct_message", 1) << QStringLiteral("Shared to Direct Message");
        QTest::newRow("titled group") << conversation("c1", "group_chat", 1, QStringLiteral("Drive Team"))
                                      << QStringLiteral("Shared to Drive Team");
    }
    void pickingSendsTheEmbedAlone()
    {
        QFETCH(QJsonObject, target);
        QFETCH(QString, snack);
        ShareWorld world;
        world.conversations({target}, true);
        const ChatEmbed embed = sampleEventEmbed();
        world.share(embed);
        // Picking a row may delete the sheet or only mark it finished, so a QPointer is held and
        // the check after the click accepts either.
        QPointer<BottomSheet> sheet = world.sheet();
        QVERIFY(sheet);
        QTest::mouseClick(world.rows().first(), Qt::LeftButton);
        QVERIFY(!sheet || sheet->isFinished());

        // The confirmation comes after the send, so once it shows, the POST is already among the
        // recorded requests.
        QTRY_COMPARE(world.snackText(), snack);
        const QList<RecordedRequest> posts = world.posts(QStringLiteral("c1"));
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = posts.first().json().object();
        // The key must be absent, not merely empty. The embeds array must then equal the one embed
        // that was shared, with nothing beside it.
        QVERIFY(!body.contains(QStringLiteral("content")));
        QCOMPARE(body.value(QStringLiteral("embeds")).toArray(), QJsonArray{embed.toJson()});
    }

    // Opened by key, the sheet starts on the first conversation with its ring; Down goes on to the
    // next (ringed too) and Enter shares there.
    void rowsByKeys()
    {
        // Installed on the application object, not on the world, so it outlasts this test's
        // window.
        installKeyboardFocus(*qApp);
        ShareWorld world;
        world.conversations({conversation("c1", "team_chat", 40), conversation("c2", "group_chat", 30, "Pit crew")},
                            true);
        auto *button = new QPushButton(QStringLiteral("Share"), world.window.get());
        button->show();
        // The card is the context object, so the connection ends when the card is destroyed.
        QObject::connect(button, &QPushButton::clicked, world.card, [&world] { world.share(); });
        world.window->activateWindow();
        // QApplication::focusWidget() reports a widget only in an active window, so the focus
        // checks below depend on this.
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        // The Tab reason makes this count as keyboard focus; the sheet is then opened by key as
        // well, which is the case where the ring is expected.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_VERIFY(world.sheet());
        const QList<QWidget *> rows = world.rows();
        QCOMPARE(rows.size(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), rows.first());
        QCOMPARE(focusRingTarget(), rows.first());
        QTest::keyClick(rows.first(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows.last());
        QCOMPARE(focusRingTarget(), rows.last());
        // Which conversation comes second is left to the service: its title is read from the row,
        // and the posts of both ids are added up to show that exactly one went out.
        const QString second = ShareWorld::titleOf(rows.last());
        QTest::keyClick(rows.last(), Qt::Key_Return);
        QTRY_COMPARE(world.snackText(), QStringLiteral("Shared to ") + second);
        QCOMPARE(world.posts(QStringLiteral("c1")).size() + world.posts(QStringLiteral("c2")).size(), 1);
    }

    void dismissingSendsNothing()
    {
        ShareWorld world;
        world.conversations({conversation("c1", "team_chat", 1)}, true);
        world.share();
        QVERIFY(world.sheet());
        QTest::keyClick(world.sheet(), Qt::Key_Escape);
        // Needs no wait, because sheet() ignores a sheet as soon as it is finished, even if the
        // widget still exists. The 50 ms that follow are there to catch a stray POST or snack bar.
        QVERIFY(!world.sheet());
        QTest::qWait(50);
        QCOMPARE(world.posts(QStringLiteral("c1")).size(), 0);
        QCOMPARE(world.snackText(), QString());
    }

    // The message still goes out, but nobody is left to read a confirmation.
    void cardGoneBeforeTheSendEnds()
    {
        ShareWorld world;
        world.conversations({conversation("c1", "team_chat", 1)}, true);
        ScriptedReply late =
            ScriptedReply::json(201, QJsonDocument(StandInChat::message("m-9", "c1", StandInChat::at(2))));
        late.delay = std::chrono::milliseconds(150);
        world.backend().queueReply("POST", kConversations + QStringLiteral("/c1/messages"), late);
        world.share();
        QTest::mouseClick(world.rows().first(), Qt::LeftButton);
        delete world.card;
        QTRY_COMPARE(world.posts(QStringLiteral("c1")).size(), 1);
        // Longer than the 150 ms delay of the reply, so the send has ended by the time the snack
        // bar is checked. A shorter wait would pass without testing anything.
        QTest::qWait(250);
        QCOMPARE(world.snackText(), QString());
    }

    // Two rows should stay under the cap and thirty should exceed it, so both outcomes of the
    // minimum are exercised.
    void listHeightIsCapped_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two rows") << 2;
        QTest::newRow("thirty rows") << 30;
    }
    void listHeightIsCapped()
    {
        QFETCH(int, count);
        ShareWorld world;
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(conversation(QStringLiteral("c%1").arg(i), "team_chat", i, QStringLiteral("Room %1").arg(i)));
        world.conversations(list, true);
        world.share();
        QVERIFY(world.sheet());
        // Lets pending layout work finish before the heights are read.
        QCoreApplication::processEvents();
        auto *area = world.sheet()->findChild<QScrollArea *>(QStringLiteral("shareConversationList"));
        const int rowsHeight = area->widget()->sizeHint().height();
        // At the window's 600 pixels this gives 330: a shorter list takes its own height, a longer
        // one stops at 330 and scrolls.
        const int cap = int(world.window->height() * 0.55);
        QCOMPARE(area->height(), std::min(rowsHeight, cap));
        // Guards the data itself: if row heights changed so that both counts fell on the same side
        // of the cap, the comparison above would still pass but test only one case.
        QCOMPARE(rowsHeight > cap, count == 30);
    }
};

QTEST_MAIN(TstShareToChatSheet)
#include "tst_share_to_chat_sheet.moc"
