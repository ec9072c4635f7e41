#pragma once

#include "models/chat_models.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace quorvel {

// Mentions in chat text: "@" and a name of letters A-Z/a-z, digits, "_", "." and "-", at the start
// of the text or after a character that cannot be part of a name (so "ada@x.org" holds none).

// The normal form of a name: trimmed, lower case, one leading "@" dropped, white space runs as
// "_", and nothing but a-z, 0-9, "_", "." and "-" (a letter with a diacritic is dropped).
QString normalizeMentionKey(const QString &name);
// What the compose bar inserts for a picked teammate: "@" and the key, or empty for no key.
QString buildMentionToken(const QString &name);
// Whether a mention token of the content names one of the keys.
bool messageHasMention(const std::optional<QString> &content, const QSet<QString> &keys);
// Whether a quoted or replied message among the embeds was written by the user.
bool messageRepliesToUser(const QList<ChatEmbed> &embeds, const std::optional<QString> &userId);

// One run of text for display: plain, or a mention token ("@" and its name).
struct MentionSpan {
    QString text;
    bool mention = false;

    bool operator==(const MentionSpan &) const = default;
};
// The text cut into runs: each token's "@name" as a mention run, everything else (including the
// character before the "@") as plain runs. Every token is marked, whoever it names.
QList<MentionSpan> buildMentionSpans(const QString &text);

} // namespace quorvel
