#pragma once

#include "base/date_time.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quorvel {

// Made-up reports for the test event "XXXX", drawn from a small model: each team gets a role
// and a hidden quality, and every value is drawn around what they predict.
enum class GenerateMode { all, matchOnly, pitOnly };

inline const QString kTestEventCode = QStringLiteral("XXXX");

struct GenerateRequest {
    GenerateMode mode = GenerateMode::all;
    int teamCount = 6;  // clamped to 1..100
    int matchCount = 6; // clamped to 1..100
    bool includeOwnTeam = false;
    QString ownTeamNumber; // empty: no own team to include
    QString ownTeamId;     // the reports' teamId; empty without a team
    DateTime now;          // time stamps count back from it
    std::uint64_t seed = 0;
};

struct GeneratedReports {
    QList<PitScoutingReport> pit;
    QList<ScoutingReport> match;
};

int clampGenerateCount(int count); // 1..100
// The team numbers: the own team first when asked for and known, then 1001, 1002, ... skipping
// the own number, until `count` entries.
QStringList testTeamNumbers(int count, bool includeOwnTeam, const QString &ownTeamNumber);
int generatedMatchReportCount(GenerateMode mode, int matchCount); // after clamping
int generatedPitReportCount(GenerateMode mode, int teamCount);
// "Generated <M> match report(s)[, <P> pit report(s)]".
QString generatedSnackText(GenerateMode mode, int teamCount, int matchCount);

GeneratedReports buildTestReports(const GenerateRequest &request);

} // namespace quorvel
