// The message panel by keyboard alone: the messages as Tab stops in the order shown, each with
// its ring, their menu by Enter, Space, the Menu key or Shift+F10 and its actions by keys, a
// failed message sent again by Enter or Space, and the focus kept on a message its row is made
// again under.
#include "chat_panel_world.h"
#include "keyboard_walk.h"

#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/compose_bar.h"
#include "widgets/chat/compose_field.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"

#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

void activate(ChatPanelWorld &w)
{
    w.window->activateWindow();
    if (!QTest::qWaitForWindowActive(w.window.get()))
        throw std::runtime_error("the window did not become active");
}

QWidget *focused() { return QApplication::focusWidget(); }

// The message whose row holds the widget, or "" outside the list.
QString messageOf(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String("messageRow"))
            return w->property("messageId").toString();
    return QString();
}

QStringList messagesOf(const QList<QWidget *> &stops)
{
    QStringList ids;
    for (const QWidget *stop : stops)
        if (const QString id = messageOf(stop); !id.isEmpty())
            ids.append(id);
    return ids;
}

bool inView(MessageListView *list, const QWidget *w)
{
    return list->viewport()->rect().contains(QRect(w->mapTo(list->viewport(), QPoint()), w->size()));
}

// Shift+Tab from the compose field until the focus is in the list.
QWidget *backIntoTheList(MessageViewPanel &panel)
{
    panel.composeBar()->field()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 6 && !panel.messageList()->isAncestorOf(focused()); ++i)
        QTest::keyClick(focused(), Qt::Key_Backtab);
    return focused();
}

BottomSheet *openSheet(QWidget *window)
{
    for (BottomSheet *sheet : window->findChildren<BottomSheet *>())
        if (!sheet->isFinished())
            return sheet;
    return nullptr;
}

} // namespace

class TstMessagePanelKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        installKeyboardFocus(*qApp);
        // With the application's style sheet, whose button height a sheet's rows must override.
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0)));
    }

    void messagesInTheOrderShown()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(4));
        activate(w);
        QWidget *field = panel.composeBar()->field();
        const TabWalk walk = walkTabs(field, w.window.get());
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(' ')));
        QCOMPARE(messagesOf(walk.stops), QStringList({"m1", "m2", "m3", "m4"}));
        const TabWalk back = walkTabs(field, w.window.get(), 200, Qt::Key_Backtab);
        QCOMPARE(messagesOf(back.stops), QStringList({"m4", "m3", "m2", "m1"}));
    }

    // Rows are made as they scroll in, in any order: Tab still goes down the list as shown,
    // from the topmost message in view, each message scrolled into view, then on to the compose
    // bar; Shift+Tab comes back in at the newest and goes up past the view.
    void aLongListIsWalkedWhereItIsShown()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(50, 120));
        activate(w);
        MessageListView *list = panel.messageList();
        // The list itself holding the focus (the window's first stop): Tab goes into it.
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list, Qt::Key_Tab);
        const int first = messageOf(focused()).mid(1).toInt();
        QVERIFY2(first > 1 && first < 50, qPrintable(messageOf(focused())));
        int previous = first;
        for (int i = 0; i < 60 && list->isAncestorOf(focused()); ++i) {
            QVERIFY(inView(list, focused()));
            QTest::keyClick(focused(), Qt::Key_Tab);
            if (list->isAncestorOf(focused())) {
                QCOMPARE(messageOf(focused()), QStringLiteral("m%1").arg(previous + 1));
                ++previous;
            }
        }
        QCOMPARE(previous, 50);
        QVERIFY(panel.composeBar()->isAncestorOf(focused()));

        QCOMPARE(messageOf(backIntoTheList(panel)), QStringLiteral("m50"));
        for (int i = 0; i < 50 - first + 2; ++i)
            QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(messageOf(focused()), QStringLiteral("m%1").arg(first - 2));
        QVERIFY(inView(list, focused()));
    }

    void theMenuOpensByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void theMenuOpensByKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(4));
        activate(w);
        QWidget *body = backIntoTheList(panel);
        QCOMPARE(body->objectName(), QStringLiteral("bubbleBody"));
        QTest::keyClick(body, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        BottomSheet *sheet = openSheet(w.window.get());
        QVERIFY(sheet);
        QCOMPARE(focused()->objectName(), QStringLiteral("menu_Reply"));
        QCOMPARE(focusRingTarget(), focused());
        for (const QPushButton *row : sheet->content()->findChildren<QPushButton *>())
            QVERIFY2(row->height() >= 48, qPrintable(row->objectName())); // the ring crosses no other row
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_VERIFY(!openSheet(w.window.get()));
        QCOMPARE(focused(), body);
    }

    // Each action of the menu by keys alone, on the member's own newest message.
    void theMenusActionsByKeys()
    {
        ChatPanelWorld w;
        MessageViewPanel &panel = w.open(ChatPanelWorld::history(4));
        activate(w);
        const auto pick = [&](int downs, Qt::Key press) {
            QWidget *body = backIntoTheList(panel);
            if (messageOf(body) != QLatin1String("m4"))
                throw std::runtime_error("not on m4");
            QTest::keyClick(body, Qt::Key_Menu);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(focused(), Qt::Key_Down);
            const QString chosen = focused()->objectName();
            QTest::keyClick(focused(), press);
            return chosen;
        };
        QCOMPARE(pick(0, Qt::Key_Return), QStringLiteral("menu_Reply"));
        QCOMPARE(panel.pendingEmbeds().size(), 1);
        QCOMPARE(focused(), panel.composeBar()->field());

        QCOMPARE(pick(1, Qt::Key_Space), QStringLiteral("menu_Edit"));
        QCOMPARE(panel.editingMessageId(), std::optional<QString>("m4"));
        QCOMPARE(focused(), panel.composeBar()->field());
        panel.cancelEdit();

        QCOMPARE(pick(3, Qt::Key_Return), QStringLiteral("menu_CopyText"));
        QCOMPARE(w.windowSnack(), QStringLiteral("Copied to clipboard"));
        QCOMPARE(messageOf(focused()), QStringLiteral("m4"));

        QCOMPARE(pick(2, Qt::Key_Return), QStringLiteral("menu_Delete"));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.window->findChild<ConfirmDialog *>()));
        QTRY_VERIFY(dialog->isAncestorOf(focused()));
        while (qobject_cast<QPushButton *>(focused())->text() != QLatin1String("Delete"))
            QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Return);
        // The deleted message has no menu: the focus goes to the nearest message.
        QTRY_VERIFY(w.chatService.getMessages("c1").constLast().deleted);
        activate(w); // back from the dialog's window
        QTRY_COMPARE(messageOf(focused()), QStringLiteral("m3"));
        QCOMPARE(focused()->objectName(), QStringLiteral("bubbleBody"));
    }

    // "Failed to send" is a stop with its ring, and Enter or Space on it sends again; the focus
    // stays on the message while its row is made again (sending, then sent).
    void aFailedSendIsRetriedByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aFailedSendIsRetriedByKeys()
    {
        QFETCH(int, key);
        ChatPanelWorld w;
        // Before the clock's now, so that the message sent from here is the newest.
        QJsonArray history;
        for (int i = 1; i <= 2; ++i)
            history.append(StandInChat::message(QStringLiteral("m%1").arg(i), "c1",
                                                w.clock->now().addSecs(i * 60 - 600).toUtc().toIsoString(), "earlier"));
        MessageViewPanel &panel = w.open(history);
        activate(w);
        // By REST, where the stand-in can refuse it (the window's activation opened the socket).
        runTask(w.chatService.disconnectSocket());
        const QString route = QStringLiteral("/api/chat/conversations/c1/messages");
        w.backend().setReply("POST", route, ScriptedReply::json(500, QByteArray("{}")));
        ComposeBar *bar = panel.composeBar();
        QTest::keyClicks(bar->field(), "hello");
        bar->send();
        QTRY_VERIFY(!bar->isSending());
        QTRY_COMPARE(w.chatService.getMessages("c1").constLast().sendState, MessageSendState::failed);

        QWidget *retry = backIntoTheList(panel);
        QCOMPARE(retry->objectName(), QStringLiteral("failureText"));
        QCOMPARE(focusRingTarget(), retry);
        QTest::keyClick(retry, Qt::Key_Backtab);
        QCOMPARE(focused()->objectName(), QStringLiteral("bubbleBody"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), retry);

        w.backend().clearReply("POST", route);
        QTest::keyClick(retry, Qt::Key(key));
        QTRY_COMPARE(w.chatService.getMessages("c1").constLast().sendState, MessageSendState::sent);
        const QString sent = w.chatService.getMessages("c1").constLast().id;
        QVERIFY(!sent.startsWith("pending_"));
        QTRY_COMPARE(messageOf(focused()), sent);
        QCOMPARE(focused()->objectName(), QStringLiteral("bubbleBody"));
        QCOMPARE(w.chat.history("c1").size(), 3);
    }
};

QTEST_MAIN(TstMessagePanelKeys)
#include "tst_message_panel_keys.moc"
