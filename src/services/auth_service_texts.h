#pragma once

#include "services/not_sent_text.h"
#include "services/plain_http_client.h"

#include <QJsonValue>
#include <QString>

// Message texts and reply readers shared by the files of AuthService.
namespace quorvel::authtext {

inline const QString networkError = QStringLiteral("Network error - check your connection");
// The same for an exchange that failed, saying so where it was never sent.
inline QString failedNetwork(const HttpResult &reply)
{
    return reply.notSent() ? not_sent::after(networkError, not_sent::makeAgain()) : networkError;
}
inline const QString unreadableTokens = QStringLiteral("reply holds no text \"access\" and \"refresh\"");

inline QString unreadableReply(int status)
{
    return QStringLiteral("reply of status %1 is not a JSON object with a text \"detail\"").arg(status);
}

// A "detail" may be missing or null; anything but text makes the reply unreadable.
inline bool isTextOrMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || value.isString();
}

// The server's "detail" text, or the fallback when it sent none (or only white space).
inline QString detailOr(const QJsonValue &detail, const QString &fallback)
{
    return detail.isString() && !detail.toString().trimmed().isEmpty() ? detail.toString() : fallback;
}

} // namespace quorvel::authtext
