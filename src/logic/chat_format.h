#pragma once

#include "base/date_time.h"
#include "models/chat_models.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// Labels and text helpers of the chat screens. Times are shown in the device's local zone, in US
// English with a 12-hour clock; "now" comes in as an argument.

// "now", "5m", "3h", "2d", else the local "M/d".
QString formatTimestamp(const DateTime &time, const DateTime &now);
// One line for a conversation row: the text on one line, "[message deleted]", "[photo]",
// "[video]" or "[shared <title>]"; empty without a message.
QString formatConversationPreview(const std::optional<ChatMessage> &message);
// "Today", "Yesterday" (the calendar day before today), else "Mar 5, 2025".
QString formatDateLabel(const DateTime &time, const DateTime &now);
// "3:07 PM" today, else "Mar 5, 3:07 PM".
QString formatMessageTime(const DateTime &time, const DateTime &now);
bool isSameDay(const DateTime &a, const DateTime &b);

// At most 3 distinct http(s) addresses of the text, in order, trailing punctuation cut off and
// "https://" put before a "www." one.
QStringList extractUrls(const std::optional<QString> &text);
// The text without its addresses, spaces folded and at most one empty line in a row.
QString stripUrlsFromText(const std::optional<QString> &text);
// Whether the address's path (query and fragment aside) ends like a picture / an MP4 video.
bool isDirectImageUrl(const QString &address);
bool isDirectVideoUrl(const QString &address);

} // namespace quorvel
