/*
 * Makes a repeatable set of pit and match reports for test teams. Each team number first gets a
 * TeamProfile; its pit report and its MatchProfile of averages both derive from that, so a team's
 * reports agree with one another, and match reports scatter around the averages. The random values
 * come from one generator seeded by the request, so adding, removing or moving a draw changes what
 * follows. The functions at the end clamp counts, choose team numbers and word the summary.
 */
#include "logic/test_data.h"

#include "logic/devtools_format.h"
#include "logic/seeded_random.h"
#include "models/robot_trait_templates.h"

#include <algorithm>

namespace quorvel {

namespace {

// profile() casts a draw of 0, 1 or 2 to these values, so reordering them changes replayed runs
// and a new role needs a higher bound there.
enum class Role { offense, defense, support };

struct TeamProfile {
    QString number;
    Role role = Role::offense;
    // Strength from 0 to 1, the mean of two uniform draws, so middling teams are commoner than
    // extreme ones.
    double q = 0;
    int autoCapability = 1;
    int climbTier = 0;
};

// The first five are centres that matchReport() scatters around; the last three are probabilities
// compared with real().
struct MatchProfile {
    double autoFuel, teleop, climb, def, skill, autoSuccess, autoTower, disable;
};

QString roleName(Role role)
{
    switch (role) {
    case Role::offense: return QStringLiteral("Offense");
    case Role::defense: return QStringLiteral("Defense");
    case Role::support: return QStringLiteral("Support");
    }
    return QString();
}

long long clampI(long long value, long long low, long long high) { return std::clamp(value, low, high); }

// Holds the generator and a copy of the request for one run; a second run() on the same object
// would continue the random sequence and give other reports.
class Builder {
public:
    explicit Builder(const GenerateRequest &request)
        : rng_(request.seed)
        , request_(request)
    {}

    GeneratedReports run();

private:
    long long gaussI(double mean, double deviation, long long low, long long high)
    {
        // Rounding comes before clamping, so draws out of range pile up on the bounds: with 0 to
        // 10, -1.2 becomes 0.
        return clampI(roundHalfAway(rng_.gauss(mean, deviation)), low, high);
    }
    double z() { return rng_.gauss(0, 1); }

    TeamProfile profile(const QString &number);
    PitScoutingReport pitReport(const TeamProfile &team, const DateTime &now);
    QList<AutoProgram> autoPrograms(const TeamProfile &team);
    QList<AutoProgram> forAlliance(const TeamProfile &team, const QString &alliance);
    static MatchProfile matchProfile(const TeamProfile &team);
    ScoutingReport matchReport(const TeamProfile &team, const MatchProfile &p, int match, int slot,
                               const DateTime &now);

    SeededRandom rng_;
    GenerateRequest request_;
};

TeamProfile Builder::profile(const QString &number)
{
    TeamProfile t;
    t.number = number;
    t.role = Role(rng_.below(3));
    t.q = (rng_.real() + rng_.real()) / 2.0;
    // The base spans 2.5 to 5 for offense, 1 to 2.5 for defense and 1.5 to 3.5 for support.
    // Offense with q 0.6 has 4.0; noise of 1.2 makes it 4.6, so capability 5.
    const double base = t.role == Role::offense ? 2.5 * t.q + 2.5
                      : t.role == Role::defense ? 1.5 * t.q + 1.0
                                                : 2.0 * t.q + 1.5;
    t.autoCapability = int(clampI(roundHalfAway(base + 0.5 * z()), 1, 5));
    // The bounds are strict: q of exactly 0.5 gives tier 1.
    t.climbTier = t.q > 0.75 ? 3 : t.q > 0.5 ? 2 : t.q > 0.25 ? 1 : 0;
    return t;
}

QList<AutoProgram> Builder::forAlliance(const TeamProfile &team, const QString &alliance)
{
    // Three of the eight entries are empty, so together with the 0.3 test below about 19 percent
    // of programs carry a note.
    static const QStringList notes{QString(), QString(), QString(), QStringLiteral("Avoid center zone"),
                                   QStringLiteral("Fast route near wall"), QStringLiteral("Wait for partner signal"),
                                   QStringLiteral("Sweep near feeder"), QStringLiteral("Cross midline if open")};
    QStringList targets;
    // "flexible" is left out so that the comparison of a with c alone decides how often it
    // appears.
    for (const QString &t : autoProgramTargets())
        if (t != QLatin1String("flexible"))
            targets.append(t);
    const bool defense = team.role == Role::defense;
    // The mean is 10 * q programs per alliance, cut to 15 percent for defense: q 0.6 gives 6 or
    // 0.9.
    const long long count = gaussI(team.q * 10.0 * (defense ? 0.15 : 1.0), 1.5, 0, 10);
    QList<AutoProgram> programs;
    for (long long i = 0; i < count; ++i) {
        AutoProgram p;
        const double a = rng_.real();
        // The chance of a fixed target: at q 0.5 it is 0.45, or 0.1 for defense.
        const double c = defense ? 0.2 * team.q : 0.9 * team.q;
        p.target = a > c ? QStringLiteral("flexible") : rng_.pick(targets);
        p.startingPosition = rng_.below(11);
        const bool flexible = p.target == QLatin1String("flexible");
        p.leavesStartZone = rng_.real() < (flexible ? 0.5 * team.q + 0.4 : 0.3 * team.q + 0.7);
        // Drawn only for a program that leaves, so none crosses the midline without leaving its
        // zone.
        p.crossesMidline = p.leavesStartZone ? rng_.real() < 0.25 * team.q : false;
        // The highest pickup count: q 0.5 gives 2.5, rounded to 3, and below(4) then yields 0 to
        // 3.
        const long long f = roundHalfAway(team.q * 5.0);
        p.pickupCount = f > 0 ? rng_.below(int(f) + 1) : 0;
        p.notes = rng_.real() < 0.3 ? rng_.pick(notes) : QString();
        p.alliance = alliance;
        programs.append(p);
    }
    return programs;
}

QList<AutoProgram> Builder::autoPrograms(const TeamProfile &team)
{
    QList<AutoProgram> programs = forAlliance(team, QStringLiteral("red"));
    programs += forAlliance(team, QStringLiteral("blue"));
    // Defaults are added only when both alliances came out empty; a single empty side stays empty.
    if (programs.isEmpty()) {
        programs.append(AutoProgram{}); // red, position 0, flexible, leaves, no midline, no pickups
        AutoProgram blue;
        blue.alliance = QStringLiteral("blue");
        programs.append(blue);
    }
    return programs;
}

PitScoutingReport Builder::pitReport(const TeamProfile &team, const DateTime &now)
{
    static const QStringList drivetrains{QStringLiteral("Tank"), QStringLiteral("Swerve"), QStringLiteral("Mecanum"),
                                         QStringLiteral("H-Drive"), QStringLiteral("West Coast")};
    static const QStringList intakes{QStringLiteral("Ground"), QStringLiteral("Human Player"),
                                     QStringLiteral("Conveyer"), QStringLiteral("Arm / Claw")};
    static const QList<QList<RobotTrait>> traitPairs{
        {{QStringLiteral("drive_speed"), QStringLiteral("Very Fast")}, {QStringLiteral("intake_reliability"), QStringLiteral("Reliable")}},
        {{QStringLiteral("auto_consistency"), QStringLiteral("Consistent")}, {QStringLiteral("climb_reliability"), QStringLiteral("Very Reliable")}},
        {{QStringLiteral("shooting_accuracy"), QStringLiteral("Very Accurate")}, {QStringLiteral("cycle_speed"), QStringLiteral("Fast")}},
        {{QStringLiteral("defense_capability"), QStringLiteral("Excellent")}, {QStringLiteral("pushing_power"), QStringLiteral("Strong")}},
        {{QStringLiteral("intake_power"), QStringLiteral("Powerful")}, {QStringLiteral("auto_note_count"), QStringLiteral("3 Notes")}},
        {{QStringLiteral("battery_life"), QStringLiteral("Full Match")}, {QStringLiteral("build_quality"), QStringLiteral("Good")}},
    };
    PitScoutingReport r;
    r.id = rng_.uuid();
    r.teamId = request_.ownTeamId;
    r.teamNumber = team.number;
    r.eventCode = kTestEventCode;
    // Dated 0 to 47 whole hours before the request's time.
    r.timestamp = now.addSecs(-qint64(rng_.below(48)) * 3600);
    r.drivetrainType = rng_.pick(drivetrains);
    r.intakeMechanism = rng_.pick(intakes);
    // The flags are cumulative: tier 2 sets levels 1 and 2 but not 3.
    r.canClimbLevel1 = team.climbTier > 0;
    r.canClimbLevel2 = team.climbTier > 1;
    r.canClimbLevel3 = team.climbTier > 2;
    r.autoCapability = team.autoCapability;
    r.preferredRole = roleName(team.role);
    const bool offense = team.role == Role::offense;
    // Capability 1 to 5 is scaled to 0 to 1, then to 38 fuel: offense with capability 3 centres on
    // 19 + 4 = 23.
    r.estimatedAutoFuel = gaussI((team.autoCapability - 1) / 4.0 * 38.0 + (offense ? 4 : 1), 3, 0, 45);
    const double v = offense ? 1.0 : team.role == Role::support ? 0.45 : 0.12;
    // Squaring q spreads the teams: offense centres on 36.4 at q 0.4 and on 115.6 at q 0.8.
    r.estimatedTeleopFuel = gaussI(team.q * team.q * 165.0 * v + 10.0, 8, 0, 220);
    r.traits = rng_.pick(traitPairs);
    r.notes = QStringLiteral("Auto-generated test data");
    r.autoPrograms = autoPrograms(team);
    r.reportVersion = kCurrentReportVersion;
    return r;
}

// Makes no random draws, so run() can compute it once per team and reuse it for each match.
MatchProfile Builder::matchProfile(const TeamProfile &t)
{
    const double j = (t.autoCapability - 1) / 4.0;
    const double q = t.q;
    MatchProfile p{};
    // The roles weight the same teleop term differently: at q 0.5 it is 40, giving 6 for defense,
    // 52 for offense and 22.8 for support.
    switch (t.role) {
    case Role::defense:
        p.autoFuel = 8 * j;
        p.teleop = q * q * 160 * 0.1 + 2;
        p.def = 2.5 * q + 2.5;
        break;
    case Role::offense:
        p.autoFuel = 34 * j + 4;
        p.teleop = q * q * 160 * 1.0 + 12;
        p.def = q + 1;
        break;
    case Role::support:
        p.autoFuel = 34 * j + 1.5;
        p.teleop = q * q * 160 * 0.42 + 6;
        p.def = 1.5 * q + 1.5;
        break;
    }
    p.def = std::clamp(p.def, 1.0, 5.0);
    p.climb = t.climbTier;
    p.skill = std::clamp(4 * q + 1, 1.0, 5.0);
    p.autoSuccess = 0.9 * j + 0.05;
    p.autoTower = t.role == Role::offense ? 0.65 * j + 0.1 : 0.65 * j;
    p.disable = 0.12 * (1 - q) + 0.015;
    return p;
}

ScoutingReport Builder::matchReport(const TeamProfile &team, const MatchProfile &p, int match, int slot,
                                    const DateTime &now)
{
    // One roll sets the form of the whole match: about 12 percent are bad and 8 percent great. d
    // scales the averages and e the noise, so a bad match scores lower and varies more.
    const double roll = rng_.real();
    const bool bad = roll < 0.12;
    const bool great = roll > 0.92;
    const double e = bad ? 2.2 : great ? 0.4 : 1.0;
    const double d = bad ? 0.55 : great ? 1.35 : 1.0;
    ScoutingReport r;
    r.id = rng_.uuid();
    r.teamId = request_.ownTeamId;
    r.teamNumber = team.number;
    r.matchNumber = QString::number(match);
    r.eventCode = kTestEventCode;
    r.timestamp = now.addSecs(-qint64(rng_.below(180)) * 60);
    // With an average of 20 in a normal match the spread is 0.35 * 20 + 1.5 = 8.5, so noise of 1
    // gives 28.5, stored as 29.
    r.autoFuelScored = clampI(roundHalfAway(p.autoFuel * d + z() * (0.35 * p.autoFuel + 1.5) * e), 0, 45);
    r.teleopFuelScored = clampI(roundHalfAway(p.teleop * d + z() * (0.3 * p.teleop + 5) * e), 0, 250);
    const double s = bad ? 0.35 : 0.8;
    // Usually the robot reaches its own tier; otherwise the level centres on half of it. Only the
    // second branch draws noise, so matches use up different numbers of draws.
    if (rng_.real() < s)
        r.teleopTowerLevel = roundHalfAway(p.climb);
    else
        r.teleopTowerLevel = clampI(roundHalfAway(0.5 * p.climb + 0.6 * z()), 0, 3);
    r.defenseRating = double(clampI(roundHalfAway(p.def + z() * 0.5 * e), 1, 5));
    r.driverSkillRating = double(clampI(roundHalfAway(p.skill + z() * 0.4 * e), 1, 5));
    // A bad match multiplies the odds by 2.5; for the weakest team, 0.135 becomes 0.3375.
    r.disabled = rng_.real() < (bad ? 2.5 * p.disable : p.disable);
    r.autoSuccessful = rng_.real() < p.autoSuccess;
    r.autoTowerLevel = rng_.real() < p.autoTower ? 1 : 0;
    r.supportRating = r.agilityRating = r.humanPlayerRating = 3.0;
    r.notes = QStringLiteral("Auto-generated test data");
    r.schemaVersion = QStringLiteral("1.0");
    r.alliance = slot < 3 ? QStringLiteral("red") : QStringLiteral("blue");
    r.reportVersion = kCurrentReportVersion;
    return r;
}

GeneratedReports Builder::run()
{
    // The clamp guarantees at least one team, which the modulo by teams.size() below relies on.
    const int teamCount = clampGenerateCount(request_.teamCount);
    const int matchCount = clampGenerateCount(request_.matchCount);
    const QStringList numbers = testTeamNumbers(teamCount, request_.includeOwnTeam, request_.ownTeamNumber);
    QList<TeamProfile> teams;
    // Profiles are drawn before the reports and in every mode, so a seed gives the same teams
    // whichever reports are asked for. Match reports still change with the mode, because pit
    // reports draw first.
    for (const QString &n : numbers)
        teams.append(profile(n));
    const DateTime now = request_.now;

    GeneratedReports out;
    if (request_.mode != GenerateMode::matchOnly)
        for (const TeamProfile &t : teams)
            out.pit.append(pitReport(t, now));
    if (request_.mode != GenerateMode::pitOnly) {
        QList<MatchProfile> profiles;
        for (const TeamProfile &t : teams)
            profiles.append(matchProfile(t));
        for (int k = 1; k <= matchCount; ++k)
            for (int s = 0; s < 6; ++s) {
                // The six slots walk round the team list: with 8 teams, match 2 starts at 6 and
                // takes 6, 7, 0, 1, 2, 3. With fewer than six teams, a team fills several slots of
                // one match.
                const int at = ((k - 1) * 6 + s) % int(teams.size());
                out.match.append(matchReport(teams.at(at), profiles.at(at), k, s, now));
            }
    }
    return out;
}

} // namespace

int clampGenerateCount(int count) { return std::clamp(count, 1, 100); }

QStringList testTeamNumbers(int count, bool includeOwnTeam, const QString &ownTeamNumber)
{
    QStringList numbers;
    if (includeOwnTeam && !ownTeamNumber.isEmpty())
        numbers.append(ownTeamNumber);
    // The own number counts towards the total and is not repeated: count 3 with own number 1002
    // gives 1002, 1001, 1003.
    for (int n = 1001; numbers.size() < count; ++n) {
        const QString text = QString::number(n);
        if (!numbers.contains(text))
            numbers.append(text);
    }
    // Cuts off the own number when count is 0; max() is needed because mid() takes a length of -1
    // as "to the end".
    return numbers.mid(0, std::max(count, 0));
}

int generatedMatchReportCount(GenerateMode mode, int matchCount)
{
    // Has to agree with run(): six reports per match after the same clamp, so 200 matches count as
    // 600.
    return mode == GenerateMode::pitOnly ? 0 : 6 * clampGenerateCount(matchCount);
}

int generatedPitReportCount(GenerateMode mode, int teamCount)
{
    return mode == GenerateMode::matchOnly ? 0 : clampGenerateCount(teamCount);
}

QString generatedSnackText(GenerateMode mode, int teamCount, int matchCount)
{
    const int m = generatedMatchReportCount(mode, matchCount);
    const int p = generatedPitReportCount(mode, teamCount);
    QString text = QStringLiteral("Generated ")
        + countedNoun(m, QStringLiteral("match report"), QStringLiteral("match reports"));
    // Pit reports are named only when there are some, while the match count appears even when it
    // is 0.
    if (p >= 1)
        text += QStringLiteral(", ") + countedNoun(p, QStringLiteral("pit report"), QStringLiteral("pit reports"));
    return text;
}

// A fresh Builder per call restarts the generator from the seed, so equal requests give equal
// reports.
GeneratedReports buildTestReports(const GenerateRequest &request) { return Builder(request).run(); }

} // namespace quorvel
