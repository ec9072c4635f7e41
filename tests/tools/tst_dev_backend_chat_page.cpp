// The chat page against the stand-in backend program, as two members of the demo team: the
// captain and a newcomer who registered and joined with the code. Each accepts the terms on
// the chat tab and sees the conversation list; the captain starts a direct conversation and a
// group chat from the new-chat sheet, and the newcomer sees them arrive.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "backend_sim/demo_team.h"
#include "dev_backend_app.h"
#include "screens/chat/chat_page.h"
#include "screens/chat/conversation_list_panel.h"
#include "screens/chat/conversation_list_view.h"
#include "screens/chat/conversation_tile.h"
#include "screens/chat/new_chat_sheet.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"
#include "widgets/chat/message_bubble.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/legal_web_content.h"
#include "widgets/legal_web_view_modal.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Milliseconds, as an upper limit for steps that go through the server. The waits end as soon as
// their condition holds, so a large value costs time only on failure.
constexpr int kLong = 20000;

// The member's app in a shell of its own window, on the chat tab.
struct Screen {
    // The shell works on the scope of the given app, so the app must outlive the Screen. In the
    // test both apps are declared before their screens.
    explicit Screen(DevBackendApp &app, QSize size)
        : shell(app.scope)
    {
        shell.resize(size);
        shell.show();
    }
    // This is null as long as another page is current, which is why the test waits for it after
    // navigating to the tab.
    ChatPage *page() const { return qobject_cast<ChatPage *>(shell.currentPage()); }
    Shell shell;
};

// The function waits in three steps: for the sheet to appear, for its document to load, and for
// the sheet to be gone after the click. It returns false when one of them runs out of time or the
// document fails to load.
bool acceptTerms(QWidget *window)
{
    // A QPointer turns null when its object is deleted. The last wait relies on that to see that
    // the sheet has closed; a plain pointer would dangle.
    QPointer<BottomSheet> sheet;
    if (!QTest::qWaitFor([&] { return (sheet = window->findChild<BottomSheet *>(QStringLiteral("legalSheet"))); },
                         kLong))
        return false;
    auto *modal = sheet->findChild<LegalWebViewModal *>();
    if (!QTest::qWaitFor([modal] { return !modal->isLoading(); }, kLong) || modal->loadFailed())
        return false;
    sheet->findChild<QAbstractButton *>(QStringLiteral("legalAccept"))->click();
    return QTest::qWaitFor([&] { return !sheet; }, kLong);
}

// The tile is looked up anew on each call and may not exist yet, so callers first wait for a
// result that is not null and then read its preview or title.
ConversationTile *tileFor(ChatPage *page, const QString &id)
{
    return page->conversationList()->listView()->tileFor(id);
}

QString conversationOfKind(const ChatService &chat, const QString &kind)
{
    // The first conversation of the kind wins, which is enough because the test creates one direct
    // conversation and one group. An empty string means none yet, and the test polls for that to
    // change.
    for (const ChatConversation &c : chat.conversations())
        if (c.kind == kind)
            return c.id;
    return QString();
}

} // namespace

// Both apps live in this one process, but each has its own preferences, services and window. What
// one does reaches the other through the server, so the order of the steps below is the order in
// which each can see the other's work.
class TstDevBackendChatPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoMembersOfTheDemoTeam()
    {
        // The theme is applied before any widget is built, so the screenshots do not depend on the
        // style of the machine.
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        // Both scoped bases last until the slot ends. They are declared after the server and so
        // are undone before it stops.
        ScopedApiBase base(server.base());
        // The legal documents come from the same program under /docs, so accepting the terms needs
        // no outside network.
        QUrl documents = server.base();
        documents.setPath(QStringLiteral("/docs"));
        ScopedDocumentsBase documentsBase(documents);

        // The newcomer registers and joins with the code.
        DevBackendApp newcomer;
        runTask(newcomer.controller.bootstrap());
        QCOMPARE(int(runTask(newcomer.member.auth.registerAccount(QStringLiteral("ada.e2e"),
                                                                  QStringLiteral("staple-gun-42")))
                         .type),
                 int(AuthResultType::success));
        // Registering and joining go straight to the services, past the controller. The
        // performAuthSync that follows is what makes the controller aware of the account and its
        // team.
        QVERIFY(runTask(newcomer.member.sync.joinTeam(newcomer.member.auth.sessionWork(), sim::DemoTeam::joinCode,
                                                      QStringLiteral("Ada Ekdahl")))
                    .success);
        runTask(newcomer.controller.performAuthSync(newcomer.controller.sessionWork()));
        QVERIFY(newcomer.controller.currentTeam());

        // The captain signs in; the roster now holds the newcomer too.
        DevBackendApp captain;
        runTask(captain.controller.bootstrap());
        QCOMPARE(int(runTask(captain.member.auth.login(sim::DemoTeam::ownerLogin, sim::DemoTeam::ownerPassword)).type),
                 int(AuthResultType::success));
        runTask(captain.controller.performAuthSync(captain.controller.sessionWork()));
        // The figure counts the newcomer, so joining has to happen before the captain's sync.
        QCOMPARE(captain.controller.roster().size(), 13);

        // The captain, two panes: terms, then the list with the team chat open.
        Screen wide(captain, QSize(1000, 720));
        // The shell is 1000 pixels wide here, which gives the page two panes. The newcomer's, at
        // 480, gets one.
        captain.scope.navigator().navigateToTab(QStringLiteral("chat"));
        QTRY_VERIFY(wide.page());
        QVERIFY(acceptTerms(wide.shell.window()));
        // The acceptance is stored in the captain's own preferences, so the newcomer is asked
        // again later.
        QVERIFY(LegalWebViewModal::hasAccepted(captain.prefs));
        QTRY_VERIFY_WITH_TIMEOUT(wide.page()->isInitialized(), kLong);
        ChatPage *page = wide.page();
        QCOMPARE(page->view(), ChatPage::View::chat);
        QVERIFY(page->isWide());
        const QString teamChat = conversationOfKind(captain.chat, QStringLiteral("team_chat"));
        QVERIFY(!teamChat.isEmpty());
        QTRY_VERIFY(tileFor(page, teamChat));
        // With two panes the team conversation is selected without a click. With one pane nothing
        // is selected until a tile is clicked.
        QTRY_COMPARE(page->selectedConversationId(), std::optional<QString>(teamChat));
        // The demo team's chat has a conversation going.
        QCOMPARE(tileFor(page, teamChat)->preview(), QStringLiteral("Intake is fixed and tested. Ready for 31."));

        // A direct message to the newcomer from the sheet.
        page->showNewChatSheet(NewChatMode::directMessage);
        NewChatSheet *sheet = nullptr;
        // The assignment is part of the condition, so the search is repeated until the sheet
        // exists and the pointer can be used afterwards.
        QTRY_VERIFY((sheet = wide.shell.window()->findChild<NewChatSheet *>()));
        // The search is for the login name; the newcomer joined under the name "Ada Ekdahl". The
        // filter must leave exactly her entry.
        sheet->searchField()->setText(QStringLiteral("ada.e2e"));
        QCOMPARE(sheet->shownMemberIds(), QStringList{newcomer.member.userId()});
        QVERIFY(
            saveScreenshot(wide.shell.window(), QStringLiteral("dev-backend"), QStringLiteral("chat_new_dm_sheet")));
        // For a direct message the tap alone starts the conversation. In the group sheet below,
        // taps gather members and nothing is created until submitGroup.
        sheet->tapMember(newcomer.member.userId());
        QTRY_VERIFY_WITH_TIMEOUT(!conversationOfKind(captain.chat, QStringLiteral("direct_message")).isEmpty(), kLong);
        const QString direct = conversationOfKind(captain.chat, QStringLiteral("direct_message"));
        QTRY_COMPARE(page->selectedConversationId(), std::optional<QString>(direct));
        // The message is sent before the newcomer opens the chat tab. That is why it is both the
        // preview and an unread message there.
        runTask(
            captain.chat.sendMessage(captain.chat.sessionNow(), direct, {}, QStringLiteral("Welcome aboard, Ada!")));

        // A group chat with two teammates, named.
        page->showNewChatSheet(NewChatMode::groupChat);
        QTRY_VERIFY((sheet = wide.shell.window()->findChild<NewChatSheet *>()));
        sheet->tapMember(newcomer.member.userId());
        sheet->tapMember(QStringLiteral("demo-lead"));
        sheet->groupNameField()->setText(QStringLiteral("Strategy huddle"));
        QVERIFY(
            saveScreenshot(wide.shell.window(), QStringLiteral("dev-backend"), QStringLiteral("chat_new_group_sheet")));
        sheet->submitGroup();
        QTRY_VERIFY_WITH_TIMEOUT(!conversationOfKind(captain.chat, QStringLiteral("group_chat")).isEmpty(), kLong);
        const QString group = conversationOfKind(captain.chat, QStringLiteral("group_chat"));
        QTRY_COMPARE(page->selectedConversationId(), std::optional<QString>(group));
        // The tile can appear before its title is right, so both are polled together, with the
        // null check first.
        QTRY_VERIFY(tileFor(page, group) && tileFor(page, group)->title() == QStringLiteral("Strategy huddle"));
        QVERIFY(saveScreenshot(wide.shell.window(), QStringLiteral("dev-backend"), QStringLiteral("chat_two_panes")));

        // The newcomer, one pane: terms, then the list with all three, unread marked.
        Screen narrow(newcomer, QSize(480, 760));
        newcomer.scope.navigator().navigateToTab(QStringLiteral("chat"));
        QTRY_VERIFY(narrow.page());
        QVERIFY(acceptTerms(narrow.shell.window()));
        QTRY_VERIFY_WITH_TIMEOUT(narrow.page()->isInitialized(), kLong);
        ChatPage *theirs = narrow.page();
        QVERIFY(!theirs->isWide());
        QVERIFY(theirs->listShown());
        // The newcomer created none of these three conversations; they come from the server when
        // the page loads.
        QTRY_VERIFY_WITH_TIMEOUT(tileFor(theirs, direct) && tileFor(theirs, group) && tileFor(theirs, teamChat), kLong);
        QCOMPARE(tileFor(theirs, direct)->preview(), QStringLiteral("Welcome aboard, Ada!"));
        // A bold title marks the conversation as unread.
        QVERIFY(tileFor(theirs, direct)->isTitleBold());
        QCOMPARE(theirs->selectedConversationId(), std::nullopt);
        QVERIFY(saveScreenshot(narrow.shell.window(), QStringLiteral("dev-backend"), QStringLiteral("chat_one_pane")));

        // A real mouse click is used so that the tile's own handling is covered. In a single pane,
        // opening a conversation replaces the list.
        QTest::mouseClick(tileFor(theirs, direct), Qt::LeftButton);
        QCOMPARE(theirs->selectedConversationId(), std::optional<QString>(direct));
        QVERIFY(!theirs->listShown());
        // The open conversation shows the captain's message in the message panel.
        const auto shownTexts = [&] {
            QStringList texts;
            // The panel may not be there right after the click. The list is then empty and the
            // surrounding wait simply tries again.
            if (QWidget *panel = theirs->messagePanel())
                for (MessageBubble *bubble : panel->findChildren<MessageBubble *>())
                    texts.append(bubble->message().content.value_or(QString()));
            return texts;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts().contains(QStringLiteral("Welcome aboard, Ada!")), kLong);
        QVERIFY(
            saveScreenshot(narrow.shell.window(), QStringLiteral("dev-backend"), QStringLiteral("chat_one_pane_open")));
    }
};

// Widgets need a QApplication, which the guiless variant of this macro does not provide.
QTEST_MAIN(TstDevBackendChatPage)
#include "tst_dev_backend_chat_page.moc"
