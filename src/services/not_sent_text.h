#pragma once

#include <QString>

namespace quorvel {

// What the member is told of a request that never left because the server answered none of the
// requests before it (a silent server, or one of its routes holding every connection while it
// answers the others): not that it timed out, but that it was not sent, and what becomes of it.
namespace not_sent {

// A one-off action: nothing of it happened, and the member makes it again.
inline QString makeAgain()
{
    return QStringLiteral("The request was not sent, as the server did not answer the ones before it. Try again.");
}

// Work the device keeps (the report changes waiting to be sent): it goes again by itself.
inline QString kept()
{
    return QStringLiteral("Some requests were not sent, as the server did not answer the ones before them. Your "
                          "changes are kept and will be sent later.");
}

// An action's own failure text, followed by what did not happen.
inline QString after(const QString &text, const QString &sentence)
{
    if (text.isEmpty())
        return sentence;
    const QChar last = text.back();
    const bool ended = last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?');
    return text + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + sentence;
}

} // namespace not_sent

} // namespace quorvel
