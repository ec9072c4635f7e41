#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// A join code admits anyone to the team, so logs show only its last two characters.
QString maskJoinCode(const QString &code);
// The same text with the value of every "join_code", "joinCode", "team_code" and "teamCode"
// key of a JSON text masked so.
QString maskJoinCodesInJson(const QString &text);
// The first `count` characters of maskJoinCodesInJson of a text, from the text's beginning alone
// (`head`; `whole` when it is the whole text). Nothing when more of the text is needed to know
// them: a key or code that reaches the end of the head may go on past it.
std::optional<QString> maskJoinCodesInJsonHead(const QString &head, qsizetype count, bool whole);

} // namespace quorvel
