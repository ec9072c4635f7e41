#pragma once

#include "crypto.h"
#include "http_router.h"

namespace devbackend {

class Accounts;
class Store;

// Device registration and the offline access credential: an Ed25519-signed token naming the
// account and bound to the device by the digest of its public value ("dpk").
class Devices {
public:
    Devices(Store &store, HttpRouter &router, Accounts &accounts);

    static constexpr qint64 credentialLifetime = 30 * 86400;

private:
    Reply registerDevice(const Request &request);
    Reply renew(const Request &request);
    QString credential(const QString &accountId, const QString &dpk, const QString &deviceId) const;

    Store &store_;
    Accounts &accounts_;
    crypto::SigningKey key_;
};

} // namespace devbackend
