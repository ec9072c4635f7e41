// Chat notifications: the service's start and its facility, and the chat service raising them for
// live messages only.
#include "services/notification_service.h"

#include "log_capture.h"
#include "recording_chat_notifier.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "stand_in_chat.h"
#include "test_clock.h"

#include <QGuiApplication>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Loads one conversation and its single message before going live, so a pushed message joins a
// list whose length is known: one. The result is true only once the link is up and a SUBSCRIBED
// frame has been seen on the socket, so a test that pushes afterwards does not race the
// subscription.
bool readyWithConversation(ChatWorld &w)
{
    w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
    w.chat.setHistory("c1", {StandInChat::message("m0", "c1", StandInChat::at(1), "hi all")});
    runTask(w.service.loadConversations(w.service.sessionNow()));
    runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
    return w.connectLive() && waitUntil([&] { return !w.socket().framesOf("SUBSCRIBED", false).isEmpty(); });
}

} // namespace

class TstNotificationService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsOnlyOnceStartedWithAFacility()
    {
        RecordingChatNotifier notifier;
        NotificationService service(&notifier);
        // A message shown before init is dropped, not queued. The count of one after "hello"
        // further down would be two if this one were replayed later.
        service.showChatMessage(QString("early"), "c1", "Team Chat");
        QVERIFY(notifier.shown.isEmpty());

        runTask(service.init());
        runTask(service.init()); // once only
        // The second init must add neither a channel nor a permission request, so both counts stay
        // at one.
        QCOMPARE(notifier.channels.size(), 1);
        QCOMPARE(notifier.channels.constFirst().id, QString("chat_messages"));
        QCOMPARE(notifier.permissionRequests, 1);
        service.showChatMessage(QString("hello"), "c1", "Team Chat");
        QCOMPARE(notifier.shown.size(), 1);
        QCOMPARE(notifier.shown.constFirst().title, QString("Team Chat"));
        QCOMPARE(notifier.shown.constFirst().body, QString("hello"));
        QCOMPARE(notifier.shown.constFirst().conversationId, QString("c1"));
        // Both ends of the id range are allowed. The test pins the range only, not how an id is
        // picked.
        QVERIFY(notifier.shown.constFirst().id >= 0 && notifier.shown.constFirst().id <= 100998);

        // Preference "none" asks for nothing; the others ask again.
        service.setChatPreference(ChatNotificationPreference::none);
        // The count reaches two because init asked once, "none" added nothing and "mentions" asked
        // once more.
        service.setChatPreference(ChatNotificationPreference::mentions);
        QCOMPARE(notifier.permissionRequests, 2);
    }

    void aFailingOrMissingFacilityNeverFailsTheStart_data()
    {
        // The enum travels as an int, which the test casts back when it builds the notifier.
        QTest::addColumn<int>("start");
        QTest::newRow("throws") << int(RecordingChatNotifier::Start::throws);
        QTest::newRow("no tray") << int(RecordingChatNotifier::Start::missing);
    }
    void aFailingOrMissingFacilityNeverFailsTheStart()
    {
        QFETCH(int, start);
        LogCapture log;
        RecordingChatNotifier notifier{RecordingChatNotifier::Start(start)};
        NotificationService service(&notifier);
        runTask(service.init()); // would throw out of the start-up otherwise
        // Initialized and available are separate answers: init counts as done even when the
        // facility failed, and only availability reports the failure. Showing a message then does
        // nothing instead of throwing.
        QVERIFY(service.isInitialized());
        QVERIFY(!service.isAvailable());
        service.showChatMessage(QString("hello"), "c1", "Team Chat");
        QVERIFY(notifier.shown.isEmpty());

        // With no notifier at all, init must end in the same state as with a failing one.
        NotificationService without;
        runTask(without.init());
        QVERIFY(without.isInitialized() && !without.isAvailable());
    }

    void foregroundFollowsTheApplicationOnlyAfterInit()
    {
        NotificationService service;
        // Before init the change is ignored, so the service still reports its starting value,
        // which is foreground.
        service.didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(service.isForeground());
        runTask(service.init());
        service.didChangeAppLifecycleState(Qt::ApplicationHidden);
        QVERIFY(!service.isForeground());
        service.didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(service.isForeground());
    }

    void liveMessagesRaiseNotificationsByTheRule()
    {
        // The timings are set before the world is built, so its construction already runs under
        // them.
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        RecordingChatNotifier notifier;
        NotificationService notifications(&notifier);
        runTask(notifications.init());
        w.service.setNotificationService(&notifications);
        // The key "Ann" has to match "@ann" in m2, so case does not count. The label for u2
        // supplies the "Bo" in the expected title.
        w.service.setMentionKeys({"Ann"});
        w.service.setKnownUserLabels({{"u2", "Bo"}});
        notifications.setChatPreference(ChatNotificationPreference::mentions);
        QVERIFY(readyWithConversation(w));

        // Loaded history raises nothing; under "mentions" a plain message raises nothing either.
        QVERIFY(notifier.shown.isEmpty());
        // Both messages go out together, and the wait ends at the first notification. Its title is
        // the mention title, which shows that it belongs to m2 and that m1 passed silently.
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m1", "c1", StandInChat::at(2), "plain"));
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m2", "c1", StandInChat::at(3), "hey @ann"));
        QVERIFY(waitUntil([&] { return notifier.shown.size() == 1; }));
        QCOMPARE(notifier.shown.constFirst().title, QString("Bo mentioned you"));

        // The open conversation raises nothing while the application is in front, and does once
        // it went to the background.
        notifications.setChatPreference(ChatNotificationPreference::all);
        w.service.setActiveConversationId(QString("c1"));
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m3", "c1", StandInChat::at(4), "in view"));
        // No notification is expected here, so the wait is on the message list instead: m0 to m3
        // make four. Once m3 is in the list, an unchanged count of one means something.
        QVERIFY(waitUntil([&] { return w.service.getMessages("c1").size() == 4; }));
        QCOMPARE(notifier.shown.size(), 1);
        // Inactive is enough to count as background; the application need not be hidden. The
        // conversation stays the active one, so only the lifecycle state differs between m3 and
        // m4.
        notifications.didChangeAppLifecycleState(Qt::ApplicationInactive);
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m4", "c1", StandInChat::at(5), "behind"));
        QVERIFY(waitUntil([&] { return notifier.shown.size() == 2; }));
        QCOMPARE(notifier.shown.constLast().body, QString("Team Chat: behind"));

        // A copy already held, and the member's own message, raise nothing.
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m4", "c1", StandInChat::at(5), "behind"));
        w.socket().sendToAll("MESSAGE_NEW", StandInChat::message("m5", "c1", StandInChat::at(6), "mine", "u1"));
        // Six is m0 to m5, with the repeated m4 counted once. The short wait that follows gives a
        // late notification time to show up before the count is compared.
        QVERIFY(waitUntil([&] { return w.service.getMessages("c1").size() == 6; }));
        QTest::qWait(30);
        QCOMPARE(notifier.shown.size(), 2);
    }
};

// A core application is enough, because the tests pass the lifecycle states in by hand and record
// notifications instead of displaying them.
QTEST_GUILESS_MAIN(TstNotificationService)
#include "tst_notification_service.moc"
