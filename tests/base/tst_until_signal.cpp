// A wait on a signal ends however its sender ends: by the signal (from the event loop, with its
// value), by the sender's destruction (at once, so a waiting coroutine and its frame are never
// left suspended when no event loop turns again), or by the bound.
#include "base/until_signal.h"

#include <QCoroTask>
#include <QTest>
#include <memory>

using namespace quorvel;

namespace {

class Sender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired(int value);
    void pair(int number, QString text);
};

struct Seen {
    bool ended = false;
    std::optional<int> value;
};

// Holds `frame` in its frame while it waits, as a real caller holds its locals.
QCoro::Task<void> waitFor(QPointer<Sender> sender, std::shared_ptr<Seen> seen, std::shared_ptr<int> frame,
                          std::optional<std::chrono::milliseconds> bound)
{
    const std::shared_ptr<int> held = frame;
    seen->value = co_await untilSignal(sender.data(), &Sender::fired, bound);
    seen->ended = true;
}

QCoro::Task<void> waitForPair(Sender *sender, std::optional<std::tuple<int, QString>> *into, bool *done)
{
    *into = co_await untilSignal(sender, &Sender::pair);
    *done = true;
}

} // namespace

class TstUntilSignal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsWithItsSender_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<std::optional<int>>("value");
        QTest::addColumn<bool>("atOnce"); // ended before the event loop turned
        QTest::newRow("emitted") << "emit" << std::optional<int>(7) << false;
        QTest::newRow("sender destroyed") << "destroy" << std::optional<int>() << true;
        QTest::newRow("sender destroyed with its owner") << "destroy owner" << std::optional<int>() << true;
        QTest::newRow("emitted, then destroyed before the loop turned")
            << "emit then destroy" << std::optional<int>(7) << true;
        QTest::newRow("sender gone before the wait") << "gone before" << std::optional<int>() << true;
        QTest::newRow("bound ran out") << "bound" << std::optional<int>() << false;
    }
    void endsWithItsSender()
    {
        QFETCH(QString, what);
        QFETCH(std::optional<int>, value);
        QFETCH(bool, atOnce);
        auto owner = std::make_unique<QObject>();
        QPointer<Sender> sender = new Sender;
        if (what == "destroy owner")
            sender->setParent(owner.get());
        if (what == "gone before")
            delete sender.data();
        auto seen = std::make_shared<Seen>();
        auto frame = std::make_shared<int>(0);
        const std::optional<std::chrono::milliseconds> bound =
            what == "bound" ? std::optional(std::chrono::milliseconds(20)) : std::nullopt;
        waitFor(sender, seen, frame, bound);

        if (what == "emit" || what == "emit then destroy") {
            Q_EMIT sender->fired(7);
            QVERIFY(!seen->ended); // never inside the sender's own signal
        }
        if (what == "destroy" || what == "emit then destroy")
            delete sender.data();
        if (what == "destroy owner")
            owner.reset();
        if (atOnce)
            QVERIFY(seen->ended);
        else
            QTRY_VERIFY(seen->ended);
        QCOMPARE(seen->value, value);
        QCOMPARE(frame.use_count(), 1); // the waiting frame is gone
        delete sender.data();
    }

    // A signal of several values gives them all, in order.
    void severalValuesComeAsATuple()
    {
        Sender sender;
        std::optional<std::tuple<int, QString>> got;
        bool ended = false;
        waitForPair(&sender, &got, &ended);
        Q_EMIT sender.pair(3, QStringLiteral("three"));
        QTRY_VERIFY(ended);
        QCOMPARE(got, std::optional(std::make_tuple(3, QStringLiteral("three"))));
    }
};

QTEST_MAIN(TstUntilSignal)
#include "tst_until_signal.moc"
