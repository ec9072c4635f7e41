#pragma once

#include "services/plain_http_client.h"
#include "services/sync_types.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

namespace quorvel {

class AuthService;
class JwtAuthedClient;
class NetworkLogger;

// The single gateway to the backend's REST interface (all but sign-in, devices and chat): the
// sync run and one operation per server call. No operation throws; failures become the
// operation's failure value.
class SyncService : public QObject {
    Q_OBJECT
public:
    using AuthSyncCallback = std::function<QCoro::Task<void>(AuthSyncResponse)>;
    using ReportsSyncCallback = std::function<QCoro::Task<void>(ReportSyncResult)>;
    using RunStartCallback = std::function<QCoro::Task<void>()>;

    // Over the given sign-in service; its exchanges are not recorded.
    explicit SyncService(AuthService &auth, QObject *parent = nullptr);
    // The same, recording every exchange in the request log.
    SyncService(AuthService &auth, NetworkLogger &logger, QObject *parent = nullptr);
    ~SyncService() override;

    void setOnAuthSync(AuthSyncCallback callback) { onAuthSync_ = std::move(callback); }
    void setOnReportsSync(ReportsSyncCallback callback) { onReportsSync_ = std::move(callback); }
    // Runs at the start of every sync run, before the account sync and the pulls (the outbox).
    void setOnRunStart(RunStartCallback callback) { onRunStart_ = std::move(callback); }
    void setSelectedEventCode(std::optional<QString> code) { selectedEventCode_ = std::move(code); }
    std::optional<QString> selectedEventCode() const { return selectedEventCode_; }
    bool isSyncing() const { return syncing_; }

    // Sync run.
    QCoro::Task<void> kick();
    void startPeriodicSync();
    QCoro::Task<std::optional<AuthSyncResponse>> authSync(std::optional<QString> username = std::nullopt);
    QCoro::Task<ReportSyncResult> pullReports();
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchMatchReports(std::optional<QString> eventCode);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchPitReports(std::optional<QString> eventCode);

    // Server calls.
    QCoro::Task<std::optional<CompatibilityStatus>> checkCompatibility();
    QCoro::Task<std::optional<QJsonObject>> fetchModuleManifest();
    QCoro::Task<bool> updateEnabledModules(QStringList moduleIds);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchEvents(int season);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchTeams(QString eventCode);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchMatches(QString eventCode,
                                                                std::optional<QString> tournamentLevel = std::nullopt);
    QCoro::Task<std::optional<QJsonObject>> fetchMatchDetails(QString eventCode, int matchNumber, QString alliance);
    QCoro::Task<std::optional<QJsonObject>> fetchMatchDetailsWithRetry(QString eventCode, int matchNumber,
                                                                       QString alliance);
    QCoro::Task<bool> selectEventForUser(QString eventCode);

    QCoro::Task<bool> submitMatchReport(QJsonObject report);
    void pushScoutingReport(QJsonObject report); // started, outcome dropped
    QCoro::Task<bool> updateMatchReport(QString id, QJsonObject report);
    QCoro::Task<std::optional<int>> deleteMatchReport(QString id);
    QCoro::Task<bool> submitPitReport(QJsonObject report);
    void pushPitReport(QJsonObject report);
    QCoro::Task<bool> updatePitReport(QString id, QJsonObject report);
    QCoro::Task<std::optional<int>> deletePitReport(QString id);

    // The same report calls with the outcome the outbox needs (accepted, or the status / no reply).
    // kind: "match" or "pit"; op: "create", "update" or "delete". A deletion counts as accepted
    // on 2xx only. An unknown kind or op sends nothing and comes back refused with 400, so the
    // outbox drops it instead of retrying it for ever.
    QCoro::Task<ReportOpResult> sendReportOp(QString kind, QString op, QString id, QJsonObject body);

    QCoro::Task<TeamActionResponse> joinTeam(QString joinCode, QString displayName);
    QCoro::Task<TeamActionResponse> createTeam(QString name, QString teamNumber, QString displayName);
    QCoro::Task<TeamActionResponse> leaveTeam();

    QCoro::Task<void> pushRosterRegistration(QJsonObject member);
    QCoro::Task<void> updateOwnProfile(QJsonObject profile);
    QCoro::Task<bool> updateMemberRole(QString memberId, QString roleName);
    QCoro::Task<bool> removeMember(QString memberId);
    // Absent also when the upload address is neither https nor http on a loopback host.
    QCoro::Task<std::optional<ProfileUploadPermission>> requestProfilePictureUpload(QString mimeType);
    QCoro::Task<std::optional<QString>> confirmProfilePictureUpload(QString uploadId);

Q_SIGNALS:
    // Delivered after the step that publishes it has finished (queued).
    void statusChanged(const quorvel::SyncStatus &status);

private:
    // Which headers a call carries besides "Authorization" and "Accept" (the client adds those).
    enum class HeaderSet {
        none,       // nothing of its own
        json,       // "Content-Type" "application/json"
        client,     // the client version headers
        jsonClient, // both
    };
    AuthService *authService() const;
    bool isAuthenticated() const;
    void publishStatus(bool syncing, std::optional<QString> error = std::nullopt);
    void startKick();

    QCoro::Task<void> runSync();
    QCoro::Task<HttpResult> call(QByteArray method, QString path, HeaderSet headers, QByteArray body = {},
                                 QMap<QString, QString> query = {});
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchList(QString path, QMap<QString, QString> query,
                                                             QString key);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchReportList(QString kind, std::optional<QString> eventCode);
    QCoro::Task<bool> sendReport(QString kind, QJsonObject report);
    QCoro::Task<bool> changeReport(QString kind, QString id, QJsonObject report);
    QCoro::Task<std::optional<int>> removeReport(QString kind, QString id);
    QCoro::Task<TeamActionResponse> teamAction(QString path, QByteArray body, HeaderSet headers,
                                               QString failedText);

    // The reply as a JSON object: absent for a status outside 2xx, a failed exchange, or a body
    // that is not a JSON object (logged).
    static std::optional<QJsonObject> readJsonMap(const HttpResult &reply);
    // The objects of the list under the key of a reply read by readJsonMap, in order; other
    // elements are skipped. Empty when the key is absent or null; throws JsonReadError when the
    // value is not a list. It takes the map, not the reply, because every caller must tell an
    // unreadable reply (no list) from an empty one.
    static QList<QJsonObject> readJsonList(const QJsonObject &map, const QString &key);

    QPointer<AuthService> auth_;
    JwtAuthedClient *client_ = nullptr; // owned as a child
    QTimer periodic_;
    bool syncing_ = false;
    AuthSyncCallback onAuthSync_;
    ReportsSyncCallback onReportsSync_;
    RunStartCallback onRunStart_;
    std::optional<QString> selectedEventCode_;
};

} // namespace quorvel
