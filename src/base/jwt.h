#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace quorvel::jwt {

// The three dot-separated parts of a JSON Web Token; nullopt unless there are exactly three.
struct Parts {
    QString header;
    QString payload;
    QString signature;
};
std::optional<Parts> split(const QString &token);

// Base64url text without padding (padding is added as needed); nullopt when it is not Base64url.
std::optional<QByteArray> base64UrlDecode(const QString &text);
QByteArray base64UrlEncode(const QByteArray &bytes); // unpadded

// The JSON object of a token's header or payload; nullopt on any failure.
std::optional<QJsonObject> decodeHeader(const QString &token);
std::optional<QJsonObject> decodePayload(const QString &token);

// A claim written as a JSON integer ("exp": 1767225600, not 1767225600.5 or "1767225600").
std::optional<qint64> integerClaim(const QJsonObject &claims, const QString &name);

// The account id of a token's claims: "sub", else "user_id", as text.
std::optional<QString> extractUserId(const QJsonObject &claims);

// True when the payload does not decode or nowMicros (microseconds since the epoch) is past "exp"
// minus the leeway, the leeway being at most half the token's lifetime ("exp" - "iat"); a token
// without "exp" never expires.
bool isExpired(const QString &token, qint64 nowMicros, qint64 leewaySeconds = 60);

} // namespace quorvel::jwt
