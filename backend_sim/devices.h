#pragma once

#include "crypto.h"
#include "router.h"

namespace quorvel::sim {

class Accounts;
class Store;
struct Options;

// Device registration and the offline access credential: an Ed25519-signed token naming the
// account and bound to the device by the digest of its public value ("dpk").
class Devices {
public:
    Devices(Store &store, Router &router, Accounts &accounts, const Options &options);

    // The claims of a credential for this device, issued now, and the server's signature over them.
    QJsonObject credentialClaims(const QString &accountId, const QString &dpk, const QString &deviceId);
    QString sign(const QJsonObject &claims) const { return key_.signToken(claims); }
    QString publicPem() const { return key_.publicPem(); }

    // Seeding: renewal of a revoked device answers 403, of a forgotten one 404.
    void revoke(const QString &deviceId);
    void forget(const QString &deviceId);
    QStringList deviceIds();

private:
    Reply registerDevice(const Request &request);
    Reply renew(const Request &request);
    QString credential(const QString &accountId, const QString &dpk, const QString &deviceId);

    Store &store_;
    Accounts &accounts_;
    const Options &options_;
    crypto::SigningKey key_;
};

} // namespace quorvel::sim
