/*
 * Assembles the join link and the invitation's subject and text by concatenation.
 */
#include "logic/team_invite.h"

#include <QUrl>

namespace quorvel {

QString joinLink(const QString &webHost, const QString &joinCode)
{
    // Every character that could end or change the segment ("/", "?", "#", "%", blanks) is encoded.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(joinCode));
    // The host goes in unencoded, so it must come without scheme or slashes.
    return QStringLiteral("https://") + webHost + QStringLiteral("/join/") + segment;
}

QString inviteSubject(const QString &teamName) { return QStringLiteral("Join ") + teamName + QStringLiteral(" on Quorvel"); }

// The link is inserted as given, while joinCode stays unencoded so that it can be typed by hand.
QString inviteText(const QString &teamName, const QString &joinCode, const QString &link)
{
    return QStringLiteral("Join my Quorvel team \"") + teamName + QStringLiteral("\"!\n\nTap the link to auto-join:\n") +
           link + QStringLiteral("\n\nOr enter code ") + joinCode + QStringLiteral(" manually in the app.");
}

} // namespace quorvel
