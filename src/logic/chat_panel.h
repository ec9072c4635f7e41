#pragma once

#include "models/chat_models.h"
#include "models/roster_member.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quorvel {

// What the message panel and its compose bar compute over plain inputs.

inline constexpr int composeMaxChars = 4000;
inline constexpr int composeCounterFrom = 3800; // the counter shows above this length

// Characters left, shown only once the text is longer than composeCounterFrom.
std::optional<int> composeCharactersLeft(int length);
// A send is possible with text beyond white space or with at least one pending attachment.
bool composeCanSend(const QString &text, int pendingCount, bool sending);

// The field after putting a mention token at the selection: a space before it unless at the start
// or after a space, a space after it unless at the end or before a space; the caret after it.
// A negative selection bound counts as the end of the text. An empty token changes nothing.
struct MentionInsertion {
    QString text;
    int caret = 0;
};
MentionInsertion insertMention(const QString &text, int selectionStart, int selectionEnd, const QString &token);

// Whether saving an edit changes the message: the compose bar hands over trimmed text, so
// white space around the current text does not count.
bool editChangesText(const std::optional<QString> &current, const QString &saved);

// Whether a message shows its author line: not when the next-older message has the same author,
// is at most 2 whole minutes earlier (a negative difference groups too) and is not deleted.
bool showsAuthorLine(const ChatMessage *older, const ChatMessage &message);

// "Ada is typing...", "Ada, Bo are typing..."; empty for nobody.
QString typingLine(const QStringList &names);

// One row of the message list, newest first: what the row shows and may offer.
struct MessageRowModel {
    ChatMessage message;
    bool daySeparator = false; // the oldest cached one, or another local day than the next-older
    bool showAuthor = true;
    bool own = false;
    bool ping = false;
    bool canEdit = false;
    bool canDelete = false;

    bool operator==(const MessageRowModel &) const = default;
};

struct MessagePermissions {
    bool editOwn = false;
    bool deleteOwn = false;
    bool deleteOthers = false;
};

// The local calendar day of a time, as a day number (equal numbers: the same day).
qint64 localDayNumber(const DateTime &time);

// The rows for messages given oldest first, newest row first. Edit and delete are never offered
// on a pending message; `isPing` decides the ping mark of each message; `dayOf` gives a
// message's local day (localDayNumber of its creation when not given; a caller may remember them).
QList<MessageRowModel> buildMessageRows(const QList<ChatMessage> &oldestFirst, const QString &memberId,
                                        const MessagePermissions &permissions,
                                        const std::function<bool(const ChatMessage &)> &isPing,
                                        const std::function<qint64(const ChatMessage &)> &dayOf = {});

// The newest / oldest cached message that is not pending; absent when there is none.
std::optional<QString> newestConfirmedId(const QList<ChatMessage> &oldestFirst);
std::optional<QString> oldestConfirmedId(const QList<ChatMessage> &oldestFirst);

} // namespace quorvel

namespace quorvel {

// The teammates "Ping teammate" lists for a query (trimmed, case-insensitive, in the display name
// or the user name); an empty query lists everybody.
QList<RosterMember> filterMentionRoster(const QList<RosterMember> &roster, const QString &query);
// The name a picker row shows (display name, else user name) and the token it inserts.
QString mentionLabel(const RosterMember &member);
QString mentionTokenFor(const RosterMember &member);

} // namespace quorvel
