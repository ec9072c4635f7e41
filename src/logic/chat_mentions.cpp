/*
 * Finds mention tokens in text and reduces names to one form that can be compared. The same
 * normalisation serves the token that is inserted and the token that is found, and one pattern
 * serves both matching and display. Callers must hand messageHasMention keys that are already
 * normalised, as it normalises only the names it finds.
 */
#include "logic/chat_mentions.h"

#include "base/json_read.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

const QRegularExpression &mentionRegex()
{
    // The first group takes the character before the "@", the second the name without it. In "hi
    // @ada" they are " " and "ada".
    static const QRegularExpression token(QStringLiteral("(^|[^A-Za-z0-9_.-])@([A-Za-z0-9_.-]+)"));
    return token;
}

} // namespace

QString normalizeMentionKey(const QString &name)
{
    QString key = name.trimmed().toLower();
    if (key.startsWith(QLatin1Char('@')))
        key.remove(0, 1);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9_.-]"));
    // White space must become "_" before the next step, which would otherwise delete it: " @Ada
    // Lee! " ends as "ada_lee".
    key.replace(spaces, QStringLiteral("_"));
    key.remove(outside);
    return key;
}

QString buildMentionToken(const QString &name)
{
    const QString key = normalizeMentionKey(name);
    return key.isEmpty() ? QString() : QLatin1Char('@') + key;
}

bool messageHasMention(const std::optional<QString> &content, const QSet<QString> &keys)
{
    if (!content || content->isEmpty() || keys.isEmpty())
        return false;
    for (auto it = mentionRegex().globalMatch(*content); it.hasNext();) {
        const QString key = normalizeMentionKey(it.next().captured(2));
        // A token such as "@..." still has a key, but an empty key is never a hit, even if the set
        // holds one.
        if (!key.isEmpty() && keys.contains(key))
            return true;
    }
    return false;
}

bool messageRepliesToUser(const QList<ChatEmbed> &embeds, const std::optional<QString> &userId)
{
    const QString id = userId.value_or(QString()).trimmed();
    if (id.isEmpty() || embeds.isEmpty())
        return false;
    for (const ChatEmbed &e : embeds) {
        if (e.objectType != QLatin1String("quoted_message") && e.objectType != QLatin1String("reply_message"))
            continue;
        if (!e.snapshot)
            continue;
        // An embed without a snapshot or with a blank author is passed over, and the search goes
        // on with the next one.
        const QString author = readAnyAsText(e.snapshot->value(QLatin1String("author_id"))).trimmed();
        if (!author.isEmpty() && author == id)
            return true;
    }
    return false;
}

QList<MentionSpan> buildMentionSpans(const QString &text)
{
    QList<MentionSpan> spans;
    if (text.isEmpty())
        return spans;
    qsizetype from = 0;
    for (auto it = mentionRegex().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // For "hi @ada!" this is 3 and the name ends at 7, giving "hi ", "@ada" and "!". Joined
        // together, the runs always give back the text.
        const qsizetype at = match.capturedStart(2) - 1; // the "@"
        // Skips an empty plain run when a token opens the text.
        if (at > from)
            spans.append({text.mid(from, at - from), false});
        spans.append({text.mid(at, match.capturedEnd(2) - at), true});
        from = match.capturedEnd(2);
    }
    if (from < text.size())
        spans.append({text.mid(from), false});
    return spans;
}

} // namespace quorvel
