#pragma once

#include <QString>

namespace quorvel {

// "https://<web host>/join/<code>", the code percent-encoded as one path segment.
QString joinLink(const QString &webHost, const QString &joinCode);

// The share sheet's subject and text for an invitation.
QString inviteSubject(const QString &teamName);
QString inviteText(const QString &teamName, const QString &joinCode, const QString &link);

} // namespace quorvel
