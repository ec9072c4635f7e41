/*
 * Takes JSON Web Tokens apart and reads claims from them. A token goes through split, then
 * base64UrlDecode, then a UTF-8 and JSON check, and a failure at one step comes out as nullopt.
 * The claim readers work on the decoded object, while isExpired starts from the token text and
 * runs the whole path itself.
 */
#include "base/jwt.h"

#include "base/json_read.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace quorvel::jwt {

namespace {

// The bytes are decoded as UTF-8 first so that malformed sequences are refused rather than
// replaced. A valid JSON array or an empty part gives nullopt too.
std::optional<QJsonObject> decodeJsonPart(const QString &part)
{
    const auto bytes = base64UrlDecode(part);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

// Empty parts are kept and counted: "a.b." splits into three with an empty signature, while "a.b"
// is refused.
std::optional<Parts> split(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    return Parts{parts.at(0), parts.at(1), parts.at(2)};
}

std::optional<QByteArray> base64UrlDecode(const QString &text)
{
    QByteArray data = text.toLatin1();
    if (QString::fromLatin1(data) != text)
        return std::nullopt; // not even Latin-1, so not Base64
    // Four characters carry three bytes, so the remainder gives the missing padding: "TQ" has two,
    // becomes "TQ==" and decodes to "M".
    switch (data.size() % 4) {
    case 1: return std::nullopt; // no Base64 text has this length
    case 2: data += "=="; break;
    case 3: data += "="; break;
    default: break;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(data, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

QByteArray base64UrlEncode(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QJsonObject> decodeHeader(const QString &token)
{
    const auto parts = split(token);
    return parts ? decodeJsonPart(parts->header) : std::nullopt;
}

std::optional<QJsonObject> decodePayload(const QString &token)
{
    const auto parts = split(token);
    return parts ? decodeJsonPart(parts->payload) : std::nullopt;
}

// The type is checked first because toInteger() would quietly give 0 for a fractional number.
std::optional<qint64> integerClaim(const QJsonObject &claims, const QString &name)
{
    const QJsonValue value = claims.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const int type = value.toVariant().typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::ULongLong)
        return std::nullopt;
    return value.toInteger();
}

// A null "sub" falls through to "user_id", but an empty text is taken. A numeric id such as 12
// becomes "12".
std::optional<QString> extractUserId(const QJsonObject &claims)
{
    for (const char *name : {"sub", "user_id"}) {
        const QJsonValue value = claims.value(QLatin1String(name));
        if (!value.isUndefined() && !value.isNull())
            return readAnyAsText(value);
    }
    return std::nullopt;
}

bool isExpired(const QString &token, qint64 nowMicros, qint64 leewaySeconds)
{
    const auto claims = decodePayload(token);
    if (!claims)
        return true;
    const QJsonValue exp = claims->value(QStringLiteral("exp"));
    if (exp.isUndefined() || exp.isNull())
        return false;
    if (!exp.isDouble() || !std::isfinite(exp.toDouble()))
        return true; // an expiry we cannot read is not trusted
    // A short-lived token would count as expiring the moment it is issued: the leeway is at most
    // half its lifetime, read from "iat" when that is there.
    double leeway = double(leewaySeconds);
    // With iat 940, exp 1000 and a leeway of 60, the lifetime of 60 cuts the leeway to 30, so the
    // token expires after second 970. Without an integer "iat", or with a lifetime of zero or
    // less, the full leeway stays.
    if (const auto iat = integerClaim(*claims, QStringLiteral("iat"))) {
        const double lifetime = std::floor(exp.toDouble()) - double(*iat);
        if (lifetime > 0)
            leeway = std::min(leeway, lifetime / 2);
    }
    // Seconds become microseconds to match nowMicros. The comparison is strict, so a token at
    // exactly this instant is still valid.
    const double expiresAtMicros = (std::floor(exp.toDouble()) - leeway) * 1e6;
    return double(nowMicros) > expiresAtMicros;
}

} // namespace quorvel::jwt
