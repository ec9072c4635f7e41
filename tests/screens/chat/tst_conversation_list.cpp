// The conversation list: what a row shows (icon by kind, bold title, preview, time, badge), the
// rows made only for the screen and walked by keys, the empty view, refreshing, and the header's
// actions.
#include "chat_page_world.h"

#include "widgets/kit/chat_notification_dot.h"
#include "widgets/kit/keyboard_focus.h"

#include <QCoroTimer>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const DateTime kNow = DateTime::fromMicros(1767225600000000LL, true); // 2026-01-01T00:00:00Z

ChatConversation conversation(const QString &id, const QString &kind = QStringLiteral("team_chat"), qint64 unread = 0,
                              qint64 pings = 0, std::optional<QString> lastText = std::nullopt)
{
    ChatConversation c;
    c.id = id;
    c.kind = kind;
    c.title = QStringLiteral("Title ") + id;
    c.createdAt = kNow.addSecs(-86400);
    c.unreadCount = unread;
    c.pingCount = pings;
    if (lastText) {
        ChatMessage m;
        m.id = id + QStringLiteral("-m");
        m.conversationId = id;
        m.content = lastText;
        m.createdAt = kNow.addSecs(-300);
        c.lastMessage = m;
    }
    return c;
}

QList<ChatConversation> many(int n)
{
    QList<ChatConversation> list;
    for (int i = 0; i < n; ++i)
        list.append(conversation(QStringLiteral("c%1").arg(i), QStringLiteral("group_chat"), i % 3, 0,
                                 QStringLiteral("message %1").arg(i)));
    return list;
}

QCoro::Task<void> briefWait() { co_await QCoro::sleepFor(std::chrono::milliseconds(30)); }

struct Tiled {
    ScopedTestClock clock;
    ConversationListPanel panel;
    Tiled()
    {
        clock->set(kNow.toLocal());
        panel.resize(320, 600);
        panel.show();
    }
    ConversationTile *tile(const QString &id) const { return panel.listView()->tileFor(id); }
};

} // namespace

class TstConversationList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsShowTheirConversation()
    {
        Tiled t;
        t.panel.setConversations({conversation("team", "team_chat", 2, 0, QStringLiteral("see you\nat 5")),
                                  conversation("dm", "direct_message", 0, 3),
                                  conversation("group", "group_chat", 0, 0, QStringLiteral("hi")),
                                  conversation("thread", "match_thread")},
                                 QStringLiteral("group"));
        ConversationTile *team = t.tile("team");
        QCOMPARE(team->iconName(), QStringLiteral("chat_bubble"));
        QCOMPARE(team->title(), QStringLiteral("Title team"));
        QVERIFY(team->isTitleBold());
        QCOMPARE(team->preview(), QStringLiteral("see you at 5"));
        QCOMPARE(team->timeText(), QStringLiteral("5m"));
        QCOMPARE(team->dot()->state(), ChatNotificationDot::State::ring);
        QCOMPARE(team->dot()->dotSize(), 16.0);
        QVERIFY(!team->isSelected());

        // Pings without unread messages still show the badge; no last message: no preview, no time.
        ConversationTile *dm = t.tile("dm");
        QCOMPARE(dm->iconName(), QStringLiteral("person"));
        QVERIFY(!dm->isTitleBold());
        QCOMPARE(dm->dot()->state(), ChatNotificationDot::State::pill);
        QVERIFY(dm->dot()->isVisible());
        QVERIFY(dm->preview().isEmpty());
        QVERIFY(dm->timeText().isEmpty());

        ConversationTile *group = t.tile("group");
        QCOMPARE(group->iconName(), QStringLiteral("group"));
        QVERIFY(group->isSelected());
        QVERIFY(!group->dot()->isVisible());
        QCOMPARE(t.tile("thread")->iconName(), QStringLiteral("attach_file"));

        QSignalSpy selected(&t.panel, &ConversationListPanel::conversationSelected);
        QTest::mouseClick(dm, Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().at(0).toString(), QStringLiteral("dm"));

        // By keys: the tile Tab reaches shows the ring (its own focused fill is faint), and
        // Enter opens it.
        installKeyboardFocus(*qApp);
        t.panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.panel));
        team->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusRingTarget(), team);
        QTest::keyClick(team, Qt::Key_Return);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().at(0).toString(), QStringLiteral("team"));
    }

    void rowsAreMadeOnlyForTheScreen()
    {
        Tiled t;
        t.panel.setConversations(many(500), std::nullopt);
        ConversationListView *view = t.panel.listView();
        const int onScreen = view->viewport()->height() / ConversationTile::kHeight + 2;
        QVERIFY2(view->tilesMade() <= onScreen, qPrintable(QString::number(view->tilesMade())));
        QCOMPARE(view->shownTiles().first()->conversationId(), QStringLiteral("c0"));
        QVERIFY(!view->tileFor(QStringLiteral("c499")));

        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QVERIFY(view->tileFor(QStringLiteral("c499")));
        QVERIFY(!view->tileFor(QStringLiteral("c0")));
        QCOMPARE(view->tileFor(QStringLiteral("c499"))->preview(), QStringLiteral("message 499"));
        QVERIFY(view->tilesMade() <= onScreen);

        // A rebuild with other data refills the same rows.
        QList<ChatConversation> changed = many(500);
        changed[499].title = QStringLiteral("Renamed");
        t.panel.setConversations(changed, QStringLiteral("c499"));
        QCOMPARE(view->tileFor(QStringLiteral("c499"))->title(), QStringLiteral("Renamed"));
        QVERIFY(view->tileFor(QStringLiteral("c499"))->isSelected());
    }

    // The rows are the list's stops, the list none of its own: Tab comes in at the first row and
    // goes row by row past the screen, each scrolled into view with its ring; Up and Down walk
    // the rows and stop at the ends; Return and Space open one; Shift+Tab from the first row goes
    // back to the header. A row moved by new data keeps the focus.
    void rowsAreTheStops()
    {
        installKeyboardFocus(*qApp);
        Tiled t;
        t.panel.setConversations(many(30), std::nullopt);
        ConversationListView *view = t.panel.listView();
        t.panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.panel));
        QSignalSpy selected(&t.panel, &ConversationListPanel::conversationSelected);
        const auto row = [] {
            auto *tile = qobject_cast<ConversationTile *>(QApplication::focusWidget());
            return tile ? tile->conversationId() : QString();
        };
        const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };

        t.panel.newChatButton()->setFocus(Qt::TabFocusReason);
        QStringList walked;
        QStringList expected;
        for (int i = 0; i < 30; ++i) {
            key(Qt::Key_Tab);
            walked << row();
            expected << QStringLiteral("c%1").arg(i);
            QCOMPARE(walked, expected);
            QWidget *tile = QApplication::focusWidget();
            QVERIFY(view->viewport()->rect().contains(QRect(tile->mapTo(view->viewport(), QPoint()), tile->size())));
            QCOMPARE(focusRingTarget(), tile);
        }

        key(Qt::Key_Up);
        QCOMPARE(row(), QStringLiteral("c28"));
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(row(), QStringLiteral("c29"));
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().at(0).toString(), QStringLiteral("c29"));

        // Moved by a new message, out of view or within it, the focused conversation keeps the
        // focus (its tile shows another one then).
        QList<ChatConversation> moved = many(30);
        moved.move(29, 0);
        t.panel.setConversations(moved, std::nullopt);
        QCOMPARE(row(), QStringLiteral("c29"));
        key(Qt::Key_Down);
        QCOMPARE(row(), QStringLiteral("c0"));
        t.panel.setConversations(many(30), std::nullopt);
        QCOMPARE(row(), QStringLiteral("c0"));
        key(Qt::Key_Up);
        QCOMPARE(row(), QStringLiteral("c0"));
        key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), t.panel.newChatButton());
    }

    void emptyListStillRefreshesAndOffersNewChats()
    {
        Tiled t;
        t.panel.setConversations({}, std::nullopt);
        QVERIFY(t.panel.showsEmptyView());
        QVERIFY(t.panel.findChild<QLabel *>(QStringLiteral("emptyConversationText"))->isVisible());

        // The indicator shows until the refresh action ends; a second pull meanwhile does nothing.
        int runs = 0;
        t.panel.setRefreshAction([&runs] {
            ++runs;
            return briefWait();
        });
        QWidget *empty = t.panel.findChild<QWidget *>(QStringLiteral("emptyConversationList"));
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(QPointF(10, 10), empty->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(empty, &wheel);
        }
        QVERIFY(t.panel.isRefreshing());
        QVERIFY(t.panel.findChild<QWidget *>(QStringLiteral("conversationRefreshIndicator"))->isVisible());
        t.panel.refreshButton()->click();
        QCOMPARE(runs, 1);
        QTRY_VERIFY(!t.panel.isRefreshing());
        QVERIFY(!t.panel.findChild<QWidget *>(QStringLiteral("conversationRefreshIndicator"))->isVisible());
        t.panel.refreshButton()->click();
        QCOMPARE(runs, 2);
        QTRY_VERIFY(!t.panel.isRefreshing());

        QSignalSpy direct(&t.panel, &ConversationListPanel::newDirectMessageRequested);
        QSignalSpy group(&t.panel, &ConversationListPanel::newGroupChatRequested);
        QMenu *menu = t.panel.newChatButton()->menu();
        QCOMPARE(t.panel.newChatButton()->toolTip(), QStringLiteral("New chat"));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Direct message"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Group chat"));
        menu->actions().at(1)->trigger();
        menu->actions().at(0)->trigger();
        QCOMPARE(group.size(), 1);
        QCOMPARE(direct.size(), 1);

        // Opened by a key, the menu shows its first entry highlighted: Return picks it.
        QString highlighted;
        QTimer::singleShot(0, menu, [menu, &highlighted] {
            highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            QTest::keyClick(menu, Qt::Key_Return);
        });
        t.panel.newChatButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(t.panel.newChatButton(), Qt::Key_Space);
        QCOMPARE(highlighted, QStringLiteral("Direct message"));
        QCOMPARE(direct.size(), 2);
    }
};

QTEST_MAIN(TstConversationList)
#include "tst_conversation_list.moc"
