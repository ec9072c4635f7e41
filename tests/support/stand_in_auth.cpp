#include "stand_in_auth.h"

#include "base/jwt.h"
#include "platform/clock.h"
#include "run_task.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace quorvel::test {

struct Ed25519Signer::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

Ed25519Signer::Ed25519Signer()
    : key_(std::make_unique<Key>())
{
    key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key_->pkey)
        throw std::runtime_error("Ed25519 key generation failed");
}

Ed25519Signer::~Ed25519Signer() = default;

QString Ed25519Signer::publicKeyPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_->pkey);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    const QString pem = QString::fromLatin1(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray Ed25519Signer::sign(const QByteArray &message) const
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    const bool ok = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->pkey) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

QString composeToken(const QJsonObject &header, const QJsonObject &claims,
                     const std::function<QByteArray(const QByteArray &)> &sign)
{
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

namespace {

qint64 nowSeconds() { return Clock::instance().nowMicros() / 1000000; }

ScriptedReply jsonReply(int status, const QJsonObject &body)
{
    return ScriptedReply::json(status, QJsonDocument(body));
}

ScriptedReply refusal(int status, const QString &text) { return jsonReply(status, QJsonObject{{"detail", text}}); }

} // namespace

StandInAuth::StandInAuth(StandInBackend &backend)
    : accessSecret_(QByteArray::number(QRandomGenerator::global()->generate64()))
{
    using namespace std::placeholders;
    backend.setHandler("POST", QStringLiteral("/auth/login"), std::bind(&StandInAuth::login, this, _1));
    backend.setHandler("POST", QStringLiteral("/auth/register"), std::bind(&StandInAuth::registerAccount, this, _1));
    backend.setHandler("POST", QStringLiteral("/auth/refresh"), std::bind(&StandInAuth::refresh, this, _1));
    backend.setHandler("POST", QStringLiteral("/auth/logout"), [](const RecordedRequest &) {
        return jsonReply(200, QJsonObject{{"status", "ok"}});
    });
    backend.setHandler("DELETE", QStringLiteral("/auth/account"), std::bind(&StandInAuth::deleteAccount, this, _1));
    backend.setHandler("POST", QStringLiteral("/auth/devices/register"), std::bind(&StandInAuth::registerDevice, this, _1));
    backend.setHandler("POST", QStringLiteral("/auth/devices/renew"), std::bind(&StandInAuth::renewDevice, this, _1));
}

void StandInAuth::addAccount(const QString &identifier, const QString &password, const QString &email,
                             const QString &userId)
{
    accounts_.insert(identifier, Account{password, email, userId});
    if (!email.isEmpty() && email != identifier)
        accounts_.insert(email, Account{password, email, userId});
}

QString StandInAuth::issueAccessToken(const QString &userId)
{
    QJsonObject claims{{"sub", userId}, {"iat", nowSeconds()}, {"jti", ++serial_}};
    if (accessLifetime)
        claims.insert("exp", nowSeconds() + *accessLifetime);
    const QString token = hmacToken(claims, accessSecret_);
    accessTokens_.insert(token, userId);
    return token;
}

QPair<QString, QString> StandInAuth::issueTokens(const QString &userId)
{
    const QString refresh = QStringLiteral("refresh-%1-%2").arg(userId).arg(++serial_);
    refreshTokens_.insert(refresh, userId);
    return qMakePair(issueAccessToken(userId), refresh);
}

QJsonObject StandInAuth::oacClaims(const QString &userId, const QString &dpk, const QString &deviceId) const
{
    const qint64 now = nowSeconds();
    return QJsonObject{{"type", "oac"}, {"scope", "offline_access"}, {"sub", userId}, {"iat", now},
                       {"nbf", now}, {"exp", now + oacLifetime}, {"dpk", dpk}, {"device_id", deviceId},
                       {"jti", ++serial_}};
}

QString StandInAuth::signOac(const QJsonObject &claims) const
{
    return composeToken(QJsonObject{{"alg", "EdDSA"}, {"typ", "JWT"}}, claims,
                        [this](const QByteArray &input) { return signer_.sign(input); });
}

ScriptedReply StandInAuth::tokenReply(int status, const QString &userId, const QString &email)
{
    const auto [access, refresh] = issueTokens(userId);
    return jsonReply(status, QJsonObject{{"access", access}, {"refresh", refresh}, {"user", QJsonObject{{"email", email}}}});
}

ScriptedReply StandInAuth::login(const RecordedRequest &request)
{
    const QJsonObject body = request.json().object();
    const auto it = accounts_.constFind(body.value("identifier").toString());
    if (it == accounts_.cend() || it->password != body.value("password").toString())
        return refusal(401, QStringLiteral("Invalid credentials"));
    return tokenReply(200, it->userId, it->email);
}

ScriptedReply StandInAuth::registerAccount(const RecordedRequest &request)
{
    const QJsonObject body = request.json().object();
    const QString identifier = body.value("identifier").toString();
    if (accounts_.contains(identifier))
        return refusal(409, QStringLiteral("An account with this identifier exists"));
    const QString email = body.value("email").toString();
    const QString userId = QStringLiteral("user-%1").arg(++serial_);
    addAccount(identifier, body.value("password").toString(), email, userId);
    return tokenReply(201, userId, email);
}

ScriptedReply StandInAuth::refresh(const RecordedRequest &request)
{
    // Rotation: a refresh token works once.
    const QString presented = request.json().object().value("refresh").toString();
    const auto it = refreshTokens_.find(presented);
    if (it == refreshTokens_.end())
        return refusal(401, QStringLiteral("Refresh token invalid"));
    const QString userId = it.value();
    refreshTokens_.erase(it);
    const auto [access, refresh] = issueTokens(userId);
    return jsonReply(200, QJsonObject{{"access", access}, {"refresh", refresh}});
}

std::optional<QString> StandInAuth::bearerUser(const RecordedRequest &request) const
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const auto it = accessTokens_.constFind(QString::fromLatin1(header.mid(7)));
    return it == accessTokens_.cend() ? std::nullopt : std::optional<QString>(it.value());
}

ScriptedReply StandInAuth::deleteAccount(const RecordedRequest &request)
{
    if (!bearerUser(request))
        return refusal(401, QStringLiteral("Not authenticated"));
    return jsonReply(200, QJsonObject{{"status", "deleted"}});
}

ScriptedReply StandInAuth::registerDevice(const RecordedRequest &request)
{
    const auto user = bearerUser(request);
    if (!user)
        return refusal(401, QStringLiteral("Not authenticated"));
    // The device's public value is the Base64 line between the PEM markers; "dpk" is its digest.
    const QString pem = request.json().object().value("device_public_key").toString();
    const QStringList lines = pem.split(QLatin1Char('\n'));
    if (lines.size() != 3)
        return refusal(400, QStringLiteral("Bad public key"));
    const QByteArray publicValue = QByteArray::fromBase64(lines.at(1).toLatin1());
    const QString dpk = QString::fromLatin1(QCryptographicHash::hash(publicValue, QCryptographicHash::Sha256).toHex());
    const QString deviceId = QStringLiteral("device-%1").arg(++serial_);
    devices_.insert(deviceId, Device{*user, dpk});
    return jsonReply(201, QJsonObject{{"device_id", deviceId},
                                      {"oac", signOac(oacClaims(*user, dpk, deviceId))},
                                      {"oac_public_key", oacPublicKeyPem()}});
}

ScriptedReply StandInAuth::renewDevice(const RecordedRequest &request)
{
    if (!bearerUser(request))
        return refusal(401, QStringLiteral("Not authenticated"));
    const QString deviceId = request.json().object().value("device_id").toString();
    if (revoked_.contains(deviceId))
        return refusal(403, QStringLiteral("Device revoked"));
    const auto it = devices_.constFind(deviceId);
    if (it == devices_.cend())
        return refusal(404, QStringLiteral("Device not found"));
    return jsonReply(200, QJsonObject{{"oac", signOac(oacClaims(it->userId, it->dpk, deviceId))}});
}

AuthWorld::AuthWorld()
{
    if (!backend.start())
        throw std::runtime_error("stand-in backend did not start");
    ApiConfig::setBase(backend.baseUrl());
}

AuthWorld::~AuthWorld() { ApiConfig::resetBase(); }

void AuthWorld::seedTokens(const QString &userId)
{
    const auto [access, refresh] = standIn.issueTokens(userId);
    storage.values.insert(QStringLiteral("auth_access_token"), access);
    storage.values.insert(QStringLiteral("auth_refresh_token"), refresh);
    runTask(auth.init());
}

QString AuthWorld::seedOfflineCredential(const QString &userId)
{
    runTask(keys.generateKeypair());
    runTask(keys.setDeviceId(QStringLiteral("device-seeded")));
    const QString oacToken =
        standIn.signOac(standIn.oacClaims(userId, *keys.publicKeyHash(), QStringLiteral("device-seeded")));
    storage.values.insert(QStringLiteral("oac_token"), oacToken);
    storage.values.insert(QStringLiteral("oac_server_public_key"), standIn.oacPublicKeyPem());
    runTask(oac.init());
    return oacToken;
}

} // namespace quorvel::test
