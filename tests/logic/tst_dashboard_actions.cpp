// The dashboard's quick actions: which entries show for which state, their texts, and the picks
// from the general pool.
#include "logic/dashboard_actions.h"

#include <QSet>
#include <QTest>
#include <algorithm>

using namespace quorvel;
using namespace quorvel::dashboard;

namespace {

// A fixed instant, so elapsed times in the tests do not depend on the clock.
const DateTime kNow = DateTime::fromMicros(1767225600000000LL);
const QString kTeam = QStringLiteral("team-1");

const QStringList kAllTabs{"view_dashboard", "view_scouting", "view_analytics", "view_event", "view_scoreboard",
                           "view_drive",     "view_chat",     "view_manual",    "view_roster", "view_settings"};

// A member with a team, everything done: no state-driven entry applies.
Inputs settled(QStringList extraPermissions = {})
{
    // Values are chosen so that the entries tied to them stay away: a last sync equal to now, a
    // roster count equal to the one last seen, one drive reminder. A test then undoes just the
    // values it is about. Pool picks still follow, as they come from permissions and seed.
    Inputs in;
    in.teamId = kTeam;
    in.selectedEventCode = QStringLiteral("QVDEMO");
    in.hasNamedProfile = true;
    in.driveReminderCount = 1;
    in.lastSyncTime = kNow;
    in.rosterSize = 3;
    in.lastViewedRosterCount = 3;
    in.settingsEverOpened = true;
    in.permissions = ServerPermissions(kAllTabs + extraPermissions);
    // One own report, without team or match number, is enough to keep the first-report entry away
    // and covers no match.
    ScoutingReport own;
    own.teamId = kTeam;
    in.reports = reportFacts({own}, {}, kTeam, {});
    in.now = kNow;
    return in;
}

QStringList titles(const QList<Action> &actions)
{
    QStringList out;
    for (const Action &a : actions)
        out.append(a.title);
    return out;
}

// The state-driven entries only (the pool's titles left out).
QStringList stateTitles(const Inputs &in)
{
    // Relies on buildActions putting the pool picks last and drawing them with the same
    // permissions and seed; as many titles as there are picks are then cut from the end.
    QStringList out = titles(buildActions(in));
    const QStringList pool = titles(poolPicks(in.permissions, in.poolSeed));
    return out.mid(0, out.size() - pool.size());
}

ScoutingReport report(const QString &teamNumber, const QString &matchNumber, const QString &teamId = kTeam)
{
    ScoutingReport r;
    r.teamId = teamId;
    r.teamNumber = teamNumber;
    r.matchNumber = matchNumber;
    return r;
}

// Blue gets no score, so a match built with std::nullopt for red counts as unplayed. The default
// teams 1 to 6 are those fullyScouted() reports.
FrcMatch match(qint64 number, std::optional<qint64> redScore, QList<qint64> red = {1, 2, 3},
               QList<qint64> blue = {4, 5, 6})
{
    FrcMatch m;
    m.matchNumber = number;
    m.redTeams = red;
    m.blueTeams = blue;
    m.redScore = redScore;
    return m;
}

// Every robot of a match, reported by the team.
QList<ScoutingReport> fullyScouted(qint64 number)
{
    QList<ScoutingReport> out;
    for (int t = 1; t <= 6; ++t)
        out.append(report(QString::number(t), QString::number(number)));
    return out;
}

} // namespace

class TstDashboardActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void syncNowFollowsTheLastSync_data()
    {
        QTest::addColumn<qint64>("secondsAgo"); // -1: never synced
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<QString>("subtitle"); // empty: no entry
        // The limit is inclusive: 1800 seconds shows the entry, 1799 does not.
        QTest::newRow("exactly 30 minutes") << qint64(1800) << false << "Last synced 30m ago";
        QTest::newRow("29 minutes 59 seconds") << qint64(1799) << false << "";
        // Seconds beyond the whole hours are dropped: 10859 seconds reads 3h.
        QTest::newRow("3 hours") << qint64(3 * 3600 + 59) << false << "Last synced 3h ago";
        QTest::newRow("2 days") << qint64(2 * 86400 + 5) << false << "Last synced 2d ago";
        QTest::newRow("never synced") << qint64(-1) << false << "Never synced — tap to sync with the server";
        QTest::newRow("never, but a sync runs") << qint64(-1) << true << "";
        QTest::newRow("long ago, but a sync runs") << qint64(86400) << true << "";
    }
    void syncNowFollowsTheLastSync()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, syncing);
        QFETCH(QString, subtitle);
        Inputs in = settled({"sync_data"});
        in.isSyncing = syncing;
        in.lastSyncTime = secondsAgo < 0 ? std::nullopt : std::optional<DateTime>(kNow.addSecs(-secondsAgo));
        const QList<Action> actions = buildActions(in);
        // Found by kind, so the lookup works whatever place the entry takes and the title is
        // checked separately.
        const auto it = std::find_if(actions.begin(), actions.end(), [](const Action &a) { return a.kind == ActionKind::sync; });
        QCOMPARE(it == actions.end() ? QString() : it->subtitle, subtitle);
        if (it != actions.end())
            QCOMPARE(it->title, QStringLiteral("Sync Now"));

        // Without the permission, never.
        in.permissions = ServerPermissions(kAllTabs);
        // The inputs are otherwise unchanged, so in rows that showed the entry the lost permission
        // alone removes it.
        QVERIFY(!titles(buildActions(in)).contains(QStringLiteral("Sync Now")));
    }

    void countsPlayedMatchesThatNeedScouting_data()
    {
        QTest::addColumn<QList<FrcMatch>>("matches");
        QTest::addColumn<QList<ScoutingReport>>("reports");
        QTest::addColumn<QString>("title"); // empty: no entry
        // Match 2 has its six reports, so match 1 is the one left.
        QTest::newRow("one") << QList<FrcMatch>{match(1, 50), match(2, 60)} << fullyScouted(2)
                             << "1 match need scouting";
        QTest::newRow("two") << QList<FrcMatch>{match(1, 50), match(2, 60)} << QList<ScoutingReport>{}
                             << "2 matches need scouting";
        QTest::newRow("unscored matches never count")
            << QList<FrcMatch>{match(1, std::nullopt), match(2, std::nullopt)} << QList<ScoutingReport>{} << "";
        QTest::newRow("every robot scouted") << QList<FrcMatch>{match(3, 0)} << fullyScouted(3) << "";
        // Match 1 has a single report, from another team, and the six own reports are for match 9;
        // neither completes match 1.
        QTest::newRow("another team's reports do not count")
            << QList<FrcMatch>{match(1, 50)} << QList<ScoutingReport>{report("1", "1", "other")} + fullyScouted(9)
            << "1 match need scouting";
        // match() sets just the red score, so blue's has to be given here; either score marks a
        // match as played.
        FrcMatch blueOnly = match(4, std::nullopt);
        blueOnly.blueScore = 12;
        QTest::newRow("a blue score alone is played") << QList<FrcMatch>{blueOnly} << QList<ScoutingReport>{}
                                                      << "1 match need scouting";
        // Numbers are compared as written: "012" is not match 12's text, nor "+5" team 5's.
        QList<ScoutingReport> otherwiseWritten = fullyScouted(12);
        // Index 0 is team 1 and index 4 is team 5. The two rows below each take one altered report
        // and five regular ones, so a match with six reports still needs scouting because of a
        // single odd number.
        otherwiseWritten[0].matchNumber = QStringLiteral("012");
        otherwiseWritten[4].teamNumber = QStringLiteral("+5");
        QTest::newRow("numbers written otherwise do not count")
            << QList<FrcMatch>{match(12, 50)} << otherwiseWritten.mid(0, 1) + fullyScouted(12).mid(1)
            << "1 match need scouting";
        QTest::newRow("a team number written otherwise does not count")
            << QList<FrcMatch>{match(12, 50)} << otherwiseWritten.mid(1) + fullyScouted(12).mid(0, 1)
            << "1 match need scouting";
    }
    void countsPlayedMatchesThatNeedScouting()
    {
        QFETCH(QList<FrcMatch>, matches);
        QFETCH(QList<ScoutingReport>, reports);
        QFETCH(QString, title);
        Inputs in = settled();
        // The report for 99 fits no match in the data; it keeps the list from being empty, so the
        // first-report entry cannot take the last place that is read below.
        in.reports = reportFacts(reports + QList<ScoutingReport>{report("99", "99")}, {}, kTeam, matches); // not the first
        const QStringList shown = stateTitles(in);
        // The scouting entry is read from the end of the state entries; with none shown the title
        // compares as empty.
        QCOMPARE(shown.isEmpty() ? QString() : shown.last(), title);
    }

    void stateEntriesInOrderWithTheirGates()
    {
        Inputs in = settled({"select_event", "use_drive", "submit_pit_report", "submit_match_report", "sync_data"});
        in.termsAccepted = false;
        // Without an event there is no pit scouting entry, although its permission is given.
        in.selectedEventCode.reset();
        in.hasNamedProfile = false;
        in.driveReminderCount = 0;
        in.lastSyncTime.reset();
        in.hasNewReports = true;
        in.lastViewedRosterCount = 1;
        in.settingsEverOpened = false;
        // Empty facts mean no own report yet, hence the closing first-report entry.
        in.reports = {};
        QCOMPARE(stateTitles(in), (QStringList{"Accept Terms of Service", "Select an Event", "Complete Your Profile",
                                               "Add Drive Reminders", "Sync Now", "Read New Information",
                                               "Greet a New Friend", "Personalize your Experience",
                                               "Fill Out your First Match Report"}));
        QVERIFY(buildActions(in).first().errorAccent);

        // A member who sees only the dashboard, manual and settings: the terms and the settings
        // entries, then exactly two pool picks.
        in.permissions = ServerPermissions({"view_dashboard", "view_manual", "view_settings", "select_event", "use_drive",
                                            "submit_match_report"});
        // The permissions select_event, use_drive and submit_match_report are granted, but the
        // event, drive and scouting tabs are not, and the matching entries vanish: permission for
        // an action does not suffice without its tab.
        QCOMPARE(titles(buildActions(in)), (QStringList{"Accept Terms of Service", "Personalize your Experience",
                                                        "Read the Manual", "Get a Fresh Feel"}));
    }

    void pitScoutingNamesTheFirstTeamWithoutAPitReport()
    {
        Inputs in = settled({"submit_pit_report"});
        // The order matters: 1678 is covered, 254 comes next and 118 last, so naming 254 shows
        // that the list's order is followed and not the smallest number.
        for (qint64 n : {1678, 254, 118}) {
            EventTeam t;
            t.teamNumber = n;
            in.eventTeams.append(t);
        }
        PitScoutingReport pit;
        pit.teamId = kTeam;
        pit.teamNumber = QStringLiteral("1678");
        // Another team's pit report for 254 must not count as an own one, or 118 would be named.
        PitScoutingReport foreign = pit;
        foreign.teamId = QStringLiteral("other");
        foreign.teamNumber = QStringLiteral("254");
        in.reports = reportFacts({}, {pit, foreign}, kTeam, {});
        QList<Action> actions = buildActions(in);
        QCOMPARE(actions.first().title, QStringLiteral("Pit Scout a Team"));
        QCOMPARE(actions.first().subtitle, QStringLiteral("Team 254 and others are missing pit reports"));
        QCOMPARE(actions.first().teamNumber, QStringLiteral("254"));

        // Every team covered, or no event selected: no entry.
        PitScoutingReport second = pit;
        second.teamNumber = QStringLiteral("254");
        PitScoutingReport third = pit;
        third.teamNumber = QStringLiteral("118");
        in.reports = reportFacts({}, {pit, second, third}, kTeam, {});
        QVERIFY(!titles(buildActions(in)).contains(QStringLiteral("Pit Scout a Team")));
        // With no facts the three teams are uncovered again, so the missing event alone has to
        // hide the entry.
        in.reports = {};
        in.selectedEventCode.reset();
        QVERIFY(!titles(buildActions(in)).contains(QStringLiteral("Pit Scout a Team")));
    }

    void poolPicksStayPutForOneSeed()
    {
        const ServerPermissions all(kAllTabs + QStringList{"submit_match_report", "use_drive"});
        const QList<Action> picks = poolPicks(all, 12345);
        QCOMPARE(picks.size(), 3);
        // The same seed must give the same list, order included, or the entries would move each
        // time the actions are rebuilt.
        QCOMPARE(poolPicks(all, 12345), picks);
        // The picks are distinct pool entries, and over several seeds the order varies.
        QSet<QString> seen;
        for (const Action &a : picks)
            seen.insert(a.title);
        QCOMPARE(seen.size(), 3);
        QSet<QString> orders;
        // Order is part of the joined key. Twenty seeds must give more than five different
        // results, a loose bound that shows the seed is used without fixing the shuffle.
        for (quint32 seed = 0; seed < 20; ++seed)
            orders.insert(titles(poolPicks(all, seed)).join(QLatin1Char('|')));
        QVERIFY(orders.size() > 5);

        // Three or fewer allowed: all of them, in pool order.
        const ServerPermissions few({"view_scoreboard", "view_manual", "view_drive"}); // no "use_drive"
        // The drive entry needs use_drive besides its tab, so three permissions leave two entries
        // here.
        QCOMPARE(titles(poolPicks(few, 7)), (QStringList{"Score a Match", "Read the Manual"}));
        const ServerPermissions three({"view_scoreboard", "view_settings", "view_chat"});
        QCOMPARE(titles(poolPicks(three, 7)), (QStringList{"Score a Match", "Get a Fresh Feel", "Chat with your Peers"}));

        // The two pool actions that lead inside their tab.
        for (quint32 seed = 0; seed < 50; ++seed)
            for (const Action &a : poolPicks(all, seed)) {
                // Titles are checked over 50 seeds since one call shows just three of the pool.
                if (a.title == QLatin1String("Compare Team Performance"))
                    QCOMPARE(a.kind, ActionKind::analyticsCompare);
                else if (a.title == QLatin1String("Fill Out a Match Report"))
                    QCOMPARE(a.kind, ActionKind::scoutingForm);
                else
                    QCOMPARE(a.kind, ActionKind::goToTab);
            }
    }

    void greetingByTheLocalHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << 0 << "Ann" << "Good morning, Ann";
        // An empty name takes the comma with it.
        QTest::newRow("11") << 11 << "" << "Good morning";
        QTest::newRow("12") << 12 << "Ann" << "Good afternoon, Ann";
        QTest::newRow("16") << 16 << "Ann" << "Good afternoon, Ann";
        QTest::newRow("17") << 17 << "Ann" << "Good evening, Ann";
        QTest::newRow("23") << 23 << "Ann" << "Good evening, Ann";
    }
    void greetingByTheLocalHour()
    {
        QFETCH(int, hour);
        QFETCH(QString, name);
        QFETCH(QString, text);
        // Minute 59 puts hours 11 and 16 at the very edge: 11:59 is still morning and 16:59 still
        // afternoon, with the changes at 12 and 17.
        const auto at = DateTime::fromFields(2026, 3, 14, hour, 59, 0, 0, false);
        QCOMPARE(greeting(*at, name), text);
    }
};

QTEST_GUILESS_MAIN(TstDashboardActions)
#include "tst_dashboard_actions.moc"
