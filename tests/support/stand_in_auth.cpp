/*
 * Puts tests into signed-in states by writing to the backend simulation's accounts and devices,
 * then placing the resulting secrets where the application's services look for them. StandInAuth
 * forwards to the simulation and keeps no state of its own, while AuthWorld owns the backend, the
 * storage and the services, and points ApiConfig at the backend for as long as it lives. Both
 * seeds follow one order: issue at the server, store, note in the session record, and last init
 * the service that reads the storage.
 */
#include "stand_in_auth.h"

#include "backend_sim/accounts.h"
#include "backend_sim/devices.h"
#include "base/jwt.h"
#include "run_task.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <stdexcept>

namespace quorvel::test {

QString composeToken(const QJsonObject &header, const QJsonObject &claims,
                     const std::function<QByteArray(const QByteArray &)> &sign)
{
    // The signature covers the encoded text, dot included, not the raw JSON, so the bytes handed
    // to sign are the very characters that open the token.
    const QByteArray input = jwt::base64UrlEncode(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
        + jwt::base64UrlEncode(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(input + '.' + jwt::base64UrlEncode(sign(input)));
}

QString hmacToken(const QJsonObject &claims, const QByteArray &key)
{
    return composeToken(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}}, claims, [&key](const QByteArray &input) {
        return QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256);
    });
}

// Both lifetimes are references into the simulation's options: assigning 60 to accessLifetime
// changes the option itself. The backend must therefore outlive this object.
StandInAuth::StandInAuth(StandInBackend &backend)
    : accessLifetime(backend.sim().options().accessLifetime)
    , oacLifetime(backend.sim().options().credentialLifetime)
    , sim_(backend.sim())
{}

void StandInAuth::addAccount(const QString &identifier, const QString &password, const QString &email,
                             const QString &userId)
{
    // An identifier with an "@" becomes the address, and the email argument is then ignored. The
    // last argument of addAccount falls back to the part before the "@" when there is no user
    // name.
    const bool isEmail = identifier.contains(QLatin1Char('@'));
    const QString address = isEmail ? identifier : email;
    const QString username = isEmail ? QString() : identifier;
    sim_.accounts().addAccount(userId, username, address, password,
                               username.isEmpty() ? address.section(QLatin1Char('@'), 0, 0) : username);
}

void StandInAuth::ensureAccount(const QString &userId) const
{
    // An account that was added earlier keeps its name and password; a missing one gets neither,
    // just the id.
    if (!sim_.accounts().exists(userId))
        sim_.accounts().addAccount(userId, QString(), QString(), QString(), userId);
}

QString StandInAuth::issueAccessToken(const QString &userId) { return issueTokens(userId).first; }

QPair<QString, QString> StandInAuth::issueTokens(const QString &userId)
{
    ensureAccount(userId);
    return sim_.accounts().openSession(userId);
}

bool StandInAuth::isLiveRefreshToken(const QString &token) const { return sim_.accounts().isLiveRefreshToken(token); }

bool StandInAuth::isLiveSession(const QString &sessionId) const { return sim_.accounts().isLiveSession(sessionId); }

void StandInAuth::endAllSessions() { sim_.accounts().endAllSessions(); }

QJsonObject StandInAuth::oacClaims(const QString &userId, const QString &dpk, const QString &deviceId) const
{
    return sim_.devices().credentialClaims(userId, dpk, deviceId);
}

QString StandInAuth::signOac(const QJsonObject &claims) const { return sim_.devices().sign(claims); }

QString StandInAuth::oacPublicKeyPem() const { return sim_.devices().publicPem(); }

void StandInAuth::revokeDevice(const QString &deviceId) { sim_.devices().revoke(deviceId); }

void StandInAuth::forgetDevice(const QString &deviceId) { sim_.devices().forget(deviceId); }

QStringList StandInAuth::deviceIds() const { return sim_.devices().deviceIds(); }

AuthWorld::AuthWorld(std::unique_ptr<GoogleSignIn> google)
    : auth(storage, oac, std::move(google))
{
    // The backend must listen before its base address is read, since the port is chosen then. A
    // throw here leaves ApiConfig untouched, which matters because the destructor will not run.
    if (!backend.start())
        throw std::runtime_error("stand-in backend did not start");
    ApiConfig::setBase(backend.baseUrl());
}

AuthWorld::~AuthWorld() { ApiConfig::resetBase(); }

void AuthWorld::noteInRecord(const QString &secret, const QString &access)
{
    // Notes the secret in the services' own record and, through a short-lived second one, in
    // recordStore. Set recordStore before seeding, or the note stays in memory.
    auth.sessionRecord().note(secret, access);
    if (recordStore) {
        SessionRecord stored;
        stored.attach(recordStore);
        stored.note(secret, access);
    }
}

void AuthWorld::seedTokens(const QString &userId)
{
    const auto [access, refresh] = standIn.issueTokens(userId);
    storage.values.insert(QStringLiteral("auth_access_token"), access);
    storage.values.insert(QStringLiteral("auth_refresh_token"), refresh);
    noteInRecord(refresh, access);
    runTask(auth.init());
}

QString AuthWorld::seedOfflineCredential(const QString &userId)
{
    // The key pair comes first because its hash is dereferenced below, and the credential must
    // name the same device id that is stored here.
    runTask(keys.generateKeypair());
    runTask(keys.setDeviceId(QStringLiteral("device-seeded")));
    const QString oacToken =
        standIn.signOac(standIn.oacClaims(userId, *keys.publicKeyHash(), QStringLiteral("device-seeded")));
    storage.values.insert(QStringLiteral("oac_token"), oacToken);
    storage.values.insert(QStringLiteral("oac_server_public_key"), standIn.oacPublicKeyPem());
    noteInRecord(oacToken, QString());
    runTask(oac.init());
    return oacToken;
}

} // namespace quorvel::test
