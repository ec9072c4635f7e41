// What the roster page costs the window (GUI thread) at 50 and 200 members: opening it, a
// notification of the application state that leaves the roster as it was (a sync's start and
// end), one member's entry changed, and every member's entry changed. The page sits in a
// 1100×720 window (offscreen) over a controller of the tests' world; a 2 ms heartbeat on the GUI
// thread gives the longest stall (stall_ms), the GUI thread's CPU time within it (stall_cpu_ms)
// and the time until settled (wall_ms). Only the page's constructor and the controller's public
// calls are used, so the same source builds against older pages (bench/compare.sh).
#include "../offscreen_main.h"
#include "figures.h"
#include "heartbeat.h"

#include "../../tests/screens/shell/shell_world.h"
#include "screens/roster/roster_page.h"

#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;
using bench::Heartbeat;
using bench::Figures;
using bench::Measured;

namespace {

const QStringList kSubteams{"Programming", "Mechanical", "Electrical", "Design", "Strategy", "", "Media"};
constexpr AppRole kRoles[] = {AppRole::viewer,     AppRole::scout,   AppRole::scout, AppRole::leadScout,
                              AppRole::driveCoach, AppRole::analyst, AppRole::admin};

QList<RosterMember> makeRoster(int n)
{
    QList<RosterMember> roster;
    const DateTime start = Clock::instance().now().addSecs(-400 * 86400);
    for (int i = 0; i < n; ++i) {
        RosterMember m;
        m.id = QStringLiteral("member-%1").arg(i);
        m.username = QStringLiteral("user_%1").arg(i);
        m.displayName = i % 25 == 7 ? QString() : QStringLiteral("Member %1").arg(i);
        m.bio = i % 3 == 0 ? QStringLiteral("Builds and drives, number %1.").arg(i) : QString();
        m.role = i == 0 ? AppRole::admin : i == 1 ? AppRole::owner : kRoles[i % int(std::size(kRoles))];
        const QString subteam = kSubteams.at(i % kSubteams.size());
        m.subteam = subteam.isEmpty() ? std::nullopt : std::optional<QString>(subteam);
        m.joinedAt = start.addSecs(qint64(i) * 86400);
        roster.append(m);
    }
    return roster;
}

// "member-0" (an admin who manages roles and the roster) and the rest of the team, and a window
// to show the page in.
class RosterWorld : public ShellWorld {
public:
    QList<RosterMember> members;
    std::unique_ptr<QWidget> window;
    QPointer<RosterPage> page;

    explicit RosterWorld(int count)
        : members(makeRoster(count))
    {
        seedMember(kAllViews + QStringList{QStringLiteral("manage_roles"), QStringLiteral("manage_roster")},
                   sampleTeam());
        prefs.setString(QStringLiteral("serverRole"), QStringLiteral("admin"));
        prefs.setString(QStringLiteral("userId"), QStringLiteral("member-0"));
        QJsonArray array;
        for (const RosterMember &m : members)
            array.append(m.toJson());
        storeJson(QStringLiteral("roster"), array);
        restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(1100, 720);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the window was not shown");
        bench::settleUntimed();
    }
    ~RosterWorld() { window.reset(); }

    void open()
    {
        page = new RosterPage(scope(), window.get());
        window->layout()->addWidget(page);
    }
    void close()
    {
        delete page.data();
        bench::settleUntimed();
    }
    // The entry of member `i` as a sync brings it changed.
    void change(int i, int round)
    {
        RosterMember &m = members[i];
        m.bio = QStringLiteral("Round %1").arg(round);
        controller->addRosterMember(controller->sessionWork(), m);
    }
    // Every entry changed at once, as one sync brings them: the controller holds the new roster,
    // its notification comes next.
    void changeAllQuietly(int round)
    {
        for (RosterMember &m : members)
            m.bio = QStringLiteral("Round %1").arg(round);
        QJsonArray array;
        for (const RosterMember &m : members)
            array.append(m.toJson());
        storeJson(QStringLiteral("roster"), array);
        controller->restoreLocalState();
    }
};

int sizeOf(const benchmark::State &state) { return int(state.range(0)); }

void BM_Roster_Open(benchmark::State &state)
{
    RosterWorld w(sizeOf(state));
    Heartbeat hb;
    Figures f(state);
    for (auto _ : state) {
        f.add(bench::measure(hb, [&] { w.open(); }));
        w.close();
    }
}

// A sync's start and end: two notifications, the roster as it was.
void BM_Roster_NotifyUnchanged(benchmark::State &state)
{
    RosterWorld w(sizeOf(state));
    w.open();
    bench::settleUntimed();
    Heartbeat hb;
    Figures f(state);
    for (auto _ : state)
        f.add(bench::measure(hb, [&] {
            Q_EMIT w.controller->changed();
            Q_EMIT w.controller->changed();
        }));
}

void BM_Roster_OneMemberChanged(benchmark::State &state)
{
    RosterWorld w(sizeOf(state));
    w.open();
    bench::settleUntimed();
    Heartbeat hb;
    Figures f(state);
    int round = 0;
    for (auto _ : state) {
        ++round;
        f.add(bench::measure(hb, [&] { w.change(2 + round % (sizeOf(state) - 2), round); }));
    }
}

void BM_Roster_EveryMemberChanged(benchmark::State &state)
{
    RosterWorld w(sizeOf(state));
    w.open();
    bench::settleUntimed();
    Heartbeat hb;
    Figures f(state);
    int round = 0;
    for (auto _ : state) {
        w.changeAllQuietly(++round);
        f.add(bench::measure(hb, [&] { Q_EMIT w.controller->changed(); }));
    }
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

BENCHMARK(BM_Roster_Open)->Apply(sizes);
BENCHMARK(BM_Roster_NotifyUnchanged)->Apply(sizes);
BENCHMARK(BM_Roster_OneMemberChanged)->Apply(sizes);
BENCHMARK(BM_Roster_EveryMemberChanged)->Apply(sizes);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runOffscreenBenchmarks(argc, argv); }
