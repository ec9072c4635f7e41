/*
 * Hashes the secret's UTF-8 bytes with SHA-256 into 64 lowercase hex digits.
 */
#include "logic/session_fingerprint.h"

#include <QCryptographicHash>

namespace quorvel {

QString sessionFingerprint(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace quorvel
