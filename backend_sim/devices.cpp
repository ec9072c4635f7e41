/*
 * Registers devices for signed-in accounts and issues them signed credentials that can be checked
 * without asking the server. Registration reduces the device's public value to a digest, stores
 * it, and signs claims that contain it. Renewal reads the digest back from the store and signs
 * fresh claims with the same key. That key is kept in the store's settings, so it outlives the
 * process.
 */
#include "devices.h"

#include "accounts.h"
#include "now.h"
#include "options.h"
#include "store.h"

#include <QJsonValue>

namespace quorvel::sim {

namespace {

const QString keySetting = QStringLiteral("oac_signing_key");
const QLatin1String pemBegin("-----BEGIN PUBLIC KEY-----");
const QLatin1String pemEnd("-----END PUBLIC KEY-----");
// The PEM body must be the bare 32 bytes. The usual DER wrapping of an Ed25519 public key makes 44
// bytes and is refused.
constexpr qsizetype devicePublicValueSize = 32;

// The key from the store, or a new one that is stored, so that credentials issued before a
// restart still verify against the public key the devices hold.
crypto::SigningKey loadKey(Store &store)
{
    const QString pem = store.setting(keySetting);
    // Text that does not parse as a key is treated like a missing one: a new key replaces it, and
    // credentials signed with the old key no longer verify against the new public key.
    if (!pem.isEmpty())
        if (auto key = crypto::SigningKey::fromPrivatePem(pem.toLatin1()))
            return std::move(*key);
    crypto::SigningKey key = crypto::SigningKey::generate();
    store.setSetting(keySetting, QString::fromLatin1(key.privatePem()));
    return key;
}

// The device's public value: the Base64 text between the PEM markers, 32 bytes.
std::optional<QByteArray> devicePublicValue(const QString &pem)
{
    const QString text = pem.trimmed();
    if (!text.startsWith(pemBegin) || !text.endsWith(pemEnd))
        return std::nullopt;
    // Line breaks first become single spaces and then go, so a wrapped body is joined into one
    // Base64 string.
    const QString body =
        text.mid(pemBegin.size(), text.size() - pemBegin.size() - pemEnd.size()).simplified().remove(QLatin1Char(' '));
    // Without this option Qt skips illegal characters, and a damaged key could pass as a different
    // one.
    auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != devicePublicValueSize)
        return std::nullopt;
    return decoded.decoded;
}

// Trims before cutting to 100 characters, so leading blanks do not use up the length. Values that
// are not text, or are blank, give the fallback.
QString shortText(const QJsonValue &value, const QString &fallback)
{
    const QString text = value.isString() ? value.toString().trimmed().left(100) : QString();
    return text.isEmpty() ? fallback : text;
}

} // namespace

// The key is loaded or created before the routes are added, so no request is handled without one.
// The handlers capture this, so the object must stay in place while the router can call them.
Devices::Devices(Store &store, Router &router, Accounts &accounts, const Options &options)
    : store_(store)
    , accounts_(accounts)
    , options_(options)
    , key_(loadKey(store))
{
    router.add("POST", QStringLiteral("/auth/devices/register"),
               [this](const Request &r) { return registerDevice(r); });
    router.add("POST", QStringLiteral("/auth/devices/renew"), [this](const Request &r) { return renew(r); });
}

// One reading of the clock serves all three times, so the lifetime is exact. The new jti makes two
// credentials for the same device differ even within a second.
QJsonObject Devices::credentialClaims(const QString &accountId, const QString &dpk, const QString &deviceId)
{
    const qint64 now = nowSeconds();
    return QJsonObject{{"type", "oac"},
                       {"scope", "offline_access"},
                       {"sub", accountId},
                       {"iat", now},
                       {"nbf", now},
                       {"exp", now + options_.credentialLifetime},
                       {"dpk", dpk},
                       {"device_id", deviceId},
                       {"jti", store_.newId(QStringLiteral("jti"))}};
}

QString Devices::credential(const QString &accountId, const QString &dpk, const QString &deviceId)
{
    return sign(credentialClaims(accountId, dpk, deviceId));
}

// Keeps the row, so that renewal can tell a revoked device from an unknown one. Credentials
// already issued keep their signature and expiry.
void Devices::revoke(const QString &deviceId)
{
    store_.exec(QStringLiteral("UPDATE devices SET revoked = 1 WHERE id = ?"), {deviceId});
}

void Devices::forget(const QString &deviceId)
{
    store_.exec(QStringLiteral("DELETE FROM devices WHERE id = ?"), {deviceId});
}

QStringList Devices::deviceIds()
{
    QStringList ids;
    // Creation times are whole seconds, so rowid settles the order of devices registered within
    // the same one.
    for (const QVariantMap &row : store_.all(QStringLiteral("SELECT id FROM devices ORDER BY created_at, rowid")))
        ids.append(row.value(QStringLiteral("id")).toString());
    return ids;
}

Reply Devices::registerDevice(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const auto body = request.jsonObject();
    // A missing body, a missing key and a value that is not text all end in the same 400 below.
    const QJsonValue pem = body ? body->value(QStringLiteral("device_public_key")) : QJsonValue();
    const auto publicValue = pem.isString() ? devicePublicValue(pem.toString()) : std::nullopt;
    if (!publicValue)
        return Reply::detail(400, QStringLiteral("\"device_public_key\" must be a PEM block of 32 bytes"));
    // Hashes the decoded bytes, not the PEM text, so differences in line wrapping do not change
    // the digest.
    const QString dpk = crypto::sha256Hex(*publicValue);
    // No earlier row with the same digest is looked for, so registering again asks for a new id.
    const QString deviceId = store_.newId(QStringLiteral("device"));
    store_.exec(
        QStringLiteral("INSERT INTO devices (id, account_id, dpk, name, type, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
        {deviceId, who.accountId, dpk, shortText(body->value(QStringLiteral("device_name")), QStringLiteral("Device")),
         shortText(body->value(QStringLiteral("device_type")), QStringLiteral("unknown")), nowSeconds()});
    // The public key goes along so that the device can verify the credential while offline.
    return Reply::json(201,
                       QJsonObject{{"device_id", deviceId},
                                   {"oac", credential(who.accountId, dpk, deviceId)},
                                   {"oac_public_key", key_.publicPem()}});
}

// The digest comes from the stored row, not from the request, so renewal cannot bind the device's
// credential to another key. The old credential is not asked for, so one that has expired does not
// prevent renewal.
Reply Devices::renew(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const auto body = request.jsonObject();
    const QJsonValue deviceId = body ? body->value(QStringLiteral("device_id")) : QJsonValue();
    if (!deviceId.isString())
        return Reply::detail(400, QStringLiteral("\"device_id\" must be text"));
    // Another account's device is as unknown as one that never existed.
    const auto device = store_.one(QStringLiteral("SELECT dpk, revoked FROM devices WHERE id = ? AND account_id = ?"),
                                   {deviceId.toString(), who.accountId});
    if (!device)
        return Reply::detail(404, QStringLiteral("Device not found"));
    if (device->value(QStringLiteral("revoked")).toInt() != 0)
        return Reply::detail(403, QStringLiteral("Device revoked"));
    return Reply::json(
        200,
        QJsonObject{
            {"oac", credential(who.accountId, device->value(QStringLiteral("dpk")).toString(), deviceId.toString())}});
}

} // namespace quorvel::sim
