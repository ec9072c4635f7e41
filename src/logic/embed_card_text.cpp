/*
 * Turns a chat embed into the words, icon names and tap action that a card shows, branching on the
 * embed's objectType string. Most texts come from the embed's snapshot, and each has a fallback or
 * is left empty when the snapshot lacks it. Replies take their own path through replyBlockText,
 * while embedCardText covers the other kinds and takes the team as an argument, which
 * reportTeamNumber can supply. localLinkEmbed works the other way round and builds an embed from a
 * bare address.
 */
#include "logic/embed_card_text.h"

#include "logic/chat_embeds.h"
#include "logic/chat_format.h"

#include <QRegularExpression>
#include <cmath>

namespace quorvel {

namespace {

// Folds an absent text into an empty one, so callers need a single isEmpty() test for both cases.
// The result may well be empty.
QString nonEmpty(const std::optional<QString> &text) { return text ? *text : QString(); }

// Skipping empty parts keeps stray separators out: "Match 12" and "Score: 85" give "Match 12 |
// Score: 85", but with no score the result is just "Match 12".
QString joinPresent(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts)
        if (!part.isEmpty())
            present << part;
    return present.join(QStringLiteral(" | "));
}

// Without a slash, mid() is not needed and the whole text is returned; "pics/a.png" gives "a.png".
QString lastSegment(const QString &address)
{
    const int slash = address.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? address : address.mid(slash + 1);
}

} // namespace

bool isReplyEmbed(const ChatEmbed &embed)
{
    return embed.objectType == QLatin1String("quoted_message") || embed.objectType == QLatin1String("reply_message");
}

ReplyBlockText replyBlockText(const ChatEmbed &embed)
{
    const QString title = nonEmpty(snapshotText(embed, QStringLiteral("title")));
    QString quoted;
    // Both prefixes are 7 characters long, which is what mid(7) relies on; another prefix of a
    // different length needs its own cut. The match is case-sensitive, and a prefixed title wins
    // over "content".
    if (title.startsWith(QLatin1String("Reply: ")) || title.startsWith(QLatin1String("Quote: ")))
        quoted = title.mid(7);
    else if (const auto content = snapshotText(embed, QStringLiteral("content")))
        quoted = *content;
    else if (!title.isEmpty())
        quoted = title;
    else
        quoted = QStringLiteral("...");
    const QString author = nonEmpty(snapshotText(embed, QStringLiteral("author")));
    return {author.isEmpty() ? QStringLiteral("Reply") : QStringLiteral("Replying to ") + author, quoted};
}

QString reportTeamNumber(const ChatEmbed &embed, const QList<ScoutingReport> &matchReports,
                         const QList<PitScoutingReport> &pitReports)
{
    // The snapshot comes first, so a card can name its team even when the report is not in the
    // local lists.
    const QString fromSnapshot = nonEmpty(snapshotText(embed, QStringLiteral("teamNumber")));
    if (!fromSnapshot.isEmpty())
        return fromSnapshot;
    // The type picks the list to search, so a match report's id is never compared with the ids of
    // pit reports.
    if (embed.objectType == QLatin1String("match_report")) {
        for (const ScoutingReport &report : matchReports)
            if (report.id == embed.objectId)
                return report.teamNumber;
    } else if (embed.objectType == QLatin1String("pit_report")) {
        for (const PitScoutingReport &report : pitReports)
            if (report.id == embed.objectId)
                return report.teamNumber;
    }
    return QStringLiteral("Unknown");
}

std::optional<QString> embedKilobytes(const ChatEmbed &embed)
{
    const auto bytes = embed.bytes();
    if (!bytes)
        return std::nullopt;
    // llround rounds halves away from zero: 1536 bytes are 1.5 and become "2 KB", and 400 bytes
    // become "0 KB". A known size of zero still gives a text.
    return QString::number(std::llround(double(*bytes) / 1024.0)) + QStringLiteral(" KB");
}

std::optional<QString> embedMegabytes(const ChatEmbed &embed)
{
    const auto bytes = embed.bytes();
    if (!bytes)
        return std::nullopt;
    // Dividing as double keeps the fraction for the one decimal: 1572864 bytes give "1.5 MB".
    return QString::number(double(*bytes) / 1024.0 / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

std::optional<QString> embedDuration(const ChatEmbed &embed)
{
    const auto seconds = snapshotText(embed, QStringLiteral("duration_sec"));
    if (!seconds)
        return std::nullopt;
    // The snapshot's text is passed on as it stands, without being parsed or rounded as a number.
    return *seconds + QStringLiteral(" sec");
}

// Each branch fills icon, title, subtitle and trailing icon in that order, and the line counts
// keep their defaults of 2 and 1 unless set afterwards. A reply embed has no branch and would come
// out as a plain attachment, so callers should sort replies out with isReplyEmbed first.
EmbedCardText embedCardText(const ChatEmbed &embed, const QString &team)
{
    const QString &type = embed.objectType;
    const auto text = [&embed](const char *key) { return nonEmpty(snapshotText(embed, QLatin1String(key))); };
    EmbedCardText out;
    if (type == QLatin1String("image")) {
        out = {QStringLiteral("photo"), embed.displayTitle(), embedKilobytes(embed).value_or(QString()), QString()};
    } else if (type == QLatin1String("video")) {
        const QString size = joinPresent({embedDuration(embed).value_or(QString()),
                                          embedMegabytes(embed).value_or(QString())});
        out = {QStringLiteral("videocam"), embed.displayTitle(), size, QString()};
    } else if (type == QLatin1String("match_report")) {
        const QString match = text("matchNumber");
        const QString score = text("score");
        out = {QStringLiteral("bar_chart"), QStringLiteral("Match Report - Team ") + team,
               joinPresent({match.isEmpty() ? QString() : QStringLiteral("Match ") + match,
                            score.isEmpty() ? QString() : QStringLiteral("Score: ") + score}),
               QStringLiteral("open_in_new")};
    } else if (type == QLatin1String("pit_report")) {
        out = {QStringLiteral("build"), QStringLiteral("Pit Report - Team ") + team,
               joinPresent({text("drivetrainType"), text("preferredRole")}), QStringLiteral("open_in_new")};
    } else if (type == QLatin1String("event")) {
        const QString name = text("name");
        const QString range = text("dateRange");
        // An event without a name shows its id in capitals, and "dates" is used only when
        // "dateRange" is absent or empty.
        out = {QStringLiteral("event"), name.isEmpty() ? embed.objectId.toUpper() : name,
               range.isEmpty() ? text("dates") : range, QStringLiteral("open_in_new")};
    } else if (type == QLatin1String("team_ref")) {
        out = {QStringLiteral("smart_toy"), QStringLiteral("Team ") + embed.objectId, text("nickname"),
               QStringLiteral("person_search")};
    } else if (type == QLatin1String("manual_page")) {
        const QString title = text("title");
        out = {QStringLiteral("menu_book"), title.isEmpty() ? embed.objectId : title, QString(),
               QStringLiteral("open_in_new")};
        // This has to follow the assignment above, which replaces the whole struct and would put
        // the line count back to 2.
        out.titleLines = 1;
    } else if (type == QLatin1String("scouting_summary")) {
        const QString title = text("title");
        out = {QStringLiteral("query_stats"), title.isEmpty() ? QStringLiteral("Scouting Summary") : title,
               text("summary"), QString()};
        out.subtitleLines = 3;
    } else {
        out = {QStringLiteral("attach_file"), embed.displayTitle(), QString(), QString()};
        out.titleLines = 1;
    }
    return out;
}

EmbedTap embedTap(const ChatEmbed &embed)
{
    const QString &type = embed.objectType;
    if (type == QLatin1String("match_report") || type == QLatin1String("pit_report"))
        return EmbedTap::reportQuickView;
    if (type == QLatin1String("event"))
        return EmbedTap::eventQuickView;
    if (type == QLatin1String("team_ref"))
        return EmbedTap::teamQuickView;
    if (type == QLatin1String("manual_page"))
        return EmbedTap::manualTarget;
    if (isReplyEmbed(embed))
        return EmbedTap::openReply;
    // A missing media address is treated differently by kind: a picture then ignores the tap,
    // while a video answers with a message, worded in embedTapMessage.
    if (type == QLatin1String("image"))
        return embed.mediaUrl() ? EmbedTap::pictureViewer : EmbedTap::nothing;
    if (type == QLatin1String("video"))
        return embed.mediaUrl() ? EmbedTap::videoDialog : EmbedTap::message;
    if (type == QLatin1String("scouting_summary"))
        return EmbedTap::analyticsTab;
    return EmbedTap::message;
}

QString embedTapMessage(const ChatEmbed &embed)
{
    // Asking embedTap first keeps the two in step. A video that gets past this line has no media
    // address, which is why its text below needs no further test.
    if (embedTap(embed) != EmbedTap::message)
        return QString();
    if (embed.objectType == QLatin1String("video"))
        return QStringLiteral("Video URL is unavailable.");
    // The two-argument arg() fills both places in one pass, so a "%2" inside the type would not be
    // replaced by the id.
    return QStringLiteral("No viewer for %1 yet (id: %2).").arg(embed.objectType, embed.objectId);
}

// The address itself serves as the object id, and its last segment as the title. The picture test
// runs first, so an address that passed both tests would become an image. Only images get a
// "thumbnail_url".
std::optional<ChatEmbed> localLinkEmbed(const QString &address)
{
    ChatEmbed embed;
    embed.objectId = address;
    QJsonObject snapshot{{QStringLiteral("title"), lastSegment(address)}, {QStringLiteral("url"), address}};
    if (isDirectImageUrl(address)) {
        embed.objectType = QStringLiteral("image");
        snapshot.insert(QStringLiteral("thumbnail_url"), address);
    } else if (isDirectVideoUrl(address)) {
        embed.objectType = QStringLiteral("video");
    } else {
        return std::nullopt;
    }
    embed.snapshot = std::move(snapshot);
    return embed;
}

// Trimming and splitting on runs of whitespace make " ada  byron king " three words, giving "AK";
// the middle word is ignored. With one word the second letter is left out instead of repeating the
// first.
QString nameInitials(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials = words.first().left(1);
    if (words.size() > 1)
        initials += words.last().left(1);
    return initials.toUpper();
}

QString sendFailureText(const ChatMessage &message)
{
    // An error that is present but empty counts as none, so the text never ends in a bare "Failed:
    // ".
    if (message.sendError && !message.sendError->isEmpty())
        return QStringLiteral("Failed: ") + *message.sendError;
    return QStringLiteral("Failed to send");
}

} // namespace quorvel
