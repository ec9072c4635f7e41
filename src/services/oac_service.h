#pragma once

#include "platform/secure_storage.h"
#include "services/ended_slots.h"
#include "services/single_flight.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace quorvel {

class AuthService;
class DeviceKeyService;
class JwtAuthedClient;
struct HttpRequest;

enum class OacStatus { valid, invalidSignature, expired, deviceMismatch, missing, malformed };
QString oacStatusText(OacStatus status); // "OacStatus.<name>"

struct OacVerificationResult {
    OacStatus status = OacStatus::missing;
    std::optional<QJsonObject> claims; // with valid and expired only
    std::optional<QString> message;
};

// Registers this machine as a device, keeps its offline access credential fresh, and verifies
// the stored credential without a network so that a member can be signed in offline.
class OacService : public QObject {
    Q_OBJECT
public:
    OacService(SecureStorage &storage, DeviceKeyService &keys, QObject *parent = nullptr);
    ~OacService() override;

    // The sign-in service whose tokens authorise the device calls; AuthService sets itself.
    void setAuthService(AuthService *auth);

    QCoro::Task<void> init();
    // The device's keys and credential read again (a start that could not read the keyring).
    QCoro::Task<void> reloadStored();
    // Registers or renews as needed; callers arriving while a run is in flight share that run,
    // unless it was begun under a session that has since ended: this session's own follows it.
    QCoro::Task<void> ensureRegistered();
    // An answer that comes after the session it was asked for ended stores nothing and counts
    // for nothing: false.
    QCoro::Task<bool> registerDevice();
    QCoro::Task<bool> renewOac();
    OacVerificationResult verifyOffline() const;
    std::optional<QString> oacUserId() const;
    bool isOacExpiringSoon() const;
    // True when the credential's removal reached secure storage.
    QCoro::Task<bool> clear();
    // Forgets the stored credential, and the device registration it came with, leaving secure
    // storage as it is: they are not the session's in use here (another copy's, or an ended one).
    // The next registration registers this device anew.
    void setAside();
    // The session's end: the credential and the device's registration are forgotten in memory;
    // their slots, with what they held, for the removal of what the keyring still holds of them.
    SlotGroup forgetForEnd();

    const std::optional<QString> &oacToken() const { return oacToken_; }
    const std::optional<QString> &serverPublicKey() const { return serverPublicKey_; }
    bool registrationInFlight() const { return registration_.running(); }

    // Allowed clock difference when the credential's times are checked, in seconds.
    static constexpr qint64 clockTolerance = 300;

private:
    QCoro::Task<void> ensureRegisteredInternal();
    // The session held now, and whether the one a call began under has ended since (logged as
    // the call's).
    SessionWork currentSession() const;
    static void logSessionEnded(const char *call);
    QCoro::Task<void> saveOac(QString oac, std::optional<QString> serverKey);
    // The session's token is added by the client it goes through.
    static HttpRequest deviceRequest(const QString &path, const QByteArray &body);

    SecureStorage &storage_;
    QPointer<DeviceKeyService> keys_;
    QPointer<AuthService> auth_;
    JwtAuthedClient *client_;
    std::optional<QString> oacToken_;
    std::optional<QString> serverPublicKey_;
    SingleFlight<void> registration_;
    quint64 flightSession_ = 0; // the session the registration in flight was begun under
    bool setAside_ = false;
};

} // namespace quorvel
