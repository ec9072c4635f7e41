#pragma once

// The analytics page over a controller world: a member of team "9999" (id "team-1") and the
// reports a test stores before the controller starts.

#include "../shell/shell_world.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "services/report_op.h"
#include "screens/analytics/analytics_page.h"
#include "widgets/kit/sliding_pager.h"

#include <QTest>

#include <memory>

namespace quorvel::test {

// A match report worth `teleop` points (no auto fuel, no climb).
inline ScoutingReport matchReport(const QString &teamNumber, qint64 teleop, double defense = 0,
                                  const QString &teamId = QStringLiteral("team-1"))
{
    static int serial = 0;
    ScoutingReport r;
    r.id = QStringLiteral("m-%1").arg(++serial);
    r.teamId = teamId;
    r.teamNumber = teamNumber;
    r.matchNumber = QString::number(serial);
    r.teleopFuelScored = teleop;
    r.defenseRating = defense;
    return r;
}

inline PitScoutingReport pitReport(const QString &teamNumber, qint64 teleopEstimate,
                                   const QString &teamId = QStringLiteral("team-1"))
{
    static int serial = 0;
    PitScoutingReport p;
    p.id = QStringLiteral("p-%1").arg(++serial);
    p.teamId = teamId;
    p.teamNumber = teamNumber;
    p.estimatedTeleopFuel = teleopEstimate;
    p.drivetrainType = QStringLiteral("Swerve");
    return p;
}

struct AnalyticsWorld : ShellWorld {
    std::unique_ptr<AnalyticsPage> page;

    // `refused`: what the server refused of these reports, as the device stored it.
    AnalyticsWorld(const QList<ScoutingReport> &matches, const QList<PitScoutingReport> &pits = {}, bool withTeam = true,
                   const QList<RefusedReport> &refused = {})
    {
        seedMember(kAllViews, withTeam ? std::optional<TeamData>(sampleTeam()) : std::nullopt);
        storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(matches));
        storeJson(QStringLiteral("pitReports"), PitScoutingReport::listToJson(pits));
        QJsonArray refusals;
        for (const RefusedReport &r : refused)
            refusals.append(r.toJson());
        storeJson(QStringLiteral("refusedReports"), refusals);
        restored();
    }
    ~AnalyticsWorld() { page.reset(); }

    AnalyticsPage &open()
    {
        page = std::make_unique<AnalyticsPage>(scope());
        page->resize(480, 860);
        page->show();
        return *page;
    }
    template<typename Tab>
    Tab *showTab(int index)
    {
        page->showTab(index);
        // The content slides to the tab; pages out of view are hidden until it rests.
        (void)QTest::qWaitFor([&] { return !page->pager()->isMoving(); });
        return qobject_cast<Tab *>(page->currentView());
    }
};

} // namespace quorvel::test
