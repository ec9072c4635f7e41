#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::sim {

class Simulation;

// The demo team's scouting of the demo event, so the reports list and the correction page have
// something to work on: six match reports for each played match, near its official score, and a
// pit report for each team. Drawn from a fixed seed, with planted faults in the first played
// matches: a missing robot, a duplicate pair, a wrong alliance, a team number one digit off, a
// report 20 points off and two reports of an older layout version. Seeding again changes nothing.
struct DemoReports {
    static void seed(Simulation &sim, const QByteArray &seasonJson, const QString &eventCode = QStringLiteral("QVDEMO"));
};

} // namespace quorvel::sim
