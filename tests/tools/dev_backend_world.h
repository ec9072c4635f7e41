#pragma once

#include "base/api_config.h"
#include "dev_backend_process.h"
#include "fake_secure_storage.h"
#include "run_task.h"
#include "services/auth_service.h"
#include "services/device_key_service.h"
#include "services/oac_service.h"
#include "services/plain_http_client.h"
#include "services/sync_service.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel::test {

// One installation of the application: its secure storage and the services over it.
struct DevBackendMember {
    FakeSecureStorage storage;
    DeviceKeyService keys{storage};
    OacService oac{storage, keys};
    AuthService auth{storage, oac};
    SyncService sync{auth};

    QString userId() const { return auth.userId().value_or(QString()); }
};

// One request outside the services, for what they do not send themselves.
inline HttpResult sendRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                          const std::optional<QString> &bearer = std::nullopt)
{
    HttpRequest request;
    request.method = method;
    request.url = ApiConfig::uri(path);
    request.setHeader("Content-Type", "application/json");
    if (bearer)
        request.setHeader("Authorization", "Bearer " + bearer->toUtf8());
    request.body = body;
    PlainHttpClient client;
    return runTask(client.send(request));
}

// The member's own row of an account sync's roster; empty when it is not there.
inline QJsonObject ownRosterRow(const AuthSyncResponse &account, const QString &userId)
{
    for (const QJsonObject &row : account.roster.value_or(QList<QJsonObject>()))
        if (row.value(QStringLiteral("user_id")).toString() == userId)
            return row;
    return QJsonObject();
}

} // namespace quorvel::test
