/*
 * Drives a match scoreboard through its periods by ticking and skipping, and checks the clock, the
 * hub rule, the winner of autonomous, the score and the layout sizes. Ticks and skips both move
 * the same match object from setup through autonomous, transition, four shifts and the end game to
 * the end. Leaving autonomous decides its winner from the fuel counts, or from a coin function
 * given to the constructor when they tie. That winner then controls which hub is active in the
 * shifts. A match has to be started before fuel is set, because starting empties both alliances.
 */
#include "logic/scoreboard_periods.h"

#include <QTest>

using namespace quorvel;

// The three declarations let these types be columns of the test tables below.
Q_DECLARE_METATYPE(quorvel::MatchPeriod)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// A match whose autonomous ties always go the given way.
ScoreboardMatch matchWithCoin(bool redWinsTies)
{
    // The flag is captured by value because the match calls the function long after this one has
    // returned.
    return ScoreboardMatch([redWinsTies] { return redWinsTies; });
}

// Ticks until the period changes; returns how many ticks that took.
int ticksUntilNextPeriod(ScoreboardMatch &match)
{
    // The limit of 1000 ends the loop in setup or after the end, where a tick changes nothing. The
    // longest wait in these tests is 31 ticks.
    const MatchPeriod from = match.period();
    int ticks = 0;
    while (match.period() == from && ticks < 1000) {
        match.tick();
        ++ticks;
    }
    return ticks;
}

} // namespace

class TestScoreboardPeriods : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each period counts down to 0:00 and the tick after that enters the next one with its full count.
    void clockWalksThePeriodTable()
    {
        ScoreboardMatch match = matchWithCoin(true);
        match.start();
        QCOMPARE(match.period(), MatchPeriod::autonomous);
        QCOMPARE(clockText(match.secondsLeft()), QStringLiteral("0:20"));
        // Twenty ticks take the clock from 0:20 to 0:00 with autonomous still showing. The
        // twenty-first enters the transition, which starts at its full 10 seconds.
        for (int i = 0; i < 20; ++i)
            match.tick();
        QCOMPARE(match.period(), MatchPeriod::autonomous);
        QCOMPARE(clockText(match.secondsLeft()), QStringLiteral("0:00"));
        match.tick();
        QCOMPARE(match.period(), MatchPeriod::transition);
        QCOMPARE(match.secondsLeft(), 10);

        // The tick count belongs to the period being left and not to the one named beside it. It
        // is the length plus the tick that moves on: 10 + 1 for the transition, 25 + 1 for a shift
        // and 30 + 1 for the end game.
        const struct {
            MatchPeriod next;
            int ticks;
        } walk[] = {{MatchPeriod::shift1, 11}, {MatchPeriod::shift2, 26},  {MatchPeriod::shift3, 26},
                    {MatchPeriod::shift4, 26}, {MatchPeriod::endgame, 26}, {MatchPeriod::ended, 31}};
        // Autonomous has already used 20 + 1 ticks. With 11, four times 26 and 31 the sum is 167.
        int total = 21;
        for (const auto &step : walk) {
            const int ticks = ticksUntilNextPeriod(match);
            QCOMPARE(match.period(), step.next);
            QCOMPARE(ticks, step.ticks);
            QCOMPARE(match.secondsLeft(), periodSeconds(step.next));
            total += ticks;
        }
        QCOMPARE(total, 167);
        QVERIFY(!match.running());

        // Nothing follows the end, and a stray tick changes nothing.
        match.tick();
        match.advance();
        QCOMPARE(match.period(), MatchPeriod::ended);
        QCOMPARE(match.secondsLeft(), 0);
    }

    void periodNamesAndNeighbours()
    {
        QCOMPARE(periodName(MatchPeriod::shift1), QStringLiteral("TELEOP 1"));
        QCOMPARE(periodName(MatchPeriod::endgame), QStringLiteral("END GAME"));
        // The first and last periods have no neighbour on their outer side, which is reported as
        // an empty optional and not as the same period again.
        QVERIFY(!previousPeriod(MatchPeriod::setup));
        QCOMPARE(previousPeriod(MatchPeriod::autonomous), MatchPeriod::setup);
        QCOMPARE(nextPeriod(MatchPeriod::endgame), MatchPeriod::ended);
        QVERIFY(!nextPeriod(MatchPeriod::ended));
    }

    void clockTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("0:00");
        QTest::newRow("single digit padded") << 7 << QStringLiteral("0:07");
        QTest::newRow("a minute and more") << 65 << QStringLiteral("1:05");
        // Negative seconds are held at zero, so no minus sign reaches the display.
        QTest::newRow("negative") << -3 << QStringLiteral("0:00");
    }
    void clockTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(clockText(seconds), text);
    }

    void hubRule_data()
    {
        QTest::addColumn<MatchPeriod>("period");
        QTest::addColumn<std::optional<bool>>("redWonAuto");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("blue");
        // blueWon is an optional that holds false, while none holds nothing. Testing the optional
        // itself would treat blueWon like redWon, so code that uses it has to look at the value
        // inside.
        const std::optional<bool> redWon = true, blueWon = false, none;
        QTest::newRow("setup") << MatchPeriod::setup << none << false << false;
        // Both hubs are active here without a known winner, as the winner is not decided until
        // autonomous is over.
        QTest::newRow("auto") << MatchPeriod::autonomous << none << true << true;
        QTest::newRow("transition") << MatchPeriod::transition << redWon << true << true;
        QTest::newRow("endgame") << MatchPeriod::endgame << blueWon << true << true;
        QTest::newRow("ended") << MatchPeriod::ended << redWon << false << false;
        // The winner's hub is active in shifts 1 and 3 and the other one in shifts 2 and 4, so in
        // a shift exactly one of them is active.
        QTest::newRow("red won: shift 1") << MatchPeriod::shift1 << redWon << true << false;
        QTest::newRow("red won: shift 2") << MatchPeriod::shift2 << redWon << false << true;
        QTest::newRow("red won: shift 3") << MatchPeriod::shift3 << redWon << true << false;
        QTest::newRow("red won: shift 4") << MatchPeriod::shift4 << redWon << false << true;
        QTest::newRow("blue won: shift 1") << MatchPeriod::shift1 << blueWon << false << true;
        QTest::newRow("blue won: shift 2") << MatchPeriod::shift2 << blueWon << true << false;
        QTest::newRow("blue won: shift 3") << MatchPeriod::shift3 << blueWon << false << true;
        QTest::newRow("blue won: shift 4") << MatchPeriod::shift4 << blueWon << true << false;
    }
    void hubRule()
    {
        QFETCH(MatchPeriod, period);
        QFETCH(std::optional<bool>, redWonAuto);
        QFETCH(bool, red);
        QFETCH(bool, blue);
        // The second argument picks the alliance: true asks about red, false about blue.
        QCOMPARE(isHubActive(period, true, redWonAuto), red);
        QCOMPARE(isHubActive(period, false, redWonAuto), blue);
    }

    void autoWinner_data()
    {
        QTest::addColumn<qint64>("redFuel");
        QTest::addColumn<qint64>("blueFuel");
        QTest::addColumn<bool>("coin");
        QTest::addColumn<bool>("redWon");
        // The coin contradicts the counts in this row and the next, so a coin used without a tie
        // would give the wrong winner.
        QTest::newRow("red more, coin says blue") << qint64(5) << qint64(4) << false << true;
        QTest::newRow("blue more, coin says red") << qint64(2) << qint64(3) << true << false;
        QTest::newRow("0 to 0 tie, coin red") << qint64(0) << qint64(0) << true << true;
        QTest::newRow("0 to 0 tie, coin blue") << qint64(0) << qint64(0) << false << false;
        QTest::newRow("3 to 3 tie, coin red") << qint64(3) << qint64(3) << true << true;
        QTest::newRow("3 to 3 tie, coin blue") << qint64(3) << qint64(3) << false << false;
    }
    // Decided when autonomous ends, whether by the clock or by skipping, from the counts so far.
    void autoWinner()
    {
        QFETCH(qint64, redFuel);
        QFETCH(qint64, blueFuel);
        QFETCH(bool, coin);
        QFETCH(bool, redWon);
        QCOMPARE(decideRedWonAuto(redFuel, blueFuel, coin), redWon);
        // Runs the same match twice, once with the clock running out and once by skipping, because
        // both ways out of autonomous must decide the winner.
        for (const bool byClock : {true, false}) {
            ScoreboardMatch match = matchWithCoin(coin);
            match.start();
            // This must come after start(), which resets the alliances. copyWith changes the named
            // field and leaves the others.
            match.setRed(match.red().copyWith({.autoFuel = redFuel}));
            match.setBlue(match.blue().copyWith({.autoFuel = blueFuel}));
            QVERIFY(!match.redWonAuto());
            if (byClock)
                ticksUntilNextPeriod(match);
            else
                match.advance();
            QCOMPARE(match.period(), MatchPeriod::transition);
            QCOMPARE(match.redWonAuto(), std::optional<bool>(redWon));
            // The transition still has both hubs active; the winner shows in the hubs after the
            // next advance, which enters shift 1.
            QCOMPARE(match.isRedHubActive(), true);
            match.advance();
            QCOMPARE(match.isRedHubActive(), redWon);
            QCOMPARE(match.isBlueHubActive(), !redWon);
        }
    }

    // A tie asks the coin once, when autonomous ends, and later fuel does not change the winner.
    void tieIsSettledOnceByTheCoin()
    {
        int flips = 0;
        // The first flip gives true and the second would give false. A second question to the coin
        // would therefore change the winner as well as the counter.
        ScoreboardMatch match([&flips] { return ++flips % 2 == 1; });
        match.start();
        match.advance();
        QCOMPARE(flips, 1);
        QCOMPARE(match.redWonAuto(), std::optional<bool>(true));
        // Blue now leads by 9 to 0. If the winner were worked out again on a later advance, red
        // would lose it.
        match.setBlue(match.blue().copyWith({.autoFuel = 9}));
        match.advance();
        match.advance();
        QCOMPARE(flips, 1);
        QCOMPARE(match.redWonAuto(), std::optional<bool>(true));
    }

    // Skipping while paused keeps the pause; reaching the end clears it; starting again and
    // resetting give empty alliances and no winner.
    void pauseSkipAndReset()
    {
        ScoreboardMatch match = matchWithCoin(true);
        match.start();
        // Four fuel give 4 points and the climb of robot 1 in autonomous gives 15, so the score is
        // 19.
        match.setRed(match.red().copyWith({.autoFuel = 4, .robot1Auto = 1}));
        match.pause();
        QVERIFY(!match.running());
        match.advance();
        QCOMPARE(match.period(), MatchPeriod::transition);
        QVERIFY(match.isPaused());
        QCOMPARE(match.redScore(), 4 + 15);
        while (match.period() != MatchPeriod::ended)
            match.advance();
        QVERIFY(!match.isPaused());
        QCOMPARE(match.redScore(), 4 + 15);

        // Starting from the ended state clears the score and the winner left over from the match
        // before.
        match.start();
        QCOMPARE(match.red(), Alliance());
        QVERIFY(!match.redWonAuto());
        QVERIFY(match.running());
        // Leaves autonomous at 0 to 0, so the coin makes red the winner and reset() has something
        // to clear.
        match.advance();
        match.reset();
        QCOMPARE(match.period(), MatchPeriod::setup);
        QCOMPARE(match.secondsLeft(), 0);
        QVERIFY(!match.redWonAuto());
        QVERIFY(!match.running());
        // Setup is left only by starting.
        match.tick();
        match.advance();
        QCOMPARE(match.period(), MatchPeriod::setup);
    }

    void climbLevels_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<std::optional<int>>("level");
        // y is measured downwards from the top of the column. With a height of 100 each level
        // covers 25, and 10 falls in the top quarter.
        QTest::newRow("top quarter is L3") << 10.0 << 100.0 << false << std::optional<int>(3);
        // Exactly 25 already belongs to the lower level: a boundary goes to the part beneath it.
        QTest::newRow("just below a quarter is L2") << 25.0 << 100.0 << false << std::optional<int>(2);
        QTest::newRow("third quarter is L1") << 60.0 << 100.0 << false << std::optional<int>(1);
        QTest::newRow("bottom edge is level 0") << 100.0 << 100.0 << false << std::optional<int>(0);
        QTest::newRow("above the column clamps to L3") << -40.0 << 100.0 << false << std::optional<int>(3);
        QTest::newRow("below the column clamps to 0") << 180.0 << 100.0 << false << std::optional<int>(0);
        // Autonomous has just two halves, so 49 gives level 1 and 50 gives 0.
        QTest::newRow("auto: top half is L1") << 49.0 << 100.0 << true << std::optional<int>(1);
        QTest::newRow("auto: bottom half is 0") << 50.0 << 100.0 << true << std::optional<int>(0);
        QTest::newRow("auto: far above stays L1") << -500.0 << 100.0 << true << std::optional<int>(1);
        // Without a height there is nothing to divide by, so the answer is empty and not level 0.
        QTest::newRow("no height") << 10.0 << 0.0 << false << std::optional<int>();
    }
    void climbLevels()
    {
        QFETCH(double, y);
        QFETCH(double, height);
        QFETCH(bool, autoMode);
        QFETCH(std::optional<int>, level);
        QCOMPARE(climbLevelAt(y, height, autoMode), level);
    }

    // Narrow wins over short; short alone only shrinks the digits and the banner spacing.
    void sizesForTheSpaceGiven()
    {
        const ScoreboardSizes normal = scoreboardSizes(800, 800);
        QCOMPARE(normal.clock, 52);
        QCOMPARE(normal.score, 44);
        QCOMPARE(normal.periodName, 14);
        QCOMPARE(normal.neighbourName, 12);
        QCOMPARE(normal.bannerSpacing, 14);
        // A height of 499 is short, and the period name keeps its 14 because height alone does not
        // shrink it.
        const ScoreboardSizes shortOnly = scoreboardSizes(800, 499);
        QCOMPARE(shortOnly.clock, 40);
        QCOMPARE(shortOnly.score, 34);
        QCOMPARE(shortOnly.periodName, 14);
        QCOMPARE(shortOnly.bannerSpacing, 10);
        // 359 is narrow, so the smaller narrow sizes replace 40 and 34, and the names shrink too.
        const ScoreboardSizes both = scoreboardSizes(359, 400);
        QCOMPARE(both.clock, 36);
        QCOMPARE(both.score, 30);
        QCOMPARE(both.periodName, 11);
        QCOMPARE(both.neighbourName, 9);
        QCOMPARE(both.bannerSpacing, 10);
        // The limits themselves still count as normal: 360 wide and 500 high give the full clock
        // size.
        QCOMPARE(scoreboardSizes(360, 500).clock, 52);
    }
};

QTEST_GUILESS_MAIN(TestScoreboardPeriods)
#include "tst_scoreboard_periods.moc"
