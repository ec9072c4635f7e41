#include "logic/session_fingerprint.h"

#include <QCryptographicHash>

namespace quorvel {

QString sessionFingerprint(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QStringList withFingerprints(QStringList kept, const QStringList &added, int limit)
{
    for (const QString &mark : added) {
        kept.removeAll(mark);
        kept.append(mark);
    }
    if (kept.size() > limit)
        kept.remove(0, kept.size() - limit);
    return kept;
}

} // namespace quorvel
