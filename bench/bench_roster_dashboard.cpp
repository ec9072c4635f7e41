// Figures for the roster page and the dashboard (issue 25), side by side in one run: the roster
// derivation (sort, search, role filter, header counts, grouping by subteam) over 500 members,
// and the dashboard's action list over 5,000 match reports, 120 matches (60 played) and 40 event
// teams. Both are redone on every notification of the application state, so each must stay well
// under one frame (16 ms).
#include "logic/dashboard_actions.h"
#include "logic/roster_view.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QStringList kSubteams{"Programming", "Mechanical", "Electrical", "Design", "design", "Strategy", "", "Media"};
constexpr AppRole kRoles[] = {AppRole::viewer, AppRole::scout,   AppRole::scout, AppRole::leadScout,
                              AppRole::driveCoach, AppRole::analyst, AppRole::admin};

QList<RosterMember> makeRoster(int n)
{
    QRandomGenerator rng(7);
    QList<RosterMember> roster;
    for (int i = 0; i < n; ++i) {
        RosterMember m;
        m.id = QStringLiteral("member-%1").arg(i);
        m.username = QStringLiteral("user_%1").arg(rng.bounded(100000));
        m.displayName = i % 25 == 0 ? QString() : QStringLiteral("Member %1 %2").arg(QChar('A' + rng.bounded(26))).arg(i);
        m.role = i == 0 ? AppRole::owner : kRoles[rng.bounded(int(std::size(kRoles)))];
        const QString subteam = kSubteams.at(rng.bounded(int(kSubteams.size())));
        m.subteam = subteam.isEmpty() ? std::nullopt : std::optional<QString>(subteam);
        roster.append(m);
    }
    return roster;
}

void rosterDerivation(benchmark::State &state)
{
    const QList<RosterMember> roster = makeRoster(int(state.range(0)));
    for (auto _ : state) {
        const QList<RosterMember> sorted = roster::sortRoster(roster);
        const roster::RosterCounts counts = roster::rosterCounts(sorted);
        const QList<RosterMember> shown = roster::filterRoster(sorted, QStringLiteral("member a"), AppRole::scout);
        const QList<roster::RosterGroup> groups = roster::groupRoster(sorted, roster::GroupMode::bySubteam);
        benchmark::DoNotOptimize(counts.members + shown.size() + groups.size());
    }
    state.counters["members"] = double(roster.size());
}
BENCHMARK(rosterDerivation)->Arg(500)->Unit(benchmark::kMicrosecond);

// A member's dashboard at an event: the state, and the report lists its facts come from.
dashboard::Inputs makeDashboard(int reports, int matches, QList<ScoutingReport> &matchReports,
                                QList<PitScoutingReport> &pitReports, QList<FrcMatch> &eventMatches)
{
    dashboard::Inputs in;
    in.teamId = QStringLiteral("team-1");
    in.selectedEventCode = QStringLiteral("QVDEMO");
    in.rosterSize = 500;
    in.permissions = ServerPermissions({"view_dashboard", "view_scouting", "view_analytics", "view_event",
                                        "view_scoreboard", "view_drive", "view_chat", "view_manual", "view_roster",
                                        "view_settings", "sync_data", "select_event", "submit_match_report",
                                        "submit_pit_report", "use_drive"});
    in.now = *DateTime::fromFields(2026, 3, 14, 15, 0, 0, 0, false);
    in.lastSyncTime = in.now.addSecs(-3600);
    in.poolSeed = 1234;
    for (int t = 0; t < 40; ++t) {
        EventTeam team;
        team.teamNumber = 100 + t * 37;
        in.eventTeams.append(team);
    }
    for (int m = 1; m <= matches; ++m) {
        FrcMatch match;
        match.matchNumber = m;
        for (int s = 0; s < 3; ++s) {
            match.redTeams.append(in.eventTeams.at((m * 6 + s) % 40).teamNumber);
            match.blueTeams.append(in.eventTeams.at((m * 6 + 3 + s) % 40).teamNumber);
        }
        if (m <= matches / 2) {
            match.redScore = 50 + m;
            match.blueScore = 40 + m;
        }
        eventMatches.append(match);
    }
    for (int i = 0; i < reports; ++i) {
        ScoutingReport r;
        r.teamId = i % 5 == 0 ? QStringLiteral("other-team") : in.teamId;
        r.teamNumber = QString::number(in.eventTeams.at(i % 40).teamNumber);
        r.matchNumber = QString::number(1 + (i / 6) % matches);
        matchReports.append(r);
    }
    for (int i = 0; i < 30; ++i) {
        PitScoutingReport p;
        p.teamId = in.teamId;
        p.teamNumber = QString::number(in.eventTeams.at(i).teamNumber);
        pitReports.append(p);
    }
    in.reports = dashboard::reportFacts(matchReports, pitReports, in.teamId, eventMatches);
    return in;
}

// The dashboard's state with range(0) reports over range(1) matches.
struct DashboardData {
    QList<ScoutingReport> matchReports;
    QList<PitScoutingReport> pitReports;
    QList<FrcMatch> matches;
    dashboard::Inputs in; // made after the lists it fills
    explicit DashboardData(const benchmark::State &state)
        : in(makeDashboard(int(state.range(0)), int(state.range(1)), matchReports, pitReports, matches))
    {
    }
};

// What every notification costs: the list from the state and the facts kept from the reports.
void dashboardActionBuild(benchmark::State &state)
{
    const DashboardData d(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(dashboard::buildActions(d.in).size());
    state.counters["reports"] = double(d.matchReports.size());
    state.counters["matches"] = double(d.matches.size());
}
BENCHMARK(dashboardActionBuild)->Args({5000, 120})->Unit(benchmark::kMicrosecond);

// What a change of the report lists costs on top: one pass over them.
void dashboardReportFacts(benchmark::State &state)
{
    const DashboardData d(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(dashboard::reportFacts(d.matchReports, d.pitReports, d.in.teamId, d.matches).matchReports);
}
BENCHMARK(dashboardReportFacts)->Args({5000, 120})->Args({20000, 120})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
