// The memory shared by exchanges side by side: shares granted in the order asked while they fit,
// a share that does not fit granted once earlier ones are given back, never to one that is gone.
#include "services/reply_budget.h"

#include <QTest>
#include <memory>

using namespace quorvel;

class TstReplyBudget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharesWaitTheirTurn()
    {
        ReplyBudget budget(100);
        QObject a, b, c, d;
        QStringList granted;
        const auto note = [&granted](const char *who) { return [&granted, who] { granted.append(QString::fromLatin1(who)); }; };
        // Announced lengths that fit come side by side.
        QVERIFY(budget.claim(&a, 30, note("a")));
        QVERIFY(budget.claim(&b, 40, note("b")));
        // No length: the whole budget, after them; a later small share does not overtake it.
        QVERIFY(!budget.claim(&c, 100, note("c")));
        QVERIFY(!budget.claim(&d, 10, note("d")));
        budget.release(&a);
        QTest::qWait(1);
        QVERIFY(granted.isEmpty());
        budget.release(&b);
        QTRY_COMPARE(granted, QStringList{"c"});
        budget.release(&c);
        QTRY_COMPARE(granted, (QStringList{"c", "d"}));

        // A wait given up, or of an exchange gone, is never granted, and holds nothing up.
        ReplyBudget second(100);
        QStringList later;
        auto gone = std::make_unique<QObject>();
        QVERIFY(second.claim(&a, 100, {}));
        QVERIFY(!second.claim(gone.get(), 50, [&later] { later.append("gone"); }));
        QVERIFY(!second.claim(&b, 50, [&later] { later.append("b"); }));
        QVERIFY(!second.claim(&c, 50, [&later] { later.append("c"); }));
        gone.reset();
        second.release(&b);
        second.release(&a);
        QTRY_COMPARE(later, QStringList{"c"});
        QTest::qWait(5);
        QCOMPARE(later, QStringList{"c"});
    }
};

QTEST_GUILESS_MAIN(TstReplyBudget)
#include "tst_reply_budget.moc"
