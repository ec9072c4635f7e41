#pragma once

#include "models/chat_models.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// The texts of an embed card and of a message bubble, decided apart from the widgets.

// A quoted or replied message ("quoted_message", "reply_message").
bool isReplyEmbed(const ChatEmbed &embed);

// The reply block: "Replying to <author>" (or "Reply"), and the quoted text: the title without a
// "Reply: "/"Quote: " prefix, else "content", else the title, else "...".
struct ReplyBlockText {
    QString header;
    QString quoted;
};
ReplyBlockText replyBlockText(const ChatEmbed &embed);

// The team of a report card: the snapshot's "teamNumber", else the local report with the
// embed's id, else "Unknown".
QString reportTeamNumber(const ChatEmbed &embed, const QList<ScoutingReport> &matchReports,
                         const QList<PitScoutingReport> &pitReports);

// "2 KB": the size over 1024, rounded; absent when the size is unknown.
std::optional<QString> embedKilobytes(const ChatEmbed &embed);
// "1.5 MB": the size over 1024², one decimal; absent when unknown.
std::optional<QString> embedMegabytes(const ChatEmbed &embed);
// "12 sec" from "duration_sec"; absent when there is none.
std::optional<QString> embedDuration(const ChatEmbed &embed);

// The lines of a card of any kind but a reply; `team` is the report card's team (unused else).
// An empty second line is left out by the card.
struct EmbedCardText {
    QString leadingIcon;
    QString title;
    QString subtitle;
    QString trailingIcon;
    int titleLines = 2;
    int subtitleLines = 1;
};
EmbedCardText embedCardText(const ChatEmbed &embed, const QString &team);

// What a tap on a card does.
enum class EmbedTap {
    reportQuickView,
    eventQuickView,
    teamQuickView,
    manualTarget,
    openReply,
    pictureViewer, // only with a picture address
    videoDialog,   // only with a video address
    analyticsTab,
    message,       // embedTapMessage says what
    nothing,
};
EmbedTap embedTap(const ChatEmbed &embed);
// "Video URL is unavailable." or "No viewer for <type> yet (id: <id>)."; empty for other taps.
QString embedTapMessage(const ChatEmbed &embed);

// The embeds a bubble shows for the direct picture and video addresses of its text (never
// sent); nullopt for any other address (a link preview).
std::optional<ChatEmbed> localLinkEmbed(const QString &address);

// Initials of a name: "?" when blank, the first letter of one word, else of the first and the
// last word, in upper case ("Ada Byron King" gives "AK").
QString nameInitials(const QString &name);

// Under a failed message: "Failed: <error>" with an error text, else "Failed to send".
QString sendFailureText(const ChatMessage &message);

} // namespace quorvel
