// The chat page: the team and terms gates, the opening sequence against the stand-in, one or
// two panes by width, which conversation is open and where the focus goes as it opens or closes,
// the new-chat flow and what it shows on failure, and the mention keys and labels handed to the
// chat.
#include "chat_page_world.h"

#include "services/chat_connection.h"
#include "widgets/kit/keyboard_focus.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives a real chat page inside a ChatPageWorld, against a scripted backend, and checks the view
// shown, the open conversation, the keyboard focus and the requests sent. Each test builds its own
// world, sets up the member with member(), seeds any conversations, and only then opens the page
// at a chosen width. Most then wait for opened() before they look at the page, once the terms are
// settled. The helpers look up the panel and its controls anew at each call, because opening a
// conversation or changing the width can replace the panel.
QWidget *panelOf(ChatPage *page) { return page->messagePanel(); }
// Empty while no panel is open, so QTRY_COMPARE can poll it before the panel exists and a
// comparison with an id then simply does not match yet.
QString panelId(ChatPage *page)
{
    return page->messagePanel() ? page->messagePanel()->property("conversationId").toString() : QString();
}
// isVisible() also takes the label's parents into account, so a prompt inside a hidden pane counts
// as not shown.
bool promptShown(ChatPage *page)
{
    auto *prompt = page->findChild<QLabel *>(QStringLiteral("chatSelectPrompt"));
    return prompt && prompt->isVisible();
}

// Two conversations of the team besides its team chat: "older" and "newer" (latest message).
void seedTwoConversations(ChatPageWorld &w)
{
    QJsonObject older = StandInChat::conversation(QStringLiteral("older"), StandInChat::at(1), "group_chat");
    older.insert(QStringLiteral("title"), QStringLiteral("Pit crew"));
    older.insert(QStringLiteral("last_message"),
                 StandInChat::message(QStringLiteral("m1"), QStringLiteral("older"), StandInChat::at(2), "hello"));
    QJsonObject newer = StandInChat::conversation(QStringLiteral("newer"), StandInChat::at(3), "direct_message");
    newer.insert(QStringLiteral("last_message"),
                 StandInChat::message(QStringLiteral("m2"), QStringLiteral("newer"), StandInChat::at(9), "latest"));
    // The key tests lean on "newer" standing above "older" in the list: Tab from the New chat
    // button must land on "newer", and Down from there on "older".
    w.chat.setConversations({newer, older});
}

// Qt reports a focus widget only while a window of the application is active, so the focus tests
// call this before they set or read the focus. It throws because a failed QVERIFY here would
// return from this helper alone and let the test carry on without an active window.
void activate(ChatPageWorld &w)
{
    installKeyboardFocus(*qApp);
    w.window->activateWindow();
    if (!QTest::qWaitForWindowActive(w.window.get()))
        throw std::runtime_error("the window did not become active");
}

QWidget *focused() { return QApplication::focusWidget(); }

// Null without a panel or without the field in it. A pointer kept from an earlier call may belong
// to a panel since replaced, so ask again after each change. The tests that use it pass
// send_messages to member().
QWidget *composeFieldOf(ChatPage *page)
{
    return page->messagePanel() ? page->messagePanel()->findChild<QWidget *>(QStringLiteral("composeField")) : nullptr;
}

// Empty when the focus is on anything but a row, so comparing with an id proves both that a row
// has the focus and which one.
QString focusedRow()
{
    auto *tile = qobject_cast<ConversationTile *>(focused());
    return tile ? tile->conversationId() : QString();
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot ending in _data as the source of rows
// for its namesake. As each run makes a new world, no conversation, stored acceptance or request
// carries over from one to the next.
class TstChatPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Declining finishes the page's initialization but leaves it on the terms view, with no chat
    // request and no socket. Accepting later from that view must do all that accepting at once
    // would have done.
    void declinedTermsConnectNothingUntilAccepted()
    {
        ChatPageWorld w;
        w.member(false);
        ChatPage *page = w.openPage(800);
        // The terms sheet has no answer yet, so the page is still waiting at this point.
        QCOMPARE(page->view(), ChatPage::View::loading);
        QVERIFY(w.answerTerms("legalDecline"));
        QTRY_COMPARE(page->view(), ChatPage::View::terms);
        QVERIFY(page->isInitialized());
        QVERIFY(!LegalWebViewModal::hasAccepted(w.prefs));
        // Nothing signals that a request was not made, so a fixed wait gives one started by
        // mistake the time to show up before the checks for none.
        QTest::qWait(50);
        QCOMPARE(w.chatRequests(), QStringList());
        QCOMPARE(w.backend().chatSocket().connectionCount(), 0);
        QVERIFY(!w.chatService.connection().hasSocket());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("chatTermsTitle"))->isVisible());

        // "Review & Accept Terms": accepted, stored, and the page opens the chat.
        page->findChild<QPushButton *>(QStringLiteral("chatReviewTerms"))->click();
        QVERIFY(w.answerTerms("legalAccept"));
        QVERIFY(LegalWebViewModal::hasAccepted(w.prefs));
        QVERIFY(ChatPageWorld::opened(page));
        QCOMPARE(page->view(), ChatPage::View::chat);
        // Then the open conversation's messages may follow.
        QCOMPARE(w.chatRequests().mid(0, 2), (QStringList{"GET /api/chat/conversations", "GET /api/chat/unread"}));
        QTRY_VERIFY(w.chatService.isConnected());
        // Exactly one connection: the declined round opened none, and accepting opens the socket
        // once.
        QCOMPARE(w.backend().chatSocket().connectionCount(), 1);
    }

    // Accepted by keys, on opening or by "Review & Accept Terms", the terms give way to the chat
    // with the focus and its ring on the first conversation's row, where the member goes on (not
    // on whatever control of the window came next).
    void acceptingTheTermsByKeysStartsOnTheChat_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("review");
        QTest::newRow("one pane, on opening") << 400 << false;
        QTest::newRow("two panes, on opening") << 800 << false;
        QTest::newRow("one pane, review") << 400 << true;
    }
    void acceptingTheTermsByKeysStartsOnTheChat()
    {
        QFETCH(int, width);
        QFETCH(bool, review);
        ChatPageWorld w;
        w.member(false);
        ChatPage *page = w.openPage(width);
        activate(w);
        // Answers the sheet as a keyboard user would: the button gets the focus with a Tab reason
        // and Return presses it. The buttons are tried only once the text has loaded. Waiting for
        // the sheet to go matters in the review case, where the next call must find the second
        // sheet and not the one just answered.
        const auto accept = [&w](const char *button) {
            QTRY_VERIFY(w.legalSheet());
            auto *modal = w.legalSheet()->findChild<LegalWebViewModal *>();
            QTRY_VERIFY(!modal->isLoading());
            auto *answer = w.legalSheet()->findChild<QAbstractButton *>(QString::fromLatin1(button));
            answer->setFocus(Qt::TabFocusReason);
            QTest::keyClick(answer, Qt::Key_Return);
            QTRY_VERIFY(!w.legalSheet());
        };
        // This case goes through two sheets: the one on opening is declined, then the button on
        // the terms view brings up another, which the shared call below accepts.
        if (review) {
            accept("legalDecline");
            QTRY_COMPARE(page->view(), ChatPage::View::terms);
            auto *again = page->findChild<QPushButton *>(QStringLiteral("chatReviewTerms"));
            again->setFocus(Qt::TabFocusReason);
            QTest::keyClick(again, Qt::Key_Return);
        }
        accept("legalAccept");
        QVERIFY(ChatPageWorld::opened(page));
        // Nothing was seeded, so the first row is the team chat. The row exists only after the
        // conversations have loaded, hence the retry.
        QTRY_COMPARE(focusedRow(), QStringLiteral("team-chat"));
        QCOMPARE(focusRingTarget(), focused());
    }

    // The order is socket first, then conversations, then unread counts. The final state could not
    // show this, so each request is labelled at the moment it arrives.
    void acceptedOnOpeningConnectsThenLoadsConversationsThenUnread()
    {
        ChatPageWorld w;
        w.member(false);
        // Whether the socket was already opening when each chat request came.
        QStringList seen;
        // Connected before the page opens, so that not even the first request is missed.
        const auto watch = QObject::connect(&w.backend(), &sim::Server::requestReceived, &w.backend(),
                                            [&](const sim::Request &r) {
            if (r.path.startsWith(QLatin1String("/api/chat")))
                seen.append(r.path + (w.chatService.connection().hasSocket() ? " after connect" : " before connect"));
        });
        ChatPage *page = w.openPage(800);
        QVERIFY(w.answerTerms("legalAccept"));
        QVERIFY(ChatPageWorld::opened(page));
        QVERIFY(LegalWebViewModal::hasAccepted(w.prefs));
        // Only the first two entries are compared, as further chat requests may follow once a
        // conversation opens.
        QCOMPARE(seen.mid(0, 2),
                 (QStringList{"/api/chat/conversations after connect", "/api/chat/unread after connect"}));
        QCOMPARE(page->view(), ChatPage::View::chat);
        QVERIFY(page->listShown());
        QTRY_VERIFY(page->conversationList()->listView()->tileFor(QStringLiteral("team-chat")));
        // The handler writes to "seen", which is declared after the world and so destroyed before
        // it. Disconnecting here keeps a request that comes during the teardown from reaching a
        // dead list.
        QObject::disconnect(watch);
    }

    // The second false leaves the member without a team. The notice shows at once, while the terms
    // sheet is still unanswered, and it outranks the terms view: declining ends the initialization
    // but the view stays noTeam.
    void withoutTeamOnlyTheNoticeYetTheTermsStillAsk()
    {
        ChatPageWorld w;
        w.member(false, false);
        ChatPage *page = w.openPage(800);
        QCOMPARE(page->view(), ChatPage::View::noTeam);
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("chatNoTeam"))->isVisible());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("chatNoTeam"))->text(),
                 QStringLiteral("Join or create a team to use chat."));
        QVERIFY(w.answerTerms("legalDecline"));
        QTRY_VERIFY(page->isInitialized());
        QCOMPARE(page->view(), ChatPage::View::noTeam);
    }

    // The two widths lie on either side of the limit: 600 is the smallest that gives two panes,
    // and 599 already gives one.
    void panesByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("600 gives two panes") << 600 << true;
        QTest::newRow("599 gives one") << 599 << false;
    }
    void panesByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        ChatPageWorld w;
        w.member(true);
        seedTwoConversations(w);
        ChatPage *page = w.openPage(width);
        QVERIFY(ChatPageWorld::opened(page));
        QCOMPARE(page->isWide(), wide);
        QVERIFY(page->listShown());
        if (wide) {
            // Two panes: the most recently active conversation opens, highlighted in the list.
            QTRY_COMPARE(panelId(page), QStringLiteral("newer"));
            QTRY_COMPARE(page->conversationList()->width(), 300);
            QVERIFY(page->findChild<QWidget *>(QStringLiteral("chatPaneDivider"))->isVisible());
            QVERIFY(!panelOf(page)->findChild<QToolButton *>(QStringLiteral("chatBack")));
            QTRY_VERIFY(page->conversationList()->listView()->tileFor(QStringLiteral("newer"))->isSelected());
            // The service must agree with the page on which conversation is active, so both are
            // checked here and in the case with one pane.
            QCOMPARE(w.chatService.activeConversationId(), std::optional<QString>(QStringLiteral("newer")));
        } else {
            // One pane: the list alone, nothing open until a row is tapped.
            QTest::qWait(20);
            QVERIFY(!panelOf(page));
            QCOMPARE(page->selectedConversationId(), std::nullopt);
            QCOMPARE(w.chatService.activeConversationId(), std::nullopt);
        }
    }

    void twoPanesWithoutConversationsAskToSelect()
    {
        ChatPageWorld w;
        w.member(true);
        // Replaces the default list, from which the page would open a conversation by itself and
        // so never show the prompt.
        w.chat.setConversations({});
        ChatPage *page = w.openPage(900);
        QVERIFY(ChatPageWorld::opened(page));
        QVERIFY(page->isWide());
        QVERIFY(promptShown(page));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("chatSelectPrompt"))->text(),
                 QStringLiteral("Select a conversation"));
        QVERIFY(page->conversationList()->showsEmptyView());
        QVERIFY(!panelOf(page));
    }

    // Follows one conversation through tap, back, widening and narrowing. Going back clears the
    // selection and the service's active conversation but not the memory of what was open, and
    // widening then draws on that memory.
    void onePaneOpensOnTapAndGoesBack()
    {
        ChatPageWorld w;
        w.member(true);
        seedTwoConversations(w);
        ChatPage *page = w.openPage(480);
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_VERIFY(page->conversationList()->listView()->tileFor(QStringLiteral("older")));
        ConversationTile *tile = page->conversationList()->listView()->tileFor(QStringLiteral("older"));
        QTest::mouseClick(tile, Qt::LeftButton);
        // Compared without a retry: the panel must be there by the time the click returns.
        QCOMPARE(panelId(page), QStringLiteral("older"));
        QVERIFY(!page->listShown());
        QCOMPARE(w.chatService.activeConversationId(), std::optional<QString>(QStringLiteral("older")));
        auto *back = panelOf(page)->findChild<QToolButton *>(QStringLiteral("chatBack"));
        QVERIFY(back);
        back->click();
        QVERIFY(page->listShown());
        QCOMPARE(page->selectedConversationId(), std::nullopt);
        QCOMPARE(w.chatService.activeConversationId(), std::nullopt);

        // Widening the window opens a conversation: the one remembered.
        w.window->resize(900, 700);
        // "newer" has the latest message, so getting "older" shows that the remembered
        // conversation goes before the most recent one.
        QTRY_COMPARE(panelId(page), QStringLiteral("older"));
        // Narrowing again keeps it open, now with a way back.
        w.window->resize(480, 700);
        // "older" is open before and after the resize, so its id cannot tell when the narrowing is
        // done. The back button can, as the panel has one only with a single pane.
        QTRY_VERIFY(panelOf(page) && panelOf(page)->findChild<QToolButton *>(QStringLiteral("chatBack")));
        QCOMPARE(panelId(page), QStringLiteral("older"));
    }

    // With one pane, a conversation opened from the list by keys takes the focus to where the
    // member writes in it; back from it, the focus is on its row again.
    void onePaneByKeysFocusesTheComposeFieldThenTheRow()
    {
        ChatPageWorld w;
        w.member(true, true, {}, {QStringLiteral("send_messages")});
        seedTwoConversations(w);
        ChatPage *page = w.openPage(480);
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_VERIFY(page->conversationList()->listView()->tileFor(QStringLiteral("older")));
        activate(w);
        // The New chat button is the last stop before the rows, so one Tab from it enters the list
        // at its first row.
        page->conversationList()->newChatButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focusedRow(), QStringLiteral("newer"));
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(focusedRow(), QStringLiteral("older"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(panelId(page), QStringLiteral("older"));
        QVERIFY(composeFieldOf(page));
        QCOMPARE(focused(), composeFieldOf(page));
        QTest::keyClicks(focused(), QStringLiteral("hi"));
        // The keys went to whatever had the focus, so finding the text here shows that the field
        // really takes typing.
        QCOMPARE(qobject_cast<QPlainTextEdit *>(composeFieldOf(page))->toPlainText(), QStringLiteral("hi"));

        auto *back = panelOf(page)->findChild<QToolButton *>(QStringLiteral("chatBack"));
        back->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(back, Qt::Key_Space);
        QVERIFY(page->listShown());
        QCOMPARE(focusedRow(), QStringLiteral("older"));
    }

    // With two panes, Return on another row opens it and the focus stays on the rows; Return on
    // the row of the conversation already open goes on to its compose field, where what is typed
    // lands.
    void twoPanesReturnOnTheOpenRowGoesToTheComposeField()
    {
        ChatPageWorld w;
        w.member(true, true, {}, {QStringLiteral("send_messages")});
        seedTwoConversations(w);
        ChatPage *page = w.openPage(900);
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_COMPARE(panelId(page), QStringLiteral("newer"));
        activate(w);
        // Puts the focus on the row without opening it: "newer" stays open until Return is
        // pressed.
        page->conversationList()->listView()->focusConversation(QStringLiteral("older"), Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_COMPARE(panelId(page), QStringLiteral("older"));
        QCOMPARE(focusedRow(), QStringLiteral("older"));
        QTest::keyClick(focused(), Qt::Key_Return);
        // The second Return leaves the open conversation as it is and moves only the focus.
        QCOMPARE(panelId(page), QStringLiteral("older"));
        QVERIFY(composeFieldOf(page));
        QCOMPARE(focused(), composeFieldOf(page));
        QTest::keyClicks(focused(), QStringLiteral("hi"));
        QCOMPARE(qobject_cast<QPlainTextEdit *>(composeFieldOf(page))->toPlainText(), QStringLiteral("hi"));
    }

    // After a group chat is made the member writes in it: the focus goes from the New chat
    // button, where the sheet gave it back, to the new conversation's compose field.
    void aNewGroupChatTakesTheFocusToItsComposeField_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("one pane") << 480;
        QTest::newRow("two panes") << 900;
    }
    void aNewGroupChatTakesTheFocusToItsComposeField()
    {
        QFETCH(int, width);
        ChatPageWorld w;
        w.member(true, true, {}, {QStringLiteral("send_messages")});
        ChatPage *page = w.openPage(width);
        QVERIFY(ChatPageWorld::opened(page));
        activate(w);
        page->conversationList()->newChatButton()->setFocus(Qt::TabFocusReason);
        page->showNewChatSheet(NewChatMode::groupChat);
        QTRY_VERIFY(w.newChatSheet());
        NewChatSheet *sheet = w.newChatSheet();
        sheet->tapMember(QStringLiteral("u2"));
        sheet->tapMember(QStringLiteral("u3"));
        sheet->groupNameField()->setText(QStringLiteral("Pit crew"));
        sheet->submitGroup();
        QTRY_COMPARE(page->selectedConversationId(), std::optional<QString>(QStringLiteral("conv-1")));
        QVERIFY(composeFieldOf(page));
        // Closing the sheet first hands the focus back to the New chat button, so the compose
        // field may get it a moment later.
        QTRY_COMPARE(focused(), composeFieldOf(page));
    }

    // Narrowed to one pane, the list goes and the open conversation's panel is made anew (with
    // its way back): the focus in either goes on to the new panel's compose field, not to the
    // window's first control.
    void narrowedToOnePaneTheFocusStaysInTheConversation_data()
    {
        QTest::addColumn<bool>("onRow");
        QTest::newRow("from the compose field") << false;
        QTest::newRow("from the open row") << true;
    }
    void narrowedToOnePaneTheFocusStaysInTheConversation()
    {
        QFETCH(bool, onRow);
        ChatPageWorld w;
        w.member(true, true, {}, {QStringLiteral("send_messages")});
        seedTwoConversations(w);
        ChatPage *page = w.openPage(900);
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_COMPARE(panelId(page), QStringLiteral("newer"));
        activate(w);
        if (onRow)
            page->conversationList()->listView()->focusConversation(QStringLiteral("newer"), Qt::TabFocusReason);
        else
            composeFieldOf(page)->setFocus(Qt::TabFocusReason);
        QWidget *before = focused();
        // Without a focused widget before the resize, the last check could not tell a focus that
        // was carried over from one newly given.
        QVERIFY(before);
        w.window->resize(480, 700);
        QTRY_VERIFY(panelOf(page) && panelOf(page)->findChild<QToolButton *>(QStringLiteral("chatBack")));
        // The field is looked up again, so this is the one in the new panel. No retry: the focus
        // must have moved by the time the back button exists.
        QCOMPARE(focused(), composeFieldOf(page));
    }

    // What was open last outlives the page, as each openPage() here makes a new one. "older" is
    // chosen because the page would open "newer" by itself, so only memory explains its return.
    // With one pane the memory is not used and the list shows alone.
    void returningReopensTheRememberedOnlyWithTwoPanes()
    {
        ChatPageWorld w;
        w.member(true);
        seedTwoConversations(w);
        ChatPage *page = w.openPage(900);
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_COMPARE(panelId(page), QStringLiteral("newer"));
        page->selectConversation(QStringLiteral("older"));
        QCOMPARE(panelId(page), QStringLiteral("older"));

        page = w.openPage(900); // the tab chosen again: a new page
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_COMPARE(panelId(page), QStringLiteral("older"));

        page = w.openPage(480);
        QVERIFY(ChatPageWorld::opened(page));
        QTest::qWait(20);
        QVERIFY(page->listShown());
        QVERIFY(!panelOf(page));
    }

    // When a reload drops the open conversation, the page moves on to the latest one left, even
    // with one pane, where going back to the list might be expected. Here "newer" at time 3 goes
    // before the team chat at time 0.
    void openConversationLeavingTheListOpensTheLatest()
    {
        ChatPageWorld w;
        w.member(true);
        seedTwoConversations(w);
        ChatPage *page = w.openPage(480);
        QVERIFY(ChatPageWorld::opened(page));
        page->selectConversation(QStringLiteral("older"));
        // The next load no longer lists it.
        QJsonObject newer = StandInChat::conversation(QStringLiteral("newer"), StandInChat::at(3), "direct_message");
        w.chat.setConversations({newer, StandInChat::conversation(QStringLiteral("team-chat"), StandInChat::at(0))});
        runTask(page->refreshConversations());
        QTRY_COMPARE(panelId(page), QStringLiteral("newer"));
    }

    // Two ways to have nobody to offer: a roster of the member alone, and a teammate whose only
    // name is a space, which counts as no name.
    void noTeammatesNoSheet_data()
    {
        QTest::addColumn<QList<RosterMember>>("roster");
        QTest::newRow("only the member") << QList<RosterMember>{ChatPageWorld::defaultRoster().first()};
        QTest::newRow("others without names")
            << QList<RosterMember>{ChatPageWorld::defaultRoster().first(),
                                   rosterEntry(QStringLiteral("u2"), QStringLiteral(" "), QString())};
    }
    void noTeammatesNoSheet()
    {
        QFETCH(QList<RosterMember>, roster);
        ChatPageWorld w;
        w.member(true, true, roster);
        ChatPage *page = w.openPage(800);
        QVERIFY(ChatPageWorld::opened(page));
        page->showNewChatSheet(NewChatMode::groupChat);
        // The message is awaited first, so that the missing sheet is judged after the page has
        // decided and not merely before a sheet could open.
        QTRY_COMPARE(w.snackText(), QStringLiteral("No teammate usernames available yet."));
        QVERIFY(!w.newChatSheet());
    }

    void newDirectMessageOpensIt()
    {
        ChatPageWorld w;
        w.member(true);
        ChatPage *page = w.openPage(800);
        QVERIFY(ChatPageWorld::opened(page));
        page->showNewChatSheet(NewChatMode::directMessage);
        QTRY_VERIFY(w.newChatSheet());
        NewChatSheet *sheet = w.newChatSheet();
        // The member themself is not offered.
        QCOMPARE(sheet->shownMemberIds(), (QStringList{"u2", "u3"}));
        // For a direct message one tap creates the conversation at once; a group needs its members
        // and then submitGroup().
        sheet->tapMember(QStringLiteral("u3"));
        QTRY_COMPARE(page->selectedConversationId(), std::optional<QString>(QStringLiteral("conv-1")));
        QCOMPARE(panelId(page), QStringLiteral("conv-1"));
        const auto posts = w.backend().requestsTo("POST", QStringLiteral("/api/chat/conversations"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().jsonObject()->value(QStringLiteral("kind")).toString(),
                 QStringLiteral("direct_message"));
        QTRY_VERIFY(page->conversationList()->listView()->tileFor(QStringLiteral("conv-1")));
    }

    // The server's detail "Exception: Members must be teammates" must reach the member as "Members
    // must be teammates", while the open conversation stays open. The same request also shows how
    // a blank group name is sent.
    void failedCreationShowsItsTextWithoutExceptionPrefix()
    {
        ChatPageWorld w;
        w.member(true);
        ChatPage *page = w.openPage(800);
        QVERIFY(ChatPageWorld::opened(page));
        // The page opens a conversation by itself a little after loading. Waiting for it keeps
        // that from changing the selection between "before" and the later comparison.
        QTRY_VERIFY(page->selectedConversationId());
        const std::optional<QString> before = page->selectedConversationId();
        w.backend().setReply("POST", QStringLiteral("/api/chat/conversations"),
                             ScriptedReply::json(400, QByteArray("{\"detail\":\"Exception: Members must be teammates\"}")));
        page->showNewChatSheet(NewChatMode::groupChat);
        QTRY_VERIFY(w.newChatSheet());
        NewChatSheet *sheet = w.newChatSheet();
        sheet->tapMember(QStringLiteral("u2"));
        sheet->tapMember(QStringLiteral("u3"));
        sheet->groupNameField()->setText(QStringLiteral("   "));
        sheet->submitGroup();
        QTRY_COMPARE(w.snackText(), QStringLiteral("Members must be teammates"));
        QCOMPARE(page->selectedConversationId(), before);
        const auto posts = w.backend().requestsTo("POST", QStringLiteral("/api/chat/conversations"));
        // One request only: a refused creation is not sent again. This also makes sure that there
        // is a first request to read below.
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = *posts.first().jsonObject();
        // A name of three spaces counts as none, so the title must be absent or null and never the
        // spaces. On failure the body itself is printed.
        QVERIFY2(!body.contains(QStringLiteral("title")) || body.value(QStringLiteral("title")).isNull(),
                 posts.first().body.constData());
    }

    // The page gives the chat two things drawn from the roster: labels for everyone, and mention
    // keys for the member. Labels follow each change, but keys are handed over only when the
    // member's own set differs from the one handed over before.
    void mentionKeysOnlyWhenChangedLabelsEveryTime()
    {
        ChatPageWorld w;
        AppController &controller = w.member(true);
        ChatPage *page = w.openPage(800);
        QVERIFY(ChatPageWorld::opened(page));
        QTRY_COMPARE(w.chatService.knownUserLabels().value(QStringLiteral("u2")), QStringLiteral("Bo"));
        QStringList keys = w.chatService.mentionKeys();
        // Sorted because the order of the keys is not part of what is checked.
        keys.sort();
        QCOMPARE(keys, (QStringList{"ann.lee", "ann_lee"}));

        // Someone else sets other keys; redraws with an unchanged set leave them alone.
        w.chatService.setMentionKeys({QStringLiteral("other")});
        QCoreApplication::processEvents();
        RosterMember bo = ChatPageWorld::defaultRoster().at(1);
        bo.displayName = QStringLiteral("Bo Renamed");
        // Adding an entry whose id is already in the roster updates it, so "u2" changes its name
        // and no third teammate appears.
        runTask(controller.addRosterMember(controller.sessionWork(), bo));
        QTRY_COMPARE(w.chatService.knownUserLabels().value(QStringLiteral("u2")), QStringLiteral("Bo Renamed"));
        // Checked only after the new label has arrived, which proves that the page did react to
        // the roster change and still left the keys alone.
        QCOMPARE(w.chatService.mentionKeys(), QStringList{"other"});

        // A changed own entry changes the keys, and they are handed over.
        RosterMember me = ChatPageWorld::defaultRoster().at(0);
        me.displayName = QStringLiteral("Annie");
        runTask(controller.addRosterMember(controller.sessionWork(), me));
        // The key is the new display name in lower case, "Annie" giving "annie". Its arrival also
        // shows that the marker did not stop the page from handing over a set that changed.
        QTRY_VERIFY(w.chatService.mentionKeys().contains(QStringLiteral("annie")));
    }
};

// Supplies main() with a QApplication, which the widgets and the qApp in activate() need. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstChatPage)
#include "tst_chat_page.moc"
