#pragma once

#include "base/log.h"

#include <QString>

namespace quorvel {

// A chat failure goes to the debug log only, under the chat's prefix.
inline void logChatFailure(const QString &what, const QString &error)
{
    qCWarning(lcChat).noquote() << QStringLiteral("[ChatService] ") + what + error;
}

} // namespace quorvel
