#pragma once

#include <QString>

namespace quorvel {

// A join code admits anyone to the team, so logs show only its last two characters.
QString maskJoinCode(const QString &code);
// The same text with the value of every "join_code", "joinCode", "team_code" and "teamCode"
// key of a JSON text masked so.
QString maskJoinCodesInJson(const QString &text);

} // namespace quorvel
