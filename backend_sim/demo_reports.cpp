/*
 * Fills the store's reports table with scouting data derived from a season document. The seeding
 * looks up the demo team, finds the event's entry, then builds, spoils and inserts six reports for
 * a played match of two three-robot alliances, and one pit report per team. One random generator
 * is passed by reference through the builders, so adding, removing or moving a draw changes the
 * values drawn after it. The demo team must be seeded first, as its join code leads to the team
 * id.
 */
#include "demo_reports.h"

#include "demo_team.h"
#include "now.h"
#include "simulation.h"
#include "store.h"
#include "teams.h"

#include "models/frc_match.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::sim {

namespace {

// A small fixed generator, so every build draws the same demo.
class Draw {
public:
    // Gives a number from 0 to n - 1; n must be positive, since it is the divisor.
    int below(int n)
    {
        // Unsigned arithmetic wraps at 64 bits, which is the modulus this kind of generator relies
        // on.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so the top 31 are used;
        // they also fit an int.
        return int((state_ >> 33) % quint64(n));
    }

private:
    quint64 state_ = 18;
};

// Must stay the id and display name of a member in the demo team's table, since reports carry
// both.
const QString kScout = QStringLiteral("demo-lead");
const QString kScoutName = QStringLiteral("Jules Okafor");

// Malformed JSON or an unknown code gives an empty object, and the loops in seed then find nothing
// to insert. The code is compared with its case.
QJsonObject eventEntry(const QByteArray &seasonJson, const QString &eventCode)
{
    const QJsonArray events = QJsonDocument::fromJson(seasonJson).object().value(QStringLiteral("events")).toArray();
    for (const QJsonValue &e : events) {
        const QJsonObject entry = e.toObject();
        if (entry.value(QStringLiteral("event")).toObject().value(QStringLiteral("code")).toString() == eventCode)
            return entry;
    }
    return {};
}

// One alliance's three reports, their estimates adding up to about its official score.
QList<ScoutingReport> allianceReports(const FrcMatch &match, bool red, const QString &teamId, const QString &eventCode,
                                      Draw &draw)
{
    const QList<qint64> teams = red ? match.redTeams : match.blueTeams;
    const qint64 score = (red ? match.redScore : match.blueScore).value_or(0);
    QList<ScoutingReport> out;
    // What the robots so far have left of the official score; the last robot takes all of it.
    qint64 left = score;
    for (int i = 0; i < teams.size(); ++i) {
        ScoutingReport r;
        // Built from match, alliance and position, such as demo-12-r-1, so the same report gets
        // the same id on another run.
        r.id = QStringLiteral("demo-%1-%2-%3").arg(match.matchNumber).arg(red ? "r" : "b").arg(i + 1);
        r.teamId = teamId;
        r.teamNumber = QString::number(teams[i]);
        r.matchNumber = QString::number(match.matchNumber);
        r.eventCode = eventCode;
        r.scoutId = kScout;
        r.scoutName = kScoutName;
        // Matches lie ten minutes apart, with match 80 at the present: match 20 is 60 * 600 =
        // 36000 seconds, or ten hours, ago.
        r.timestamp = DateTime::fromMicros((nowSeconds() - (80 - match.matchNumber) * 600) * 1000000, true);
        r.alliance = red ? QStringLiteral("red") : QStringLiteral("blue");
        // Climbs that fit the robot's share, two autonomous ones at most, so the reports add up
        // to the official score.
        const qint64 share = i == teams.size() - 1 ? left : score / teams.size() + draw.below(7) - 3;
        // With a score of 100 and three robots, the first two get a share of 33 - 3 to 33 + 3. Say
        // 33: it reaches 15, so one draw in three gives the autonomous climb.
        r.autoTowerLevel = i < 2 && share >= 15 && draw.below(3) == 0 ? 1 : 0;
        // A low score can make a share negative, as 3 / 3 - 3 = -2, so this is held at zero.
        const qint64 room = std::max<qint64>(0, share - r.autoTowerLevel * 15);
        // The added 1 makes the limit inclusive and keeps the argument positive. With the climb
        // above, room is 18, so the level is 0 or 1.
        r.teleopTowerLevel = draw.below(int(std::min<qint64>(3, room / 10)) + 1);
        const qint64 tower = r.autoTowerLevel * 15 + r.teleopTowerLevel * 10;
        const qint64 fuel = std::max<qint64>(0, share - tower);
        // Rounds down, and the rest goes to teleop so that no fuel is lost: 9 splits into 2 and 7.
        r.autoFuelScored = fuel / 4;
        r.teleopFuelScored = fuel - r.autoFuelScored;
        // Takes off the report's own estimate instead of its share, so the last robot makes up any
        // difference.
        left -= estimatedScore(r);
        r.autoSuccessful = r.autoFuelScored > 0;
        r.defenseRating = 1 + draw.below(5);
        r.driverSkillRating = 1 + draw.below(5);
        r.notes = draw.below(3) == 0 ? QStringLiteral("Quick cycles, clean climb.") : QString();
        out.append(r);
    }
    return out;
}

// Spoils the reports of the index-th played match and leaves those from the seventh on as they
// are. The positions rely on red coming first: 0 to 2 are red and 3 to 5 blue.
void plantFault(int index, QList<ScoutingReport> &reports)
{
    switch (index) {
    case 0: reports.removeLast(); break; // a blue robot nobody watched
    case 1: {
        // A copy, since inserting into the list can move the element it came from. It needs its
        // own id, as rows that break a unique key are ignored on insert.
        ScoutingReport twin = reports[0];
        twin.id += QStringLiteral("-twin");
        twin.autoFuelScored += 2;
        twin.notes = QStringLiteral("Second scout on the same robot.");
        reports.insert(1, twin);
        break;
    }
    // The second red robot is now reported on the blue side.
    case 2: reports[1].alliance = QStringLiteral("blue"); break;
    case 3: {
        QString &number = reports[0].teamNumber;
        // Only the last digit changes, and 9 wraps to 0, so the number keeps its length: 254
        // becomes 255 and 1009 becomes 1000.
        number[number.size() - 1] = QChar(u'0' + (number.back().digitValue() + 1) % 10);
        break;
    }
    case 4: reports[2].teleopFuelScored += 20; break;
    case 5:
        // One report from each alliance: the first red and the second blue.
        reports[0].reportVersion = 5;
        reports[4].reportVersion = 5;
        break;
    default: break;
    }
}

PitScoutingReport pitReport(const QJsonObject &team, const QString &teamId, const QString &eventCode, int index, Draw &draw)
{
    static const QStringList drivetrains{QStringLiteral("Swerve"), QStringLiteral("Tank"), QStringLiteral("Mecanum")};
    static const QStringList roles{QStringLiteral("offense"), QStringLiteral("defense"), QStringLiteral("support")};
    const qint64 number = team.value(QStringLiteral("teamNumber")).toInteger();
    PitScoutingReport p;
    p.id = QStringLiteral("demo-pit-%1").arg(number);
    p.teamId = teamId;
    p.teamNumber = QString::number(number);
    p.eventCode = eventCode;
    p.scoutId = kScout;
    p.scoutName = kScoutName;
    // Pit visits start 25 hours back, and each further index lies five minutes earlier.
    p.timestamp = DateTime::fromMicros((nowSeconds() - 90000 - index * 300) * 1000000, true);
    p.drivetrainType = drivetrains[draw.below(3)];
    p.intakeMechanism = QStringLiteral("Over the bumper");
    p.canClimbLevel1 = true;
    p.canClimbLevel2 = draw.below(2) == 0;
    p.preferredRole = roles[draw.below(3)];
    p.estimatedAutoFuel = draw.below(8);
    p.estimatedTeleopFuel = 10 + draw.below(30);
    p.autoPrograms = {AutoProgram().withStartingPosition(1 + draw.below(3)).withPickupCount(draw.below(4))};
    static const QStringList reliability{QStringLiteral("Very Reliable"), QStringLiteral("Reliable"),
                                         QStringLiteral("Inconsistent")};
    p.traits = {RobotTrait{QStringLiteral("intake_reliability"), reliability[draw.below(3)]}};
    return p;
}

void insert(Store &store, const QString &kind, const QString &id, const QString &teamId, const QString &eventCode,
            const QJsonObject &data)
{
    // The row's own times are those of the seeding, while the time of scouting is inside the JSON
    // data.
    store.exec(QStringLiteral("INSERT OR IGNORE INTO reports (kind, id, team_id, event_code, author_id, data,"
                              " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {kind, id, teamId, eventCode, kScout,
                QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)), nowText(), nowText()});
}

} // namespace

void DemoReports::seed(Simulation &sim, const QByteArray &seasonJson, const QString &eventCode)
{
    const QString teamId = sim.teams().teamIdOfCode(DemoTeam::joinCode);
    Store &store = sim.store();
    // Any report of the team counts as an earlier seeding, even one that a user made.
    if (teamId.isEmpty() ||
        store.one(QStringLiteral("SELECT 1 FROM reports WHERE team_id = ? LIMIT 1"), {teamId}).has_value())
        return;
    const QJsonObject entry = eventEntry(seasonJson, eventCode);
    Draw draw;
    // A single stored report stops later seeding, so the whole batch goes into one transaction.
    store.inTransaction([&] {
        int played = 0;
        for (const QJsonValue &m : entry.value(QStringLiteral("matches")).toArray()) {
            const FrcMatch match = FrcMatch::fromJson(m.toObject());
            // Skipped matches do not advance the counter below, so the faults land on the first
            // six played qualification matches.
            if (match.compLevel != QLatin1String("qm") || !match.redScore || !match.blueScore)
                continue;
            QList<ScoutingReport> reports = allianceReports(match, true, teamId, eventCode, draw) +
                                            allianceReports(match, false, teamId, eventCode, draw);
            plantFault(played++, reports);
            for (const ScoutingReport &r : reports)
                insert(store, QStringLiteral("match"), r.id, teamId, eventCode, r.toJson());
        }
        int index = 0;
        for (const QJsonValue &t : entry.value(QStringLiteral("teams")).toArray()) {
            const PitScoutingReport p = pitReport(t.toObject(), teamId, eventCode, index++, draw);
            insert(store, QStringLiteral("pit"), p.id, teamId, eventCode, p.toJson());
        }
    });
}

} // namespace quorvel::sim
