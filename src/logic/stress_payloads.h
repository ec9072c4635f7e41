#pragma once

#include "base/date_time.h"
#include "logic/seeded_random.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace quorvel {

// Payloads of the server stress test: plausible snake_case keys ("id", "team_code",
// "event_code", "team_number", "match_number") beside camelCase copies of model keys with
// made-up values, wrong types, absurd numbers and kilobytes of random text.

// n printable ASCII characters from "!" to "~", no space.
QString randomAscii(SeededRandom &rng, int n);
// A team number from the local reports (1 to 5 digits only) seven times in ten when there is one,
// else a number from 1 to 9999.
QString randomPassableTeamNumber(SeededRandom &rng, const QStringList &localTeamNumbers);
QJsonObject malformedMatchPayload(SeededRandom &rng, const QString &id, const QString &teamCode,
                                  const QStringList &localTeamNumbers, const DateTime &nowUtc);
QJsonObject malformedPitPayload(SeededRandom &rng, const QString &id, const QString &teamCode,
                                const QStringList &localTeamNumbers, const DateTime &nowUtc);
// The junk value written under the local stress test's key for core list i: for an even i,
// text that begins like JSON and never parses; for an odd i, 1200 to 4799 random characters.
QString corruptListValue(SeededRandom &rng, int index);

} // namespace quorvel
