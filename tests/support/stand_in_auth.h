#pragma once

#include "base/api_config.h"
#include "fake_secure_storage.h"
#include "services/auth_service.h"
#include "services/device_key_service.h"
#include "services/oac_service.h"
#include "stand_in_backend.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel::test {

// An Ed25519 key pair, as the server holds one to sign offline credentials.
class Ed25519Signer {
public:
    Ed25519Signer();
    ~Ed25519Signer();
    Ed25519Signer(const Ed25519Signer &) = delete;
    Ed25519Signer &operator=(const Ed25519Signer &) = delete;

    QString publicKeyPem() const; // SubjectPublicKeyInfo
    QByteArray sign(const QByteArray &message) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// "<header>.<payload>.<signature>" with each part Base64url; sign gets the first two parts.
QString composeToken(const QJsonObject &header, const QJsonObject &claims,
                     const std::function<QByteArray(const QByteArray &)> &sign);
// A token signed with HMAC-SHA256 under the key (header "alg" "HS256").
QString hmacToken(const QJsonObject &claims, const QByteArray &key);

// The backend's "/auth/" routes on a stand-in: accounts, rotating refresh tokens, account
// deletion, device registration and credential renewal. Times come from the installed clock.
// Scripted replies queued on the backend still take precedence over these handlers.
class StandInAuth {
public:
    explicit StandInAuth(StandInBackend &backend);

    void addAccount(const QString &identifier, const QString &password, const QString &email,
                    const QString &userId);

    // Seconds from now to the access token's "exp"; nullopt issues tokens without "exp".
    std::optional<qint64> accessLifetime = 3600;
    qint64 oacLifetime = 30 * 86400;

    QString issueAccessToken(const QString &userId);
    // A live pair for the user, as a sign-in would hand out.
    QPair<QString, QString> issueTokens(const QString &userId);
    bool isLiveRefreshToken(const QString &token) const { return refreshTokens_.contains(token); }

    // The standard claims of a credential for this device, issued now.
    QJsonObject oacClaims(const QString &userId, const QString &dpk, const QString &deviceId) const;
    QString signOac(const QJsonObject &claims) const; // EdDSA with the stand-in's key
    QString oacPublicKeyPem() const { return signer_.publicKeyPem(); }
    const Ed25519Signer &signer() const { return signer_; }

    // Renewal of these devices answers 403 (revoked) or 404 (unknown).
    void revokeDevice(const QString &deviceId) { revoked_.insert(deviceId); }
    void forgetDevice(const QString &deviceId) { devices_.remove(deviceId); }
    QStringList deviceIds() const { return devices_.keys(); }

private:
    struct Account {
        QString password;
        QString email;
        QString userId;
    };
    struct Device {
        QString userId;
        QString dpk;
    };

    ScriptedReply login(const RecordedRequest &request);
    ScriptedReply registerAccount(const RecordedRequest &request);
    ScriptedReply refresh(const RecordedRequest &request);
    ScriptedReply deleteAccount(const RecordedRequest &request);
    ScriptedReply registerDevice(const RecordedRequest &request);
    ScriptedReply renewDevice(const RecordedRequest &request);
    std::optional<QString> bearerUser(const RecordedRequest &request) const;
    ScriptedReply tokenReply(int status, const QString &userId, const QString &email);

    Ed25519Signer signer_;
    QByteArray accessSecret_;
    QHash<QString, Account> accounts_;       // by identifier (user name or e-mail)
    QHash<QString, QString> accessTokens_;   // token -> user id
    QHash<QString, QString> refreshTokens_;  // live token -> user id
    QHash<QString, Device> devices_;
    QSet<QString> revoked_;
    mutable int serial_ = 0; // makes every token distinct
};

// Points ApiConfig at a base address for the scope of a test.
class ScopedApiBase {
public:
    explicit ScopedApiBase(const QUrl &base) { ApiConfig::setBase(base); }
    ~ScopedApiBase() { ApiConfig::resetBase(); }
};

// A stand-in backend with the auth routes, ApiConfig pointed at it, and a fresh set of sign-in
// services over fake secure storage.
class AuthWorld {
public:
    AuthWorld();
    ~AuthWorld();
    AuthWorld(const AuthWorld &) = delete;
    AuthWorld &operator=(const AuthWorld &) = delete;

    // Stores a live token pair for the user and restores it as a start of the program would.
    void seedTokens(const QString &userId);
    // Gives this machine device keys, an id and a credential signed by the stand-in, as a
    // registration would have left them, and loads them into the device and credential services.
    // Returns the credential.
    QString seedOfflineCredential(const QString &userId);

    StandInBackend backend;
    StandInAuth standIn{backend};
    FakeSecureStorage storage;
    DeviceKeyService keys{storage};
    OacService oac{storage, keys};
    AuthService auth{storage, oac};
};

} // namespace quorvel::test
