/*
 * Obtains, renews and checks the signed credential, called OAC in the code, that ties this device
 * to the signed-in account. ensureRegistered is the way in: its run registers the device, renews
 * the credential or does nothing. What the server returns is kept in memory and in secure storage,
 * from which init reloads it, and verifyOffline judges the copy in memory without any request. A
 * co_await may outlast this object or the session, so coroutines that go on to use members first
 * recheck that the object still exists, and replies are checked for an ended session.
 */
#include "services/oac_service.h"

#include "base/api_config.h"
#include "base/json_read.h"
#include "base/jwt.h"
#include "base/log.h"
#include "platform/clock.h"
#include "platform/owned_storage.h"
#include "services/auth_service.h"
#include "services/device_key_service.h"
#include "services/ed25519.h"
#include "services/keyring_slots.h"
#include "services/jwt_authed_client.h"

#include <QCoroFuture>

#include <algorithm>

namespace quorvel {

namespace {

const QString &kTokenKey = keyring_slots::credential;
const QString &kServerKeyKey = keyring_slots::serverKey;

#if defined(Q_OS_WIN)
// Sent as device_name and device_type when registering; a platform that is neither Windows nor
// macOS goes out as Linux.
const QString kDeviceName = QStringLiteral("Windows PC");
const QString kDeviceType = QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
const QString kDeviceName = QStringLiteral("Mac");
const QString kDeviceType = QStringLiteral("macos");
#else
const QString kDeviceName = QStringLiteral("Linux PC");
const QString kDeviceType = QStringLiteral("linux");
#endif

std::optional<QString> textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

bool present(const QJsonValue &value) { return !value.isUndefined() && !value.isNull(); }

OacVerificationResult result(OacStatus status, std::optional<QJsonObject> claims, const char *message)
{
    return OacVerificationResult{status, std::move(claims),
                                 message ? std::optional<QString>(QString::fromUtf8(message)) : std::nullopt};
}

} // namespace

QString oacStatusText(OacStatus status)
{
    switch (status) {
    case OacStatus::valid: return QStringLiteral("OacStatus.valid");
    case OacStatus::invalidSignature: return QStringLiteral("OacStatus.invalidSignature");
    case OacStatus::expired: return QStringLiteral("OacStatus.expired");
    case OacStatus::deviceMismatch: return QStringLiteral("OacStatus.deviceMismatch");
    case OacStatus::missing: return QStringLiteral("OacStatus.missing");
    case OacStatus::malformed: return QStringLiteral("OacStatus.malformed");
    }
    return QString();
}

OacService::OacService(SecureStorage &storage, DeviceKeyService &keys, QObject *parent)
    : QObject(parent)
    , storage_(storage)
    , keys_(&keys)
    , client_(new JwtAuthedClient(nullptr, nullptr, this))
{}

OacService::~OacService() = default;

QCoro::Task<void> OacService::init()
{
    const OwnedStorage storage(this, storage_);
    const auto token = co_await storage.read(kTokenKey);
    const auto serverKey = co_await storage.read(kServerKeyKey);
    // Both values are read before either is assigned, so a reload does not leave a new credential
    // beside an old server key in between. If the service ended during a read, its members are
    // gone and must not be written.
    if (storage.ownerEnded())
        co_return;
    oacToken_ = token;
    serverPublicKey_ = serverKey;
}

QCoro::Task<void> OacService::reloadStored()
{
    QPointer<OacService> self(this);
    if (QPointer<DeviceKeyService> keys = keys_) {
        co_await keys->init();
        if (!self)
            co_return;
    }
    co_await init();
}

QCoro::Task<void> OacService::ensureRegistered()
{
    QPointer<OacService> self(this);
    // A run begun under an ended session serves no one; this session's own starts once it ends.
    while (registration_.running() && flightSession_ != currentSession().number()) {
        co_await registration_.run([this] { return ensureRegisteredInternal(); });
        if (!self)
            co_return;
    }
    // The session's number is noted inside the run's body, so it names the session the run began
    // under and not one that merely waits for it.
    co_await registration_.run([this] {
        flightSession_ = currentSession().number();
        return ensureRegisteredInternal();
    });
}

SessionWork OacService::currentSession() const { return SessionWork(auth_.data()); }

void OacService::logSessionEnded(const char *call)
{
    qCInfo(lcDevice).noquote() << QStringLiteral("OacService: the session ended before the %1 was answered; nothing "
                                                 "of it is kept")
                                      .arg(QLatin1String(call));
}

void OacService::setAuthService(AuthService *auth)
{
    auth_ = auth;
    delete client_;
    client_ = new JwtAuthedClient(auth, nullptr, this);
}

QCoro::Task<void> OacService::ensureRegisteredInternal()
{
    if (!auth_ || !auth_->refreshToken() || !keys_)
        co_return;
    // A credential counts only for the session it was issued to: another account's (a copy of
    // the program sharing the keyring) or an ended session's is never renewed or used for this
    // one, and the device is registered for the account signed in.
    const bool foreign = setAside_ || (oacToken_ && !auth_->ownsCredential(*oacToken_));
    // A device not yet registered, or a credential of another session, leads to registration; a
    // registered device whose credential is absent or near its end leads to renewal; otherwise
    // nothing is sent. foreign has to be tested before renewal, which would otherwise extend a
    // credential that is not this session's.
    if (!keys_->isRegistered() || foreign)
        co_await registerDevice();
    else if (!oacToken_ || isOacExpiringSoon())
        co_await renewOac();
}

HttpRequest OacService::deviceRequest(const QString &path, const QByteArray &body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = ApiConfig::uri(path);
    request.setHeader("Content-Type", "application/json");
    request.body = body;
    return request;
}

QCoro::Task<bool> OacService::registerDevice()
{
    QPointer<OacService> self(this);
    QPointer<DeviceKeyService> keys = keys_;
    // Taken before the first co_await, so the request is tied to the session that asked for it,
    // even if another has begun by the time the keys exist.
    const SessionWork session = currentSession();
    if (!keys)
        co_return false;
    bool generated = false;
    if (!keys->publicKey() || !keys->hasPrivateKey()) {
        co_await keys->generateKeypair(); // kept whatever follows, while the session lasts
        // Remembered so that the session's end removes only keys made here. After other failures
        // they stay, and the next attempt can use them.
        generated = true;
        if (!self || !keys)
            co_return false;
    }
    if (!session.held()) {
        qCWarning(lcDevice).noquote() << QStringLiteral("OacService: cannot register device — no access token");
        co_return false;
    }
    const auto pem = keys->publicKeyPem();
    if (!pem) {
        qCWarning(lcDevice).noquote() << QStringLiteral("OacService: cannot register device — no public key");
        co_return false;
    }
    const QByteArray body = orderedJsonObject({{QStringLiteral("device_public_key"), *pem},
                                               {QStringLiteral("device_name"), kDeviceName},
                                               {QStringLiteral("device_type"), kDeviceType}});
    const HttpResult reply =
        co_await client_->sendUnder(session, deviceRequest(QStringLiteral("/auth/devices/register"), body));
    if (!self || !keys)
        co_return false;
    if (sessionEnded(reply)) {
        logSessionEnded("registration");
        // The end's removal may have come before they were stored: they go with their session.
        if (generated)
            co_await keys->clear();
        co_return false;
    }
    if (!reply.ok()) {
        qCWarning(lcDevice).noquote() << QStringLiteral("OacService: registration error — ") + reply.error();
        co_return false;
    }
    const HttpResponse &response = reply.response();
    // Only a 201 with both device_id and oac counts as registered. A 201 lacking either falls
    // through to the failure log below.
    if (response.statusCode == 201) {
        const auto object = readJsonObject(response.body);
        if (!object) {
            qCWarning(lcDevice).noquote()
                << QStringLiteral("OacService: registration error — reply is not a JSON object");
            co_return false;
        }
        const auto deviceId = textOf(*object, QStringLiteral("device_id"));
        const auto oac = textOf(*object, QStringLiteral("oac"));
        if (deviceId && oac) {
            // Both in memory and on their way to the keyring before anything can end the session,
            // so an end from now on removes both.
            QCoro::Task<void> idStored = keys->setDeviceId(*deviceId);
            co_await saveOac(*oac, textOf(*object, QStringLiteral("oac_public_key")));
            co_await std::move(idStored);
            if (!self)
                co_return false;
            qCInfo(lcDevice).noquote() << QStringLiteral("OacService: device registered — id=") + *deviceId;
            co_return true;
        }
    }
    qCWarning(lcDevice).noquote() << QStringLiteral("OacService: registration failed — %1: %2")
                                         .arg(response.statusCode)
                                         .arg(bodyForLog(response.body));
    co_return false;
}

QCoro::Task<bool> OacService::renewOac()
{
    QPointer<OacService> self(this);
    if (!keys_ || !keys_->deviceId() || !keys_->publicKey() || !keys_->hasPrivateKey()) {
        qCWarning(lcDevice).noquote() << QStringLiteral("OacService: cannot renew — device not registered");
        co_return false;
    }
    const QString deviceId = *keys_->deviceId();
    const SessionWork session = currentSession();
    if (!session.held())
        co_return false;
    const QByteArray body = orderedJsonObject({{QStringLiteral("device_id"), deviceId}});
    const HttpResult reply =
        co_await client_->sendUnder(session, deviceRequest(QStringLiteral("/auth/devices/renew"), body));
    if (!self)
        co_return false;
    if (sessionEnded(reply)) {
        logSessionEnded("renewal");
        co_return false;
    }
    if (!reply.ok()) {
        qCWarning(lcDevice).noquote() << QStringLiteral("OacService: renewal error — ") + reply.error();
        co_return false;
    }
    // 200 replaces the credential; on 403 and 404 clear() drops the credential, the server key and
    // the device's keys. With any other status, or a 200 without a usable oac, the current
    // credential stays for a later try.
    const int status = reply.statusCode();
    if (status == 200) {
        const auto object = readJsonObject(reply.response().body);
        if (!object) {
            qCWarning(lcDevice).noquote() << QStringLiteral("OacService: renewal error — reply is not a JSON object");
            co_return false;
        }
        if (const auto oac = textOf(*object, QStringLiteral("oac"))) {
            // No server key is passed, so the one from registration stays in use. Nothing after
            // this await touches a member, so self needs no further check.
            co_await saveOac(*oac, std::nullopt);
            qCInfo(lcDevice).noquote() << QStringLiteral("OacService: OAC renewed");
            co_return true;
        }
    } else if (status == 403 || status == 404) {
        qCWarning(lcDevice).noquote() << (status == 403
                                              ? QStringLiteral("OacService: device revoked (403) — clearing OAC")
                                              : QStringLiteral("OacService: device not found (404) — clearing"));
        co_await clear();
        co_return false;
    }
    qCWarning(lcDevice).noquote() << QStringLiteral("OacService: renewal failed — %1").arg(status);
    co_return false;
}

// The checks run in a fixed order and the first failure decides the status. Claims are handed back
// only with valid and expired. Expiry comes before the device checks, so an expired credential
// copied from another device reports expired, not deviceMismatch.
OacVerificationResult OacService::verifyOffline() const
{
    if (!oacToken_)
        return result(OacStatus::missing, std::nullopt, "No OAC stored — device registration required");
    const auto claims = jwt::decodePayload(*oacToken_);
    if (!claims)
        return result(OacStatus::malformed, std::nullopt, "OAC token is malformed");
    // A missing server key ends here as invalidSignature too, since without it no credential can
    // be confirmed.
    if (!serverPublicKey_ || !ed25519::verifyToken(*oacToken_, *serverPublicKey_))
        return result(OacStatus::invalidSignature, std::nullopt, "Token is not a valid OAC");
    if (claims->value(QStringLiteral("type")) != QJsonValue(QStringLiteral("oac"))
        || claims->value(QStringLiteral("scope")) != QJsonValue(QStringLiteral("offline_access")))
        return result(OacStatus::invalidSignature, std::nullopt, "Token is not a valid OAC");
    if (readAnyAsText(claims->value(QStringLiteral("sub"))).isEmpty())
        return result(OacStatus::invalidSignature, std::nullopt, "OAC missing subject");

    const qint64 now = Clock::instance().nowMicros();
    const qint64 tolerance = clockTolerance * 1000000;
    // Claims count seconds, the clock microseconds. The tolerance widens each bound in the
    // credential's favour: if it were 60 seconds, exp 1000 would be expired only after 1060, and
    // nbf 1000 would be accepted from 940 on. A claim that is absent skips its check.
    const auto micros = [](qint64 seconds) { return seconds * 1000000; };
    if (const auto iat = jwt::integerClaim(*claims, QStringLiteral("iat")); iat && micros(*iat) - tolerance > now)
        return result(OacStatus::invalidSignature, std::nullopt, "OAC issued in the future");
    if (const auto nbf = jwt::integerClaim(*claims, QStringLiteral("nbf")); nbf && now < micros(*nbf) - tolerance)
        return result(OacStatus::invalidSignature, std::nullopt, "OAC not active yet");
    if (const auto exp = jwt::integerClaim(*claims, QStringLiteral("exp")); exp && now > micros(*exp) + tolerance)
        return result(OacStatus::expired, claims, "OAC expired — reconnect to renew");

    const QJsonValue dpk = claims->value(QStringLiteral("dpk"));
    if (!present(dpk))
        return result(OacStatus::malformed, std::nullopt, "OAC missing device public key hash");
    // device_id is preferred, and did stands in when it is absent or null. With neither, the
    // ownership proof below decides alone; with one, a device that has no stored id counts as a
    // mismatch.
    QJsonValue deviceClaim = claims->value(QStringLiteral("device_id"));
    if (!present(deviceClaim))
        deviceClaim = claims->value(QStringLiteral("did"));
    if (present(deviceClaim) && (!keys_ || keys_->deviceId() != readAnyAsText(deviceClaim)))
        return result(OacStatus::deviceMismatch, std::nullopt, "Device ID mismatch");
    if (!keys_ || !keys_->proveOwnership(readAnyAsText(dpk)))
        return result(OacStatus::deviceMismatch, std::nullopt, "Device ownership proof failed — possible data copy");
    return result(OacStatus::valid, claims, nullptr);
}

// Only decodes: signature, dates and device are not looked at, so an expired credential still
// names its user. verifyOffline is the method that proves it.
std::optional<QString> OacService::oacUserId() const
{
    if (!oacToken_)
        return std::nullopt;
    const auto claims = jwt::decodePayload(*oacToken_);
    if (!claims || !present(claims->value(QStringLiteral("sub"))))
        return std::nullopt;
    return readAnyAsText(claims->value(QStringLiteral("sub")));
}

bool OacService::isOacExpiringSoon() const
{
    if (!oacToken_)
        return true;
    const auto claims = jwt::decodePayload(*oacToken_);
    const auto exp = claims ? jwt::integerClaim(*claims, QStringLiteral("exp")) : std::nullopt;
    // A credential with no readable expiry counts as expiring, which leads ensureRegistered to
    // renew it.
    if (!exp)
        return true;
    // A day ahead, or half the lifetime of a credential that lives less than two days.
    qint64 margin = 86400;
    // A lifetime of 10 hours gives a margin of 5, so renewal starts at half time; 30 days keep the
    // full day. Without the halving, a credential living less than a day would count as expiring
    // from the moment it was issued and be renewed on every run.
    if (const auto iat = jwt::integerClaim(*claims, QStringLiteral("iat")); iat && *exp > *iat)
        margin = std::min(margin, (*exp - *iat) / 2);
    return Clock::instance().nowMicros() > (*exp - margin) * 1000000;
}

// Works on memory only; secure storage is not touched. setAside_ outlives a later init() and makes
// the next run register the device again; saveOac, clear and forgetForEnd lift it.
void OacService::setAside()
{
    setAside_ = true;
    oacToken_.reset();
    serverPublicKey_.reset();
}

// Runs without suspending and leaves this service's storage alone: it gathers the slot names and
// the values held in memory, then forgets them. The values must be copied before the resets below,
// or the group would name the slots without what they held.
SlotGroup OacService::forgetForEnd()
{
    SlotGroup group{kTokenKey, {kServerKeyKey, keyring_slots::deviceId, keyring_slots::privateKey,
                                keyring_slots::publicKey}, {}};
    if (oacToken_)
        group.held.insert(kTokenKey, *oacToken_);
    if (serverPublicKey_)
        group.held.insert(kServerKeyKey, *serverPublicKey_);
    if (keys_)
        group.held.insert(keys_->forget());
    oacToken_.reset();
    serverPublicKey_.reset();
    setAside_ = false;
    return group;
}

// Memory is emptied before the first co_await, so verifyOffline answers missing at once while
// storage catches up. The result tells only whether the credential's slot was removed; the server
// key and the device's keys do not affect it.
QCoro::Task<bool> OacService::clear()
{
    oacToken_.reset();
    serverPublicKey_.reset();
    setAside_ = false;
    const OwnedStorage storage(this, storage_);
    QPointer<DeviceKeyService> keys = keys_;
    const bool removed = co_await storage.remove(kTokenKey);
    co_await storage.remove(kServerKeyKey);
    // The device's keys share this storage: they are not asked once this service has ended.
    if (keys && !storage.ownerEnded())
        co_await keys->clear();
    co_return removed;
}

// Memory is set before the first co_await, so callers see the new credential while the writes are
// under way. With no server key given, both the one in memory and the one stored stay.
QCoro::Task<void> OacService::saveOac(QString oac, std::optional<QString> serverKey)
{
    // Noted as the session's before the keyring is asked to keep it.
    if (auth_)
        auth_->noteCredential(oac);
    setAside_ = false;
    oacToken_ = oac;
    if (serverKey)
        serverPublicKey_ = serverKey;
    const OwnedStorage storage(this, storage_);
    co_await storage.write(kTokenKey, oac);
    if (serverKey)
        co_await storage.write(kServerKeyKey, *serverKey);
}

} // namespace quorvel
