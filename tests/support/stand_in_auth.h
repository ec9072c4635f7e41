#pragma once

#include "backend_sim/crypto.h"
#include "base/api_config.h"
#include "fake_secure_storage.h"
#include "services/auth_service.h"
#include "services/device_key_service.h"
#include "services/oac_service.h"
#include "stand_in_backend.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

namespace quorvel::test {

// An Ed25519 key pair other than the server's, for credentials the application must refuse.
class Ed25519Signer {
public:
    Ed25519Signer()
        : key_(sim::crypto::SigningKey::generate())
    {}

    QString publicKeyPem() const { return key_.publicPem(); } // SubjectPublicKeyInfo
    QByteArray sign(const QByteArray &message) const { return key_.sign(message); }

private:
    sim::crypto::SigningKey key_;
};

// "<header>.<payload>.<signature>" with each part Base64url; sign gets the first two parts.
QString composeToken(const QJsonObject &header, const QJsonObject &claims,
                     const std::function<QByteArray(const QByteArray &)> &sign);
// A token signed with HMAC-SHA256 under the key (header "alg" "HS256").
QString hmacToken(const QJsonObject &claims, const QByteArray &key);

// Seeds the simulation's sign-in state: accounts, live token pairs, offline credentials signed
// with the server's key, and revoked or forgotten devices. The "/auth/" routes themselves are
// the simulation's; times come from the installed clock. Scripted replies on the backend still
// take precedence.
class StandInAuth {
public:
    explicit StandInAuth(StandInBackend &backend);

    // An account that signs in with the identifier (a user name, or an e-mail address when it
    // holds an "@") or the e-mail address, and the password.
    void addAccount(const QString &identifier, const QString &password, const QString &email, const QString &userId);

    // Seconds from issue to the "exp" of later access tokens and credentials (the simulation's).
    qint64 &accessLifetime;
    qint64 &oacLifetime;

    QString issueAccessToken(const QString &userId);
    // A live pair for the user, as a sign-in would hand out (the account is made when missing).
    QPair<QString, QString> issueTokens(const QString &userId);
    bool isLiveRefreshToken(const QString &token) const;
    bool isLiveSession(const QString &sessionId) const;
    // The server loses its token state (a restart without its database): every token so far is
    // refused, the accounts stay.
    void endAllSessions();

    // The standard claims of a credential for this device, issued now.
    QJsonObject oacClaims(const QString &userId, const QString &dpk, const QString &deviceId) const;
    QString signOac(const QJsonObject &claims) const; // EdDSA with the server's key
    QString oacPublicKeyPem() const;

    // Renewal of these devices answers 403 (revoked) or 404 (unknown).
    void revokeDevice(const QString &deviceId);
    void forgetDevice(const QString &deviceId);
    QStringList deviceIds() const;

private:
    void ensureAccount(const QString &userId) const;

    sim::Simulation &sim_;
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
    // Without a Google sign-in the services have the desktop's (none).
    explicit AuthWorld(std::unique_ptr<GoogleSignIn> google = nullptr);
    ~AuthWorld();
    AuthWorld(const AuthWorld &) = delete;
    AuthWorld &operator=(const AuthWorld &) = delete;

    // Stores a live token pair for the user and restores it as a start of the program would.
    void seedTokens(const QString &userId);
    // Gives this machine device keys, an id and a credential signed by the stand-in, as a
    // registration would have left them, and loads them into the device and credential services.
    // Returns the credential.
    QString seedOfflineCredential(const QString &userId);
    // The secret counts as this device's session's, as storing it in a sign-in here would have
    // made it.
    void noteInRecord(const QString &secret, const QString &access);

    // Where the device keeps its record of the session it uses (a controller's preferences), so
    // that what the seeds store counts as this device's session, as a sign-in here would have made
    // it; none keeps it in the services' memory only.
    PreferencesStore *recordStore = nullptr;

    StandInBackend backend;
    StandInAuth standIn{backend};
    FakeSecureStorage storage;
    DeviceKeyService keys{storage};
    OacService oac{storage, keys};
    AuthService auth;
};

} // namespace quorvel::test
