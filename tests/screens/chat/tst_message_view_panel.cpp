// The message panel over the stand-in: what it shows, the viewport it reports, older pages,
// sending, editing, deleting and retrying, and jumping to a replied-to message.
#include "chat_panel_world.h"
#include "screenshots.h"

#include "backend_sim/chat_socket.h"
#include "widgets/chat/chat_app_bar.h"
#include "widgets/chat/message_bubble.h"
#include "widgets/chat/compose_bar.h"
#include "widgets/chat/compose_field.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The path is compared by its start only, so "/api/chat/messages/m4" would also match m40. The
// tests that ask for m4 use a history of four messages.
QList<RecordedRequest> requests(StandInBackend &backend, const QByteArray &method, const QString &pathStart)
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : backend.requests())
        if (r.method == method && r.path.startsWith(pathStart))
            out.append(r);
    return out;
}

} // namespace

// Two orders meet in these tests. The panel's rows() run from newest to oldest, so first() is the
// latest message, while getMessages() of the service runs from oldest to newest. List offsets grow
// from the newest end, so maxOffset() is the oldest point that can be reached so far.
class TstMessageViewPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyConversation()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open();
        QVERIFY(panel.emptyState()->isVisible());
        // With no messages the panel still counts as showing the latest, so it offers no jump, and
        // there is nothing to mark as read.
        QVERIFY(panel.isShowingLatestMessages());
        QVERIFY(!panel.jumpButton()->isVisible());
        QVERIFY(requests(w.backend(), "POST", "/api/chat/conversations/c1/read").isEmpty());
        QCOMPARE(panel.appBar()->title(), w.chatService.conversations().first().displayTitle());
        QVERIFY(!panel.reconnectingBanner()->isVisible());
        QVERIFY(panel.composeBar()->isVisible());
        QVERIFY(!panel.findChild<QLabel *>(QStringLiteral("chatReadOnlyNote"))->isVisible());
    }

    void rowsAreBuiltAsTheyComeOnScreen()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(50));
        QCOMPARE(panel.rows().size(), 50);
        // rows() holds a model for every loaded message, but widgets are made only for some of
        // them. The bounds are wide because the number built depends on row heights and on the
        // size of the view.
        const int built = panel.messageList()->builtCount();
        QVERIFY2(built > 3 && built < 40, qPrintable(QString::number(built)));
        // The newest is lowest; the oldest opens its day with a separator.
        QVERIFY(panel.messageList()->visibleRow("m50"));
        QVERIFY(!panel.messageList()->visibleRow("m1"));
        QVERIFY(panel.rows().last().daySeparator);
        // Another message changes one row, not the others.
        QPointer<QWidget> m49 = panel.messageList()->builtRow("m49");
        w.chat.setHistory("c1", ChatPanelWorld::history(51));
        runTask(w.chatService.loadMessages(w.chatService.sessionNow(), "c1", std::nullopt, QStringLiteral("m50")));
        QTRY_COMPARE(panel.rows().size(), 51);
        // The pointer would be null if the old row had been deleted, and the comparison would fail
        // if another widget had taken its place. Together they show that the row of m49 was left
        // alone.
        QVERIFY(m49 && panel.messageList()->builtRow("m49") == m49.data());
        QVERIFY(panel.messageList()->visibleRow("m51"));
    }

    void viewportAndReadAcks()
    {
        ChatPanelWorld w;
        // The socket is connected before the panel opens because the read acknowledgement is
        // looked for among the socket's frames further down.
        w.chatService.connectSocket(w.chatService.sessionNow());
        QVERIFY(waitUntil([&] { return w.chatService.isConnected(); }));
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(60), false);
        // Scrolled up before the first frame: nothing is marked read.
        panel.messageList()->setOffset(49);
        QTest::qWait(20);
        QVERIFY(panel.jumpButton()->isVisible());
        QVERIFY(!w.chatService.activeShowsLatest());
        // Clearing the frames makes the single READ_ACK counted below the one that scrolling down
        // causes.
        w.backend().chatSocket().clearFrames();
        QVERIFY(w.backend().chatSocket().framesOf("READ_ACK").isEmpty());
        // This is the edge of what counts as the latest messages: at offset 49 the jump button
        // shows and the service is told the newest are out of view, and at 48 both turn round and
        // the newest message is acknowledged.
        panel.messageList()->setOffset(48);
        QVERIFY(!panel.jumpButton()->isVisible());
        QVERIFY(w.chatService.activeShowsLatest());
        QTRY_COMPARE(w.backend().chatSocket().framesOf("READ_ACK").size(), 1);
        QCOMPARE(w.backend().chatSocket().framesOf("READ_ACK").first().value("message_id").toString(), QString("m60"));

        // Typing teammates, by their roster names, in the service's order.
        for (const char *user : {"u2", "u3", "u9-long-id"})
            w.backend().chatSocket().sendToAll("TYPING", {{"conversation_id", "c1"}, {"user_id", user}});
        QTRY_VERIFY(panel.typingLine()->isVisible());
        QVERIFY(panel.typingLine()->text().endsWith(" are typing..."));
        // Bo and Cy are on the roster. The third id is not, so its first eight characters,
        // "u9-long-", stand in for a name.
        for (const char *name : {"Bo", "Cy", "u9-long-"})
            QVERIFY2(panel.typingLine()->text().contains(name), qPrintable(panel.typingLine()->text()));
        // Three names joined by ", " make two separators, so nobody is listed twice or left out.
        QCOMPARE(panel.typingLine()->text().count(", "), 2);
        w.chatService.disconnectSocket();
    }

    void olderPagesAtTheOldestEnd()
    {
        ChatPanelWorld w;
        w.chat.setHistory("c1", ChatPanelWorld::history(80));
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(80));
        QCOMPARE(panel.rows().size(), 50); // the newest page
        // Scrolling up until the oldest end (row heights become known on the way).
        QTRY_VERIFY_WITH_TIMEOUT((panel.messageList()->setOffset(panel.messageList()->maxOffset()),
                                  panel.rows().size() == 80), 5000);
        // Of 80 messages the newest 50 are m31 to m80, so the first older page must be asked for
        // with m31, the oldest one held.
        const auto gets = requests(w.backend(), "GET", "/api/chat/conversations/c1/messages");
        QVERIFY(!gets.isEmpty());
        QCOMPARE(gets.first().queryValue("before"), QStringLiteral("m31"));
        QTRY_VERIFY(!panel.isLoadingOlder());
    }

    // Beyond the 200 the service keeps of the newest: every older page stays, one request per
    // page, none repeated, and none once the start of the history came.
    void scrollingUpReachesTheWholeHistory()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(500, 4));
        QCOMPARE(panel.rows().size(), 50);
        // The macro evaluates the whole expression on each attempt, so the list is scrolled again
        // every time, which it needs because maxOffset() grows as pages arrive. The outer
        // parentheses keep the comma inside one macro argument. Waiting for isLoadingOlder() to
        // end lets the last request finish before anything is counted.
        QTRY_VERIFY_WITH_TIMEOUT((panel.messageList()->setOffset(panel.messageList()->maxOffset()),
                                  w.chatService.reachedHistoryStart("c1") && !panel.isLoadingOlder()),
                                 20000);
        QCOMPARE(panel.rows().size(), 500);
        QCOMPARE(w.chatService.getMessages("c1").constFirst().id, QStringLiteral("m1"));
        for (int i = 0; i < 5; ++i) { // more scrolling at the top asks for nothing
            panel.messageList()->setOffset(panel.messageList()->maxOffset());
            QTest::qWait(10);
        }
        QStringList before;
        for (const RecordedRequest &r : requests(w.backend(), "GET", "/api/chat/conversations/c1/messages"))
            before << r.queryValue("before");
        QStringList expected;
        // The newest page is m451 to m500, so the first request names m451. Steps of 50 down to 1
        // give ten requests: nine pages for the 450 older messages, and one more, before m1, that
        // shows there is nothing left.
        for (int oldest = 451; oldest >= 1; oldest -= 50)
            expected << QStringLiteral("m%1").arg(oldest);
        QCOMPARE(before, expected); // m451, m401 ... m1: the last one came back empty
    }

    void sendTakesTextAndAttachmentsAtOnceAndAFailureKeepsThem()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(3));
        const ChatMessage quoted = w.chatService.getMessages("c1").first();
        panel.addReplyEmbed(quoted);
        // The refusal stays in place until clearReply() takes it away, so the send fails and the
        // retry further down can succeed.
        w.backend().setReply("POST", "/api/chat/conversations/c1/messages", ScriptedReply::json(500, QByteArray("{}")));
        ComposeBar *bar = panel.composeBar();
        QTest::keyClicks(bar->field(), "hello");
        // The returned task is not waited for. The checks that follow see the panel while the
        // request is still open, when the text and the attachment must already have left the
        // compose bar.
        bar->send();
        QCOMPARE(bar->text(), QString());
        QVERIFY(panel.pendingEmbeds().isEmpty());
        // Typed while the first message is still on its way. When that one fails, its text must
        // not be put back over this.
        QTest::keyClicks(bar->field(), "typed meanwhile");
        QTRY_VERIFY(!bar->isSending());
        QCOMPARE(bar->text(), QStringLiteral("typed meanwhile"));
        // A failed message still counts as pending, since the server has not accepted it, and that
        // is how its row is found here.
        const auto pending = std::find_if(panel.rows().cbegin(), panel.rows().cend(),
                                          [](const MessageRowModel &r) { return r.message.isPending(); });
        QVERIFY(pending != panel.rows().cend());
        // The row is copied because the panel changes its rows during the retry, and an iterator
        // into them would not outlast that.
        const MessageRowModel failed = *pending;
        QCOMPARE(failed.message.sendState, MessageSendState::failed);
        QCOMPARE(failed.message.content, std::optional<QString>("hello"));
        QCOMPARE(failed.message.embeds.size(), 1);
        // The backend refused this message, so it holds nothing that could be edited or deleted.
        QVERIFY(!failed.canEdit && !failed.canDelete);
        QWidget *row = panel.messageList()->builtRow(failed.message.id);
        QVERIFY(row);
        auto *retry = row->findChild<QAbstractButton *>("retryButton");
        QVERIFY(retry);
        w.backend().clearReply("POST", "/api/chat/conversations/c1/messages");
        retry->click();
        QTRY_VERIFY(std::none_of(panel.rows().cbegin(), panel.rows().cend(),
                                 [](const MessageRowModel &r) { return r.message.isPending(); }));
        // Three messages from the history and the one sent. The retry took the place of the
        // pending entry and did not add a second.
        QCOMPARE(w.chatService.getMessages("c1").size(), 4);
    }

    void editAndDelete()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(4));
        const MessageRowModel own = panel.rows().first(); // m4, Ann's
        QVERIFY(own.own && own.canEdit && own.canDelete);
        QVERIFY(!panel.rows().at(1).canEdit && !panel.rows().at(1).canDelete); // Bo's
        ComposeBar *bar = panel.composeBar();
        // Saving the text unchanged sends nothing and ends the edit.
        panel.startEdit(own.message);
        QCOMPARE(w.window->focusWidget(), bar->field());
        // The caret stands behind the last character, so typing continues the old text.
        QCOMPARE(bar->field()->textCursor().position(), bar->field()->length());
        runTask(bar->send());
        QVERIFY(!panel.editingMessageId());
        QVERIFY(requests(w.backend(), "PUT", "/api/chat/messages/m4").isEmpty());

        panel.startEdit(own.message);
        QCOMPARE(bar->text(), own.message.content.value());
        QVERIFY(!bar->attachButton()->isVisible());
        // startEdit() has filled the field with the old text. Without selecting it first, "fixed"
        // would be added to its end.
        bar->field()->selectAll();
        QTest::keyClicks(bar->field(), "fixed");
        runTask(bar->send());
        QCOMPARE(requests(w.backend(), "PUT", "/api/chat/messages/m4").size(), 1);
        QVERIFY(!panel.editingMessageId());
        QCOMPARE(bar->text(), QString());

        panel.confirmDelete(own.message);
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.window->findChild<ConfirmDialog *>()));
        QVERIFY(dialog->findChild<QLabel *>()); // the texts are plain labels
        QPushButton *remove = nullptr;
        // The button is found by its text, so renaming it in the dialog breaks this test.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == "Delete")
                remove = b;
        QVERIFY(remove);
        remove->click();
        QTRY_COMPARE(requests(w.backend(), "DELETE", "/api/chat/messages/m4").size(), 1);
    }

    // The edit's close mark: at once while the text is the message's own; once it was changed,
    // "Keep Editing" keeps the edit, its text and the focus, and "Discard" ends it sending nothing.
    void cancellingAChangedEditAsks()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(4));
        const ChatMessage own = panel.rows().first().message; // m4, Ann's
        ComposeBar *bar = panel.composeBar();
        auto *cancel = bar->findChild<QToolButton *>(QStringLiteral("cancelEdit"));
        // Finds a dialog that is on screen. One that was answered may stay a child of the window
        // for a while, and counting it would make the waits for the question to go away fail. The
        // search runs anew on each call, so it can be polled.
        const auto question = [&w] {
            ConfirmDialog *open = nullptr;
            for (ConfirmDialog *d : w.window->findChildren<ConfirmDialog *>())
                if (d->isVisible())
                    open = d;
            return open;
        };
        panel.startEdit(own);
        cancel->click();
        QVERIFY(!panel.editingMessageId());
        QVERIFY(!question());

        panel.startEdit(own);
        // The caret is at the end, so this adds to the original text, and the difference is what
        // makes the close mark ask.
        QTest::keyClicks(bar->field(), " (fixed)");
        const QString typed = bar->text();
        cancel->click();
        QTRY_VERIFY(question());
        QCOMPARE(question()->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(),
                 QStringLiteral("The edited message has not been saved and will be lost."));
        question()->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        QTRY_VERIFY(!question());
        QCOMPARE(panel.editingMessageId(), std::optional<QString>(own.id));
        QCOMPARE(bar->text(), typed);
        // The focus may come back only after the dialog has gone, so this waits for it instead of
        // checking once.
        QTRY_COMPARE(w.window->focusWidget(), bar->field());
        // Edit chosen on another message asks the same before it replaces the text.
        panel.startEdit(panel.rows().at(1).message);
        QTRY_VERIFY(question());
        question()->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        QTRY_VERIFY(!question());
        // Declining leaves the first edit untouched: the id is still that of m4, not of the
        // message chosen second, and the typed text is the same.
        QCOMPARE(panel.editingMessageId(), std::optional<QString>(own.id));
        QCOMPARE(bar->text(), typed);

        cancel->click();
        QTRY_VERIFY(question());
        question()->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QTRY_VERIFY(!panel.editingMessageId());
        QCOMPARE(bar->text(), QString());
        // No save may be sent on any path of this test, whether the edit was closed unchanged,
        // kept or discarded.
        QVERIFY(requests(w.backend(), "PUT", "/api/chat/messages/m4").isEmpty());
    }

    // A teammate who joined after the roster was read: their message makes the roster load
    // again, once for each author it does not name, and their name and initial show when it
    // comes; an author the new roster does not name either keeps the id's start.
    void aNewTeammateIsNamedWhenTheRosterComes()
    {
        ChatPanelWorld w;
        const QString dee = QStringLiteral("76a64b54-9f1e-4c2b-8a55-0d3e1f2a7b6c");
        QJsonArray roster;
        for (const RosterMember &m : {rosterMember("u1", "Ann", "ann"), rosterMember("u2", "Bo", "bo"),
                                      rosterMember("u3", "Cy", "cy"), rosterMember(dee, "Dee Park", "dee")})
            roster.append(m.toJson());
        QJsonObject account = StandInSync::defaultAccount();
        account.insert("permissions", QJsonArray::fromStringList(kAllViews + kChatPermissions));
        account.insert("roster", roster);
        w.setAccount(account);
        const auto message = [](const QString &id, int at, const QString &author) {
            return StandInChat::message(id, "c1", StandInChat::at(at), "hello from " + id, author);
        };
        MessageViewPanel &panel = w.open();
        QJsonArray history{message("m1", 1, "u2"), message("m2", 2, dee)};
        w.chat.setHistory("c1", history);
        runTask(w.chatService.loadMessages(w.chatService.sessionNow(), "c1"));
        // Gives the author line and the initials as one string, such as "Bo B". A row or line that
        // is not built yet gives an empty string, so the lambda can be polled while rows are made
        // again.
        const auto author = [&panel](const QString &id) {
            QWidget *row = panel.messageList()->builtRow(id);
            auto *bubble = row ? row->findChild<MessageBubble *>() : nullptr;
            auto *line = bubble ? bubble->findChild<ElidedLabel *>("authorLine") : nullptr;
            return line ? line->text() + " " + bubble->authorInitials() : QString();
        };
        // Before the roster comes, the name is the first eight characters of the id and the
        // initial is its first character: "76a64b54" and "7".
        QCOMPARE(author("m2"), QStringLiteral("76a64b54 7"));
        QTRY_COMPARE(author("m2"), QStringLiteral("Dee Park DP"));
        QCOMPARE(w.accountSyncs(), 1);
        QCOMPARE(author("m1"), QStringLiteral("Bo B"));

        // Known now: more of Dee's messages ask for nothing; each unknown author once.
        history.append(message("m3", 200, dee));
        history.append(message("m4", 400, "0123456789-ghost"));
        history.append(message("m5", 600, "0123456789-ghost"));
        w.chat.setHistory("c1", history);
        runTask(w.chatService.loadMessages(w.chatService.sessionNow(), "c1"));
        // Two messages from the same unknown author cost one further sync, and the new message
        // from Dee costs none, so the count goes from 1 to 2.
        QTRY_COMPARE(w.accountSyncs(), 2);
        // The same unknown author comes in again. The wait leaves time for a sync that should not
        // happen, since this author has already been asked for once.
        runTask(w.chatService.loadMessages(w.chatService.sessionNow(), "c1"));
        QTest::qWait(50);
        QCOMPARE(w.accountSyncs(), 2);
        QTRY_COMPARE(author("m4"), QStringLiteral("01234567 0"));
    }

    // Without the right to send there is no compose bar, and a line in its place says why.
    void withoutSendPermissionThereIsNoComposeBar()
    {
        // The permissions given here include deleting but not sending, so each effect can be seen
        // apart from the other.
        ChatPanelWorld w({QStringLiteral("delete_others_messages")});
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(2));
        QVERIFY(!panel.composeBar()->isVisible());
        auto *note = panel.findChild<QLabel *>(QStringLiteral("chatReadOnlyNote"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Your role can read this chat but not send messages."));
        // Deleting others' messages covers the member's own too.
        QVERIFY(panel.rows().at(0).canDelete && panel.rows().at(1).canDelete);
        // The right to delete brings no right to edit.
        QVERIFY(!panel.rows().at(0).canEdit);
    }

    void jumpToAReply()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(50, 120));
        // The jump proves something only if its target starts out of view.
        QVERIFY(!panel.messageList()->visibleRow("m2"));
        runTask(panel.jumpToReplyMessage("m2"));
        QTRY_VERIFY(panel.messageList()->visibleRow("m2"));
        // After the jump the newest messages are off screen, so the way back to them must be
        // offered.
        QVERIFY(panel.showsJumpToLatest());
        // An id that cannot be found must end in a message to the user, not in a wait without end.
        runTask(panel.jumpToReplyMessage("gone"));
        QCOMPARE(w.windowSnack(), QStringLiteral("Replied-to message was not found locally."));
    }

    void pictures()
    {
        QUORVEL_PICTURES_ON_DEMAND();
        ChatPanelWorld w;
        QJsonArray list = ChatPanelWorld::history(12, 60);
        // The list runs from oldest to newest, so index 10 is m11. toObject() returns a copy,
        // which is why the changed object has to be put back with replace().
        QJsonObject mention = list.at(10).toObject();
        mention.insert("content", "@ann can you check <b>the</b> climb & intake before Q12?");
        list.replace(10, mention);
        MessageViewPanel &panel = w.open(list);
        w.window->resize(520, 720);
        panel.addReplyEmbed(w.chatService.getMessages("c1").at(9));
        QTest::keyClicks(panel.composeBar()->field(), "Looks good, see the reply");
        saveScreenshot(w.window.get(), "chat", "message_panel");
        panel.startEdit(panel.rows().at(1).message);
        saveScreenshot(w.window.get(), "chat", "message_panel_edit");
        // The edit is ended first, so that the scrolled picture shows the ordinary compose bar.
        panel.cancelEdit();
        panel.messageList()->setOffset(300);
        saveScreenshot(w.window.get(), "chat", "message_panel_scrolled");
    }
};

QTEST_MAIN(TstMessageViewPanel)
#include "tst_message_view_panel.moc"
