// The memory exchanges running at once share: a share is granted only while it fits the cap and
// one allowance and every holder could still grow to the most it may need, one after another; a
// share that waits is granted once others are given back, never to an exchange that is gone.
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
        QVERIFY(budget.claim(&a, 25, 100, note("a")));
        QVERIFY(budget.claim(&b, 25, 100, note("b")));
        QVERIFY(budget.claim(&a, 100, 100, note("a grows")));
        QVERIFY(!budget.claim(&b, 100, 100, note("b grows")));
        // What is held is no new share; one that does not fit waits too.
        QVERIFY(budget.claim(&a, 100, 100, note("a again")));
        QVERIFY(!budget.claim(&c, 30, 100, note("c")));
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
        QVERIFY(second.claim(&a, 60, 60, {}));
        QVERIFY(second.claim(&b, 60, 60, {}));
        QVERIFY(!second.claim(gone.get(), 10, 10, [&later] { later.append("gone"); }));
        QVERIFY(!second.claim(&c, 10, 10, [&later] { later.append("c"); }));
        gone.reset();
        second.release(&b);
        QTRY_COMPARE(later, QStringList{"c"});
        QTest::qWait(5);
        QCOMPARE(later, QStringList{"c"});
    }

    // Many bodies without a length at once (a slice of deletions, a page of pictures): only as
    // many allowances go out as still leave room for one holder to grow to the cap, so one always
    // can, even past a share that waits; each share given back lets the waiting ones in, in the
    // order asked, as far as they leave that room.
    void manyAtOnceNeverStall()
    {
        ReplyBudget budget(100, 25);
        QObject a, b, c, d;
        QStringList granted;
        const auto note = [&granted](const char *who) { return [&granted, who] { granted.append(QString::fromLatin1(who)); }; };
        QVERIFY(budget.claim(&a, 25, 100, note("a")));
        QVERIFY(budget.claim(&b, 25, 100, note("b")));
        QVERIFY(!budget.claim(&c, 25, 100, note("c"))); // a third would leave neither room to grow
        QVERIFY(budget.claim(&a, 100, 100, note("a grows")));
        QVERIFY(!budget.claim(&b, 100, 100, note("b grows")));
        budget.release(&a);
        QTRY_COMPARE(granted, (QStringList{"c", "b grows"}));
        // A known length that does not fit waits, as does c's growth, until b is done.
        QVERIFY(!budget.claim(&d, 10, 10, note("d")));
        QVERIFY(!budget.claim(&c, 100, 100, note("c grows")));
        QTest::qWait(1);
        QCOMPARE(granted.size(), 2);
        budget.release(&b);
        QTRY_COMPARE(granted, (QStringList{"c", "b grows", "d", "c grows"}));
    }
};

QTEST_GUILESS_MAIN(TstReplyBudget)
#include "tst_reply_budget.moc"
