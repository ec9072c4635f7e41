// The memory two exchanges side by side share: shares granted in the order asked while they fit
// the cap and one allowance, a share that does not fit granted once earlier ones are given back,
// never to an exchange that is gone.
#include "services/reply_budget.h"

#include <QTest>
#include <memory>

using namespace quorvel;

class TstReplyBudget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharesWaitTheirTurn()
    {
        ReplyBudget budget(100, 25);
        QObject a, b, c;
        QStringList granted;
        const auto note = [&granted](const char *who) { return [&granted, who] { granted.append(QString::fromLatin1(who)); }; };
        // Two bodies without a length: an allowance each, side by side; the first to grow past it
        // takes the whole cap, the second waits for it to end.
        QVERIFY(budget.claim(&a, 25, note("a")));
        QVERIFY(budget.claim(&b, 25, note("b")));
        QVERIFY(budget.claim(&a, 100, note("a grows")));
        QVERIFY(!budget.claim(&b, 100, note("b grows")));
        // Nothing overtakes a share that waits; what is held is no new share.
        QVERIFY(budget.claim(&a, 100, note("a again")));
        QVERIFY(!budget.claim(&c, 30, note("c")));
        QTest::qWait(1);
        QVERIFY(granted.isEmpty());
        budget.release(&a);
        QTRY_COMPARE(granted, QStringList{"b grows"});
        QTest::qWait(1);
        QCOMPARE(granted, QStringList{"b grows"}); // 100 + 30 is more than the cap and allowance: c waits
        budget.release(&b);
        QTRY_COMPARE(granted, (QStringList{"b grows", "c"}));

        // Announced lengths that fit together come side by side; one more waits. A wait
        // given up, or of an exchange gone, is never granted and holds nothing up.
        ReplyBudget second(100, 25);
        QStringList later;
        auto gone = std::make_unique<QObject>();
        QVERIFY(second.claim(&a, 60, {}));
        QVERIFY(second.claim(&b, 60, {}));
        QVERIFY(!second.claim(gone.get(), 10, [&later] { later.append("gone"); }));
        QVERIFY(!second.claim(&c, 10, [&later] { later.append("c"); }));
        gone.reset();
        second.release(&b);
        QTRY_COMPARE(later, QStringList{"c"});
        QTest::qWait(5);
        QCOMPARE(later, QStringList{"c"});
    }
};

QTEST_GUILESS_MAIN(TstReplyBudget)
#include "tst_reply_budget.moc"
