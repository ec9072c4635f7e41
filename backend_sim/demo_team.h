#pragma once

#include <QString>

namespace quorvel::sim {

class Simulation;

// The dev backend's demo team, so the roster has people in it: "Quorvel Demo Robotics" (number
// 9042, join code "DEMO42") with a dozen members of every role and several subteams, working on
// the demo event, and a few messages in its team chat. Its owner can sign in (the name and password below); a member who joins with
// the code arrives as a scout, as on any team. Seeding again changes nothing.
struct DemoTeam {
    static inline const QString joinCode = QStringLiteral("DEMO42");
    static inline const QString ownerLogin = QStringLiteral("demo.captain");
    static inline const QString ownerPassword = QStringLiteral("quorvel-demo");
    static void seed(Simulation &sim, const QString &eventCode = QStringLiteral("QVDEMO"));
};

} // namespace quorvel::sim
