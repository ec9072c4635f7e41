// A delete-all against a server that answers every deletion with a body without end: a slice's
// deletions run at once, yet together they hold little memory (a deletion's body is never read:
// it is cut small, and the bodies of all the exchanges under way share one reply's worth), and
// each deletion still counts by its status, so the delete-all ends as the server answered it.
#include "tst_app_controller_world.h"

#include "hostile_peer.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Far under a whole sync run's bound (100 MiB), and under one capped reply (64 MiB), which the
// shared budget alone would let a slice hold: 25 bodies cut small and Qt's read-ahead on six
// connections come to a few MiB.
constexpr qint64 kMostGrowth = 32 * kMiB;

} // namespace

class TstDeleteAllEndlessReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSliceHoldsLittleAndCountsEachStatus_data()
    {
        QTest::addColumn<HostilePeer::Behaviour>("behaviour");
        QTest::newRow("chunked") << HostilePeer::Behaviour::chunkedEndless;
        QTest::newRow("until close") << HostilePeer::Behaviour::untilCloseEndless;
    }
    void aSliceHoldsLittleAndCountsEachStatus()
    {
        QFETCH(HostilePeer::Behaviour, behaviour);
        constexpr int kReports = 25; // one whole slice, all under way at once
        ControllerWorld world;
        world.signIn(QStringLiteral("u1"));
        AppController &c = world.bootstrapped();
        QList<ScoutingReport> reports;
        for (int i = 0; i < kReports; ++i)
            reports.append(matchReport(QStringLiteral("r-%1").arg(i)));
        runTask(c.saveScoutingReportsBatch(c.sessionWork(), reports));

        // The production bound: Qt sends six at a time, and the rest wait their turn within it.
        Timings t = controllerTimings();
        t.requestTimeout = Timings{}.requestTimeout;
        ScopedTimings bound(t);
        HostilePeer peer({behaviour});
        QVERIFY(peer.start());
        PeerThread apart(peer);
        ScopedApiBase base(peer.baseUrl());
        DeleteAllOutcome outcome{-1, -1, true};
        const qint64 grown = peakGrowthWithStall(
            peer,
            [&] { outcome = runTask(c.deleteAllMatchReports(c.sessionWork()), std::chrono::milliseconds(60000)); }, 2);

        // Every deletion answered 200: done, nothing waits.
        QVERIFY2(outcome == DeleteAllOutcome{},
                 qPrintable(QStringLiteral("%1 waiting, %2 refused").arg(outcome.waiting).arg(outcome.refused)));
        QVERIFY(c.pendingReportOps().isEmpty());
        QVERIFY(c.scoutingReports().isEmpty());
        if (residentSizeIsMeaningful())
            QVERIFY2(grown < kMostGrowth, qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / kMiB)));
    }

    // One deletion answered with a body without end: only a small part of it is read before the
    // status counts, so it ends at once, as deleted, with little streamed.
    void aDeletionsBodyIsCutSmall()
    {
        ControllerWorld world;
        world.signIn(QStringLiteral("u1"));
        world.bootstrapped();
        HostilePeer peer({HostilePeer::Behaviour::chunkedEndless});
        QVERIFY(peer.start());
        ScopedApiBase base(peer.baseUrl()); // on this thread: it streams only as fast as it is read
        const std::optional<int> status =
            runTask(world.sync.deleteMatchReport(world.auth.auth.sessionWork(), QStringLiteral("r-1")));
        QCOMPARE(status, std::optional<int>(200));
        QVERIFY2(peer.bytesStreamed() < 8 * kMiB,
                 qPrintable(QStringLiteral("%1 KiB streamed").arg(peer.bytesStreamed() / 1024)));
    }
};

QTEST_MAIN(TstDeleteAllEndlessReplies)
#include "tst_delete_all_endless_replies.moc"
