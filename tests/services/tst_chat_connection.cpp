// The chat socket's life against the stand-in's "/ws": the address, the frame codec, the
// greeting and heartbeat, the watchdog and open deadline, back-off, failed openings, bad frames,
// frames and messages over the cap, RESUME after a drop, token renewal on ERROR 4005, and a
// disconnect that wins over an opening.
#include "services/chat_connection.h"

#include "base/api_config.h"
#include "hostile_peer.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "stand_in_chat.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The delays of the "Reconnecting in" lines, in seconds of the protocol.
QStringList reconnectDelays(const LogCapture &log)
{
    // Takes what follows the marker up to the first "s", so "Reconnecting in 1s (attempt 1)"
    // yields "1". The values stay text and in log order, so one comparison checks both the delays
    // and their sequence.
    QStringList delays;
    for (const QString &line : log.lines())
        if (line.contains("Reconnecting in"))
            delays.append(line.section("Reconnecting in ", 1).section('s', 0, 0));
    return delays;
}

QStringList idsOf(const QList<ChatMessage> &messages)
{
    // Order and duplicates are kept, so comparing the result with a fixed list catches a message
    // inserted twice as well as one in the wrong place.
    QStringList ids;
    for (const ChatMessage &m : messages)
        ids.append(m.id);
    return ids;
}

} // namespace

class TstChatConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void socketAddressFollowsTheBase()
    {
        {
            // https becomes wss and the base's own path "/svc" stays in front of "/ws". The block
            // ends this base before the next one is set.
            ScopedApiBase base(QUrl("https://api.example.org/svc"));
            QCOMPARE(chatSocketUrl().toString(), QString("wss://api.example.org/svc/ws"));
        }
        // Plain http becomes ws, and an explicit port is carried over.
        ScopedApiBase base(QUrl("http://127.0.0.1:8123"));
        QCOMPARE(chatSocketUrl().toString(), QString("ws://127.0.0.1:8123/ws"));
    }

    void framesAreReadAndWrittenInOneShape()
    {
        ScopedTestClock clock;
        // The frame carries its sending time, so the clock has to stand still at a known value for
        // the bytes to be comparable.
        clock->set(*DateTime::parse("2026-03-01T09:00:05.250Z"));
        // Compared as bytes, so the key order op, d, ts counts too. A plain QJsonObject would
        // write its keys sorted, with "d" first.
        QCOMPARE(encodeChatFrame("SUBSCRIBE", QJsonObject{{"conversation_id", "c1"}}),
                 QByteArray(R"({"op":"SUBSCRIBE","d":{"conversation_id":"c1"},"ts":"2026-03-01T09:00:05.250Z"})"));

        // A null "d" reads as an empty object, so handlers can look up keys without a separate
        // null case.
        const auto read = decodeChatFrame(R"({"op":"READY","d":null})");
        QVERIFY(read);
        QCOMPARE(read->op, QString("READY"));
        QVERIFY(read->d.isEmpty());
        // A missing "op" is not a decoding failure: the frame is returned with an empty op.
        QCOMPARE(decodeChatFrame(R"({"d":{"a":1}})")->op, QString());
        // What fails to decode is a top level that is not an object, a "d" that is neither object
        // nor null, and text that is not JSON. The error argument is optional and is filled on
        // failure.
        QString error;
        QVERIFY(!decodeChatFrame("[1,2]", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!decodeChatFrame(R"({"op":"X","d":5})"));
        QVERIFY(!decodeChatFrame("not json"));
    }

    void heartbeatIntervalIsBounded_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("seconds");
        // Anything that is not a positive number falls back to 30 seconds. A zero or negative
        // interval taken literally would leave no usable heartbeat period.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 30;
        QTest::newRow("zero") << QJsonValue(0) << 30;
        QTest::newRow("negative") << QJsonValue(-5) << 30;
        QTest::newRow("text") << QJsonValue("x") << 30;
        QTest::newRow("ten") << QJsonValue(10) << 10;
        // Fractions are cut, not rounded: 10.9 gives 10. Large values stop at an hour, so 99999
        // gives 3600.
        QTest::newRow("fraction cut") << QJsonValue(10.9) << 10;
        QTest::newRow("capped") << QJsonValue(99999) << 3600;
    }
    void heartbeatIntervalIsBounded()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, seconds);
        QCOMPARE(heartbeatSecondsFrom(value), seconds);
    }

    void heartbeatAndWatchdogFollowHello()
    {
        // Declared before the world and therefore destroyed after it, so the shortened timings
        // still hold while the connection is torn down. The other tests keep the same order.
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        // One protocol second lasts 10 ms under these timings, so the numbers in HELLO and in the
        // log stay realistic while the waits are short.
        w.socket().script().helloInterval = 10; // 100 ms here
        QVERIFY(w.connectLive());
        QCOMPARE(w.service.connection().heartbeatSeconds(), 10);
        const QList<QJsonObject> identify = w.socket().framesOf("IDENTIFY");
        QCOMPARE(identify.size(), 1);
        QCOMPARE(identify.constFirst().value("compress"), QJsonValue(false));

        // With acks the connection stays; heartbeats go every interval.
        QTest::qWait(550);
        QVERIFY(w.service.isConnected());
        // At one beat per 100 ms, about five fit into the 550 ms wait. One more or less is
        // accepted for timer jitter and the time spent connecting.
        const qsizetype beats = w.socket().framesOf("HEARTBEAT").size();
        QVERIFY2(beats >= 4 && beats <= 6, qPrintable(QString::number(beats)));

        // Without them it is dropped 10 + 15 after the last ack, and tried again.
        QElapsedTimer sinceLastAck;
        sinceLastAck.start();
        w.socket().script().withheld.insert("HEARTBEAT_ACK");
        LogCapture log;
        QVERIFY(waitUntil([&] { return !w.service.isConnected(); }));
        // The drop is due 250 ms after the last ack, but that ack may have come up to one
        // interval, 100 ms, before the timer started. That leaves 150 ms at the least, and 140
        // allows a little slack.
        QVERIFY2(sinceLastAck.elapsed() >= 140 && sinceLastAck.elapsed() <= 500, qPrintable(QString::number(sinceLastAck.elapsed())));
        QVERIFY(log.contains("[ChatService] Heartbeat timeout"));
        // The connection had reached READY before it was lost, so there may be missed messages to
        // ask for.
        QVERIFY(w.service.connection().resumePending());
        QVERIFY(waitUntil([&] { return w.service.isConnected(); })); // the reconnect
    }

    void serverThatNeverGreetsIsLeftAfterTheOpenDeadline()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        // The socket opens normally but no HELLO follows, so the client never learns an interval
        // and its default of 30 seconds applies.
        w.socket().script().sendHello = false;
        QElapsedTimer opened;
        opened.start();
        w.service.connectSocket(w.service.sessionNow());
        QVERIFY(waitUntil([&] { return w.socket().connectionCount() == 1; }));
        // Default heartbeat 300 + grace 150.
        QVERIFY(waitUntil([&] { return w.service.isReconnecting(); }));
        // The deadline is 450 ms after opening. The lower bound of 400 tolerates coarse timers yet
        // still fails if the connection is given up early.
        QVERIFY2(opened.elapsed() >= 400, qPrintable(QString::number(opened.elapsed())));
        QVERIFY(!w.service.isConnected());
        // Without READY there was nothing to lose, so no resume is owed. IDENTIFY is the answer to
        // HELLO, so none was sent either.
        QVERIFY(!w.service.connection().resumePending());
        QCOMPARE(w.socket().framesOf("IDENTIFY").size(), 0);
    }

    void backOffDoublesUpToTheCapAndReadyResetsIt()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.socket().script().refuse = true;
        LogCapture log;
        w.service.connectSocket(w.service.sessionNow());
        // The seventh attempt is counted once six delays have run out: 1 + 2 + 4 + 8 + 16 + 30 =
        // 61 protocol seconds, besides the openings themselves. Hence the explicit timeout.
        QVERIFY(waitUntil([&] { return w.service.connection().reconnectAttempts() >= 7; }, 5000));
        // The delay after 16 would be 32 and is cut to 30, where it stays. Only the first seven
        // are compared because further failures may already be logged.
        QCOMPARE(reconnectDelays(log).mid(0, 7), QStringList({"1", "2", "4", "8", "16", "30", "30"}));
        QVERIFY(w.service.isReconnecting());

        w.socket().script().refuse = false;
        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
        // The count returns to zero on success, so a later drop starts again from the one-second
        // delay.
        QCOMPARE(w.service.connection().reconnectAttempts(), 0);
        QVERIFY(!w.service.isReconnecting());
    }

    // Every way an opening can fail is logged and retried on the back-off, and the screens show
    // "reconnecting" from the first failure until READY; once the fault is gone it connects.
    void failedOpeningsAreRetried_data()
    {
        QTest::addColumn<QString>("fault");
        // Text expected inside the first logged failure, to show that it failed for the intended
        // cause.
        QTest::addColumn<QString>("reason");
        QTest::newRow("upgrade answered 503, kept alive") << "503"
                                                          << "503";
        QTest::newRow("upgrade never answered") << "stall"
                                                << "no answer to the opening request within 200 ms";
        QTest::newRow("connection refused") << "refused"
                                            << "refused";
    }
    void failedOpeningsAreRetried()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Timings t = liveChatTimings();
        // Shrunk only where it is the fault; elsewhere a loaded machine must not make it one.
        if (fault == "stall")
            t.chatHandshake = std::chrono::milliseconds(200);
        ScopedTimings timings(t);
        ChatWorld w;
        sim::ChatSocketScript &script = w.socket().script();
        if (fault == "503") {
            script.refuseUpgradeStatus = 503;
        } else if (fault == "stall") {
            script.stallUpgrade = true;
        } else {
            // Listening without a port number makes the system pick a free one. The server is
            // destroyed at the end of this block, so connecting to that port is then refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            ApiConfig::setBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort())));
        }
        LogCapture log;
        int neither = 0; // moments after a failure that showed neither connected nor reconnecting
        // Both the wait condition and a probe: each poll also records whether the state was
        // neither connected nor reconnecting. Nothing is counted before the first failure is
        // logged, because the first opening is not a reconnect.
        const auto failing = [&] {
            if (log.contains("[ChatService] WebSocket connect failed: ") && !w.service.isConnected()
                && !w.service.isReconnecting())
                ++neither;
            return w.service.connection().reconnectAttempts() >= 3;
        };
        w.service.connectSocket(w.service.sessionNow());
        QVERIFY(waitUntil(failing, 5000));
        const QStringList failures = log.lines().filter("[ChatService] WebSocket connect failed: ");
        QVERIFY(failures.size() >= 3);
        QVERIFY2(failures.constFirst().contains(reason), qPrintable(failures.constFirst()));
        QCOMPARE(reconnectDelays(log).mid(0, 3), QStringList({"1", "2", "4"}));
        // No opening succeeded, so no HELLO came and the token was never sent.
        QCOMPARE(w.socket().framesOf("IDENTIFY").size(), 0);
        // In the refused case the base points at the closed port, so REST calls could not get
        // through either. In the other cases a held or refused upgrade must not block ordinary
        // requests.
        if (fault != "refused") { // the stand-in's other routes answer meanwhile
            runTask(w.service.loadConversations(w.service.sessionNow()));
            QCOMPARE(w.backend().countOf("GET", "/api/chat/conversations"), 1);
            QVERIFY(!log.contains("Failed to load conversations"));
        }

        // Every fault is undone whichever row is running, so the recovery below is the same for
        // all. The handshake limit goes back to its default so that a slow machine cannot fail the
        // good opening.
        script.refuseUpgradeStatus = 0;
        script.stallUpgrade = false;
        ApiConfig::setBase(w.backend().baseUrl());
        t.chatHandshake = Timings{}.chatHandshake;
        Timings::set(t);
        // The comma operator runs the probe and discards its result, so gaps between failing and
        // connected are still counted while this waits for the connection.
        QVERIFY(waitUntil([&] { return failing(), w.service.isConnected(); }, 5000));
        QCOMPARE(neither, 0);
        QCOMPARE(w.service.connection().reconnectAttempts(), 0);
        QVERIFY(!w.service.isReconnecting());
    }

    // A frame or a message over the cap drops the connection with the reason in the log before
    // the memory grows past it, and the reconnect that follows works.
    void framesOverTheCapDropTheConnection_data()
    {
        QTest::addColumn<HostilePeer::Behaviour>("behaviour");
        QTest::newRow("a frame announcing 1.5 GiB") << HostilePeer::Behaviour::wsHugeFrame;
        QTest::newRow("a fragmented message without end") << HostilePeer::Behaviour::wsEndlessMessage;
    }
    void framesOverTheCapDropTheConnection()
    {
        QFETCH(HostilePeer::Behaviour, behaviour);
        Timings t = liveChatTimings(); // the production cap of 16 MiB
        // Guards the premise of the test: with a smaller cap in the shared timings, the memory
        // bound below would prove little.
        QCOMPARE(t.chatMessageCapBytes, 16 * kMiB);
        ScopedTimings timings(t);
        ChatWorld w;
        // One behaviour per connection, in order: the first connection misbehaves and the second
        // greets properly, so the reconnect can succeed.
        HostilePeer peer({behaviour, HostilePeer::Behaviour::wsGreeting});
        QVERIFY(peer.start());
        ApiConfig::setBase(peer.baseUrl());
        LogCapture log;
        // The peak only ever rises, so one left by an earlier test could hide growth here. It is
        // reset before the baseline is read.
        resetPeakResident();
        const qint64 before = peakResidentBytes();
        w.service.connectSocket(w.service.sessionNow());
        QVERIFY(waitUntil([&] { return log.contains("[ChatService] WebSocket error: message too large"); }, 20000));
        const qint64 grown = peakResidentBytes() - before;
        // The bound is the 16 MiB cap plus 40 MiB of headroom, far below the announced 1.5 GiB. It
        // is checked only where the resident size can be relied on.
        if (residentSizeIsMeaningful())
            QVERIFY2(grown < 56 * kMiB, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / kMiB)));
        QVERIFY(waitUntil([&] { return w.service.isConnected() && peer.connections() == 2; }, 5000));
        QVERIFY(log.contains("[ChatService] Reconnecting in 1s (attempt 1)"));
    }

    void badFramesAreDroppedAndTheConnectionStays()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        QVERIFY(w.connectLive());
        LogCapture log;
        w.socket().sendRawToAll("[1,2]");
        w.socket().sendRawToAll(R"({"op":"MESSAGE_NEW","d":"text"})");
        // Sent last as a marker: frames on one socket arrive in order, so once this op is logged
        // the two bad ones have been handled and their count is final.
        w.socket().sendToAll("SOMETHING_NEW", {});
        QVERIFY(waitUntil([&] { return log.contains("[ChatService] Unknown op: SOMETHING_NEW"); }));
        // An array at the top level and a text "d" each give one error line. The unknown op is
        // logged separately and does not count as an error.
        QCOMPARE(log.lines().filter("[ChatService] Error processing WS message: ").size(), 2);
        QVERIFY(w.service.isConnected());
        QCOMPARE(w.socket().connectionCount(), 1);
    }

    void dropAfterReadyResumesFromTheNewestRealMessage()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0)),
                                 StandInChat::conversation("c2", StandInChat::at(0))});
        w.chat.setHistory("c1", {StandInChat::message("m1", "c1", StandInChat::at(1), "one"),
                                 StandInChat::message("m2", "c1", StandInChat::at(2), "two")});
        // Conversations and history are loaded before connecting, so the service already knows
        // what to subscribe to and which message of c1 is its newest.
        runTask(w.service.loadConversations(w.service.sessionNow()));
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QVERIFY(w.connectLive());
        QVERIFY(waitUntil([&] { return w.socket().framesOf("SUBSCRIBED", false).size() == 2; }));
        QCOMPARE(w.socket().framesOf("RESUME").size(), 0); // nothing was lost yet

        // Offline meanwhile: the send goes by REST and stays pending-free once stored.
        w.socket().dropAll();
        QVERIFY(waitUntil([&] { return !w.service.isConnected(); }));
        QJsonArray later = w.chat.history("c1");
        later.append(StandInChat::message("m3", "c1", StandInChat::at(3), "three"));
        // m3 is added only after the drop is noticed and is not pushed over the socket, so the
        // client has to catch up after reconnecting.
        w.chat.setHistory("c1", later);

        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
        QVERIFY(waitUntil([&] { return !w.socket().framesOf("RESUME_COMPLETE", false).isEmpty(); }));
        const QList<QJsonObject> resume = w.socket().framesOf("RESUME");
        QCOMPARE(resume.size(), 1);
        // The position is the newest message held when the connection was lost. c2 has no loaded
        // message and so no entry.
        QCOMPARE(resume.constFirst().value("positions").toObject(), QJsonObject({{"c1", "m2"}}));
        QVERIFY(waitUntil([&] { return w.service.getMessages("c1").size() == 3; }));
        // A batch that comes twice inserts each message once.
        w.socket().sendToAll("RESUME_BATCH", QJsonObject{{"conversation_id", "c1"}, {"messages", later}});
        // Ignoring a duplicate gives no signal to wait for, so the batch gets a fixed time to
        // arrive.
        QTest::qWait(50);
        QCOMPARE(idsOf(w.service.getMessages("c1")), QStringList({"m1", "m2", "m3"}));
    }

    void dropWhileIdentifyingSendsNoResume()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
        // With m1 loaded there is a position a resume could name, so its absence at the end comes
        // from the missing READY and not from an empty history.
        w.chat.setHistory("c1", {StandInChat::message("m1", "c1", StandInChat::at(1), "one")});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        w.socket().script().sendHello = false;
        w.service.connectSocket(w.service.sessionNow());
        QVERIFY(waitUntil([&] { return w.socket().connectionCount() == 1; }));
        // Dropped while the client is still waiting for HELLO, so this connection never became
        // ready.
        w.socket().dropAll();
        QVERIFY(waitUntil([&] { return w.service.isReconnecting(); }));
        w.socket().script().sendHello = true;
        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
        // Leaves time for a RESUME that would follow READY, since being connected alone does not
        // show that none is coming.
        QTest::qWait(50);
        QCOMPARE(w.socket().framesOf("RESUME").size(), 0);
    }

    // What one member's connection missed is never resumed for another: the chat's state was
    // reset (a session the server ended), the ready connection is lost after it, and the next
    // READY is another member's.
    void aResumeIsOnlyForTheMemberWhoMissedIt()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.chat.setConversations({StandInChat::conversation("c1", StandInChat::at(0))});
        w.chat.setHistory("c1", {StandInChat::message("m1", "c1", StandInChat::at(1), "one")});
        runTask(w.service.loadConversations(w.service.sessionNow()));
        runTask(w.service.loadMessages(w.service.sessionNow(), "c1"));
        QVERIFY(w.connectLive());
        w.service.reset();
        w.socket().dropAll();
        QVERIFY(waitUntil([&] { return !w.service.isConnected(); }));
        // The reset does not clear the pending flag, because the ready connection is lost only
        // afterwards. The choice is therefore made at the next READY, by whose session it is.
        QVERIFY(w.service.connection().resumePending());
        // The member is switched after the drop is seen and before control returns to the event
        // loop, so the reconnect identifies as u2.
        w.auth.seedTokens(QStringLiteral("u2"));
        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
        QVERIFY(!w.service.connection().resumePending());
        QCOMPARE(w.socket().framesOf("RESUME").size(), 0);
    }

    void expiredTokenErrorRenewsOnceAndReconnects()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        LogCapture log;
        QVERIFY(w.connectLive());
        // Everything from the first connection is forgotten, so the counts below cover only what
        // the error sets off.
        w.backend().clearRequests();
        w.socket().clearFrames();
        w.socket().sendToAll("ERROR", QJsonObject{{"code", 4005}, {"message", "Token expired"}});
        // Waits for the second READY first, because the service may still report the old
        // connection as live just after the error is sent.
        QVERIFY(waitUntil([&] { return w.socket().framesOf("READY", false).size() == 1; }));
        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
        QCOMPARE(w.backend().countOf("POST", "/auth/refresh"), 1);
        // This counts sockets open now, not openings so far: the old one is gone and one has
        // replaced it.
        QCOMPARE(w.socket().connectionCount(), 1);
        // The new connection identified with the renewed token.
        QCOMPARE(w.socket().framesOf("IDENTIFY").constFirst().value("token").toString(),
                 w.auth.auth.accessToken().value_or(QString()));
        // Neither token ever reaches the log.
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(w.auth.auth.accessToken().value_or("-")));
    }

    void disconnectDuringOpeningWins()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.service.connectSocket(w.service.sessionNow()); // waits for the token, then opens
        runTask(w.service.disconnectSocket());
        // Long enough for an opening that outlived the disconnect to show itself.
        QTest::qWait(200);
        QVERIFY(!w.service.isConnected());
        QVERIFY(!w.service.isReconnecting());
        QCOMPARE(w.socket().connectionCount(), 0);
    }

    // A connection lost after its session ended (a sign-out and another member's sign-in, its
    // socket still open) is not opened again under the session held now: its reconnects stay
    // within its own session.
    void aReconnectStaysWithinItsSession()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.auth.standIn.addAccount("bo", "secret-pass", "bo@example.org", "u2");
        QVERIFY(w.connectLive());
        // Signing out leaves the socket open, so the first member's connection outlasts its
        // session until it is dropped below.
        runTask(w.auth.auth.logout());
        QCOMPARE(runTask(w.auth.auth.login("bo", "secret-pass")).type, AuthResultType::success);
        // The new session is usable, so the missing reconnect cannot be put down to having nobody
        // signed in.
        QVERIFY(w.auth.auth.sessionWork().live());
        LogCapture log;
        w.socket().dropAll();
        // This wait must come first: before the drop is noticed nothing is reconnecting, and the
        // next wait would pass at once. The retry is scheduled, then given up when its own session
        // turns out to have ended.
        QVERIFY(waitUntil([&] { return log.contains("[ChatService] Reconnecting in"); }));
        QVERIFY(waitUntil([&] { return !w.service.isReconnecting(); }));
        QTest::qWait(50);
        QVERIFY(!w.service.isConnected());
        QCOMPARE(w.socket().connectionCount(), 0);
        // The one IDENTIFY is that of the first connection; the second member never identified on
        // this socket.
        QCOMPARE(w.socket().framesOf("IDENTIFY").size(), 1);
    }

    void offlineStopsRetriesAndOnlineTriesAtOnce()
    {
        ScopedTimings timings(liveChatTimings());
        ChatWorld w;
        w.socket().script().refuse = true;
        w.service.connectSocket(w.service.sessionNow());
        QVERIFY(waitUntil([&] { return w.service.isReconnecting(); }));
        w.service.setOnline(false);
        // Checked without waiting: going offline cancels the pending retry within the call.
        QVERIFY(!w.service.isReconnecting());
        const int attempts = w.service.connection().reconnectAttempts();
        QTest::qWait(100);
        QCOMPARE(w.service.connection().reconnectAttempts(), attempts);
        // Lifted before going online, so the attempt that this sets off can succeed instead of
        // falling back into the back-off.
        w.socket().script().refuse = false;
        w.service.setOnline(true);
        QVERIFY(waitUntil([&] { return w.service.isConnected(); }));
    }
};

// Supplies a main with an event loop but no GUI, which the timers and sockets need. The generated
// moc source is included below because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TstChatConnection)
#include "tst_chat_connection.moc"
