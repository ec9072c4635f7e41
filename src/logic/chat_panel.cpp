/*
 * Works out what the compose bar, the message list and the mention picker show, from plain values
 * and without touching a widget. buildMessageRows turns the stored order, oldest first, into
 * display order, newest first, and settles separators, author lines and permitted actions for each
 * row. The picker filters the roster, labels the entries and makes the token that insertMention
 * then places in the text.
 */
#include "logic/chat_panel.h"

#include "logic/chat_mentions.h"
#include <QDateTime>

namespace quorvel {

std::optional<int> composeCharactersLeft(int length)
{
    if (length <= composeCounterFrom)
        return std::nullopt;
    // Goes below zero once the text is over the limit, so the caller can show by how much.
    return composeMaxChars - length;
}

bool composeCanSend(const QString &text, int pendingCount, bool sending)
{
    // Blocks a second send while the first is under way, whatever has been typed.
    if (sending)
        return false;
    return !text.trimmed().isEmpty() || pendingCount > 0;
}

MentionInsertion insertMention(const QString &text, int selectionStart, int selectionEnd, const QString &token)
{
    const int length = int(text.size());
    if (token.isEmpty())
        return {text, selectionEnd < 0 ? length : std::min(selectionEnd, length)};
    // A negative position means the end of the text, and one past the end is pulled back to it.
    // The swap below then covers a selection made backwards.
    int start = selectionStart < 0 ? length : std::min(selectionStart, length);
    int end = selectionEnd < 0 ? length : std::min(selectionEnd, length);
    if (start > end)
        std::swap(start, end);
    // The space keeps the "@" from following a name character, where it would not count as a
    // mention. The one after keeps following letters out of the name. In "hi you" with the cursor
    // at 3, "@ada" gives "hi @ada you" and a new cursor at 8.
    const QString before = (start > 0 && text.at(start - 1) != QLatin1Char(' ')) ? QStringLiteral(" ") : QString();
    const QString after = (end >= length || text.at(end) == QLatin1Char(' ')) ? QString() : QStringLiteral(" ");
    const QString inserted = before + token + after;
    QString result = text;
    result.replace(start, end - start, inserted);
    return {result, start + int(inserted.size())};
}

bool editChangesText(const std::optional<QString> &current, const QString &saved)
{
    // Absent and blank text count as equal, and so do texts that differ only in outer white space.
    return current.value_or(QString()).trimmed() != saved.trimmed();
}

bool showsAuthorLine(const ChatMessage *older, const ChatMessage &message)
{
    // A deleted message shows no author, so the next one must name its own.
    if (!older || older->deleted || older->authorId != message.authorId)
        return true;
    // Whole minutes, truncated toward zero.
    const qint64 minutes = (message.createdAt.microsSinceEpoch() - older->createdAt.microsSinceEpoch()) / 60'000'000;
    // A gap of 2:59 still counts as 2 and hides the author, while 3:00 shows it. A message dated
    // before its predecessor gives no line either.
    return minutes > 2;
}

QString typingLine(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return names.first() + QStringLiteral(" is typing...");
    return names.join(QStringLiteral(", ")) + QStringLiteral(" are typing...");
}

qint64 localDayNumber(const DateTime &time)
{
    // Days become consecutive whole numbers, so two times can be compared by local day even across
    // a month's end.
    return QDateTime::fromMSecsSinceEpoch(time.msecsSinceEpoch(), Qt::LocalTime).date().toJulianDay();
}

QList<MessageRowModel> buildMessageRows(const QList<ChatMessage> &oldestFirst, const QString &memberId,
                                        const MessagePermissions &permissions,
                                        const std::function<bool(const ChatMessage &)> &isPing,
                                        const std::function<qint64(const ChatMessage &)> &dayOf)
{
    // A caller's own day function replaces the local zone, which makes separators independent of
    // the device.
    const auto day = [&](const ChatMessage &m) { return dayOf ? dayOf(m) : localDayNumber(m.createdAt); };
    QList<MessageRowModel> rows;
    rows.reserve(oldestFirst.size());
    // Runs backwards to put the newest first, yet "older" is still the neighbour at i - 1 of the
    // input. The oldest message has none and so always gets a separator and an author.
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i) {
        const ChatMessage &m = oldestFirst.at(i);
        const ChatMessage *older = i > 0 ? &oldestFirst.at(i - 1) : nullptr;
        MessageRowModel row;
        row.message = m;
        row.daySeparator = !older || day(*older) != day(m);
        row.showAuthor = showsAuthorLine(older, m);
        row.own = m.authorId == memberId;
        row.ping = isPing ? isPing(m) : false;
        // A pending message can be neither edited nor deleted, whatever the permissions.
        const bool settled = !m.isPending();
        row.canEdit = settled && row.own && permissions.editOwn;
        // The right to delete others' messages covers the member's own as well, even without
        // deleteOwn.
        row.canDelete = settled && ((row.own && permissions.deleteOwn) || permissions.deleteOthers);
        rows.append(row);
    }
    return rows;
}

std::optional<QString> newestConfirmedId(const QList<ChatMessage> &oldestFirst)
{
    // Pending messages are skipped wherever they stand; if all are pending there is no id.
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i)
        if (!oldestFirst.at(i).isPending())
            return oldestFirst.at(i).id;
    return std::nullopt;
}

std::optional<QString> oldestConfirmedId(const QList<ChatMessage> &oldestFirst)
{
    for (const ChatMessage &m : oldestFirst)
        if (!m.isPending())
            return m.id;
    return std::nullopt;
}

} // namespace quorvel

namespace quorvel {

QList<RosterMember> filterMentionRoster(const QList<RosterMember> &roster, const QString &query)
{
    const QString q = query.trimmed().toLower();
    // A blank query keeps the whole roster, so the picker can open before anything is typed.
    if (q.isEmpty())
        return roster;
    QList<RosterMember> out;
    for (const RosterMember &m : roster)
        if (m.displayName.toLower().contains(q) || m.username.toLower().contains(q))
            out.append(m);
    return out;
}

QString mentionLabel(const RosterMember &member)
{
    return member.displayName.isEmpty() ? member.username : member.displayName;
}

QString mentionTokenFor(const RosterMember &member)
{
    // Prefers the user name, whereas the label prefers the display name, so a row may read "Ada
    // Lee" and insert "@ada". The token is empty if the chosen name has no permitted characters,
    // and insertMention then leaves the text alone.
    return buildMentionToken(member.username.isEmpty() ? member.displayName : member.username);
}

} // namespace quorvel
