// The drive-team clock: phase steps, how phases look, and which reminders each phase lists.
#include "logic/drive_clock.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::driveclock;

// Qt Test keeps column values in QVariant, which needs this declaration to hold a ClockState. It
// has to stand at global scope and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(quorvel::driveclock::ClockState)

namespace quorvel::driveclock {
// Readable failures.
char *toString(const ClockState &s)
{
    // QCOMPARE finds this overload by argument-dependent lookup, which is why it lives in the
    // namespace of ClockState. QTest::toString returns a heap copy, and QCOMPARE frees it after
    // printing.
    return QTest::toString(
        QStringLiteral("%1 %2%3").arg(s.phase, clockText(s.secondsLeft), s.running ? " running" : ""));
}
} // namespace quorvel::driveclock

namespace {

// The id doubles as the second field, and the last field is left empty, since the tests here look
// only at id and phase.
DriveReminder reminder(const QString &id, const QString &phase) { return DriveReminder{id, id, phase, {}}; }

// Keeps the order of the list, so comparing ids also checks the order of the reminders.
QStringList idsOf(const QList<DriveReminder> &reminders)
{
    QStringList ids;
    for (const DriveReminder &r : reminders)
        ids.append(r.id);
    return ids;
}

} // namespace

// A ClockState is a plain value and step() returns the one that follows it, so these tests run the
// clock with no timer and no waiting.
class TestDriveClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks a whole match tick by tick and records where each phase begins.
    void wholeMatchTakes154TicksAndEachPhaseEndsAtZero()
    {
        ClockState s = started();
        QCOMPARE(s, (ClockState{15, true, kAuto}));
        QList<QPair<QString, int>> entered; // phase, tick that entered it
        int ticks = 0;
        // The limit of 1000 makes a clock that never stops fail the tick count below instead of
        // hanging the test.
        while (s.running && ticks < 1000) {
            const ClockState next = step(s);
            ++ticks;
            // At this point s is still the state before the step, so its secondsLeft is that of
            // the phase being left.
            if (next.phase != s.phase) {
                QVERIFY2(s.secondsLeft == 0, qPrintable(s.phase + QStringLiteral(" left before 0:00")));
                entered.append({next.phase, ticks});
            }
            s = next;
        }
        // Every phase takes one tick more than its seconds, because 0:00 is held for a tick: 16 +
        // 6 + 106 + 26 = 154. The running totals 16, 22, 128 and 154 are the entry ticks expected
        // below.
        QCOMPARE(ticks, 154);
        QCOMPARE(s, (ClockState{0, false, kMatchOver}));
        const QList<QPair<QString, int>> expected{{kTransition, 16}, {kTeleop, 22}, {kEndGame, 128}, {kMatchOver, 154}};
        QCOMPARE(entered, expected);
    }

    void stepsAtPhaseBoundaries_data()
    {
        QTest::addColumn<ClockState>("from");
        QTest::addColumn<ClockState>("to");
        QTest::newRow("counts down") << ClockState{15, true, kAuto} << ClockState{14, true, kAuto};
        // Reaching zero and changing phase are two separate steps; the next row starts from zero
        // and moves on.
        QTest::newRow("reaches 0:00 without moving on") << ClockState{1, true, kTeleop} << ClockState{0, true, kTeleop};
        QTest::newRow("auto -> transition 5") << ClockState{0, true, kAuto} << ClockState{5, true, kTransition};
        QTest::newRow("transition -> teleop 105") << ClockState{0, true, kTransition} << ClockState{105, true, kTeleop};
        QTest::newRow("teleop -> end game 25") << ClockState{0, true, kTeleop} << ClockState{25, true, kEndGame};
        // The last change also clears the running flag, which is what ends the loop in the
        // whole-match test.
        QTest::newRow("end game -> match over, stopped")
            << ClockState{0, true, kEndGame} << ClockState{0, false, kMatchOver};
        QTest::newRow("match over stays at 0:00")
            << ClockState{0, false, kMatchOver} << ClockState{0, false, kMatchOver};
    }
    void stepsAtPhaseBoundaries()
    {
        QFETCH(ClockState, from);
        QFETCH(ClockState, to);
        QCOMPARE(step(from), to);
    }

    void stopReturnsToSetup()
    {
        // 150 s equals the four phases together, 15 + 5 + 105 + 25. A default-constructed
        // ClockState must be this same setup state.
        QCOMPARE(stopped(), (ClockState{150, false, kSetup}));
        QCOMPARE(stopped(), ClockState{});
    }

    void clockText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // 150 is 2 * 60 + 30. Minutes are not padded, seconds take two digits.
        QTest::newRow("setup") << 150 << "2:30";
        QTest::newRow("teleop start") << 105 << "1:45";
        QTest::newRow("one minute") << 60 << "1:00";
        QTest::newRow("padded seconds") << 9 << "0:09";
        QTest::newRow("zero") << 0 << "0:00";
    }
    void clockText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // The namespace is needed because the slot of the same name hides the free function inside
        // this class.
        QCOMPARE(driveclock::clockText(seconds), text);
    }

    // Unknown phases fall back to the neutral look; reminder icons share the clock's colours.
    void phaseLooksFallBack()
    {
        // phaseColor takes the clock's phase constants, while phaseIcon and phaseIconColor take a
        // reminder's phase such as "auto". The checks below tie the two sets of keys together.
        QCOMPARE(phaseColor(QStringLiteral("PAUSED")), phaseColor(kSetup));
        QCOMPARE(phaseIcon("overtime"), phaseIcon("all"));
        QCOMPARE(phaseIconColor("overtime"), phaseIconColor("all"));
        QCOMPARE(phaseIconColor("all"), phaseColor(kSetup));
        QCOMPARE(phaseIconColor("auto"), phaseColor(kAuto));
        QCOMPARE(phaseIconColor("teleop"), phaseColor(kTeleop));
        QCOMPARE(phaseIconColor("endgame"), phaseColor(kEndGame));
        // Shows that match over has a look of its own and does not merely land in the fallback.
        QVERIFY(phaseColor(kMatchOver) != phaseColor(kSetup));
    }

    void listedReminders_data()
    {
        QTest::addColumn<ClockState>("clock");
        QTest::addColumn<QStringList>("ids");
        // With the clock in setup or match over nothing is filtered, so even the reminder with an
        // unknown phase is listed.
        QTest::newRow("setup lists all") << stopped() << QStringList{"all", "auto", "teleop", "endgame", "odd"};
        QTest::newRow("match over lists all")
            << ClockState{0, false, kMatchOver} << QStringList{"all", "auto", "teleop", "endgame", "odd"};
        // While a phase is running, only its own reminders and those for "all" remain. The "odd"
        // one belongs to "overtime", which no running phase matches, so it disappears from this
        // row on.
        QTest::newRow("auto") << ClockState{3, true, kAuto} << QStringList{"all", "auto"};
        // Reminders have no transition phase in this list; the transition already shows what
        // teleop needs.
        QTest::newRow("transition shows teleop") << ClockState{3, true, kTransition} << QStringList{"all", "teleop"};
        QTest::newRow("teleop") << ClockState{3, true, kTeleop} << QStringList{"all", "teleop"};
        QTest::newRow("end game") << ClockState{3, true, kEndGame} << QStringList{"all", "endgame"};
    }
    void listedReminders()
    {
        QFETCH(ClockState, clock);
        QFETCH(QStringList, ids);
        // Id and phase are the same for all but the last entry, so the expected ids can be read as
        // phases.
        const QList<DriveReminder> stored{reminder("all", "all"), reminder("auto", "auto"),
                                          reminder("teleop", "teleop"), reminder("endgame", "endgame"),
                                          reminder("odd", "overtime")};
        QCOMPARE(idsOf(driveclock::listedReminders(stored, clock)), ids);
    }

    void clockMetrics_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("clock");
        QTest::addColumn<int>("pill");
        QTest::addColumn<int>("spacing");
        // 360 by 500 is the smallest roomy size, and one unit less in either direction changes the
        // result. A low height shrinks the clock to 52 and the spacing to 12; a narrow width sets
        // the clock to 48 and the pill to 14. With both, the clock takes the narrow value while
        // the spacing still follows the height.
        QTest::newRow("roomy") << 360 << 500 << 64 << 18 << 20;
        QTest::newRow("short") << 800 << 499 << 52 << 18 << 12;
        QTest::newRow("narrow") << 359 << 800 << 48 << 14 << 20;
        QTest::newRow("narrow and short: narrow wins") << 300 << 400 << 48 << 14 << 12;
    }
    void clockMetrics()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, clock);
        QFETCH(int, pill);
        QFETCH(int, spacing);
        QCOMPARE(driveclock::clockMetrics(width, height), (ClockMetrics{clock, pill, spacing}));
    }
};

QTEST_GUILESS_MAIN(TestDriveClock)
#include "tst_drive_clock.moc"
