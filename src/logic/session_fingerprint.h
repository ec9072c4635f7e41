#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// A one-way mark of a session's secret (a refresh token or an offline credential): the device
// can tell the secret again without keeping it. The secret cannot be had back from the mark.
QString sessionFingerprint(const QString &secret);

} // namespace quorvel
