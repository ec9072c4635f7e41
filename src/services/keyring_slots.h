#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::keyring_slots {

// Where the session's secrets are kept in secure storage. Every copy of the program on the
// computer shares these slots.
inline const QString access = QStringLiteral("auth_access_token");
inline const QString refresh = QStringLiteral("auth_refresh_token");
inline const QString email = QStringLiteral("auth_email");
inline const QString userId = QStringLiteral("auth_user_id");

inline const QString credential = QStringLiteral("oac_token");
inline const QString serverKey = QStringLiteral("oac_server_public_key");
inline const QString deviceId = QStringLiteral("oac_device_id");
inline const QString privateKey = QStringLiteral("oac_device_private_key");
inline const QString publicKey = QStringLiteral("oac_device_public_key");

// The refresh token of a session ended on this device whose logout the server has not heard
// yet, named by the session's mark: kept until the server hears it, across restarts.
inline QString untoldLogout(const QString &mark) { return QStringLiteral("auth_untold_logout_") + mark; }

} // namespace quorvel::keyring_slots
