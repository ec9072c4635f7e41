#pragma once

#include "services/plain_http_client.h"
#include "services/report_op.h"
#include "services/session_work.h"
#include "services/sync_types.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace quorvel {

class AuthService;
class JwtAuthedClient;
class NetworkLogger;

// The single gateway to the backend's REST interface (all but sign-in, devices and chat): one
// operation per server call, each reading its reply into a typed result. It holds no state of a
// sync run and calls nobody back; the run belongs to the application state (SyncRun). Every
// operation takes the session of the work it belongs to, taken when that work began (see
// JwtAuthedClient): an answer that comes after that session ended is handed on as its end. No
// operation throws; failures become the operation's failure value.
class SyncService : public QObject {
    Q_OBJECT
public:
    // Over the given sign-in service; its exchanges are not recorded.
    explicit SyncService(AuthService &auth, QObject *parent = nullptr);
    // The same, recording every exchange in the request log.
    SyncService(AuthService &auth, NetworkLogger &logger, QObject *parent = nullptr);
    ~SyncService() override;

    // The account sync and the report pulls of a sync run.
    QCoro::Task<std::optional<AuthSyncResponse>> authSync(SessionWork session,
                                                          std::optional<QString> username = std::nullopt);
    // Both pulls side by side, for the event (no query without one); together with whatever
    // else runs at once their bodies hold little more than one reply may (an eighth more): past
    // that, one waits for the other.
    QCoro::Task<ReportSyncResult> pullReports(SessionWork session, std::optional<QString> eventCode);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchMatchReports(SessionWork session,
                                                                     std::optional<QString> eventCode);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchPitReports(SessionWork session,
                                                                   std::optional<QString> eventCode);

    // How many exchanges so far got any reply from the server (whatever its status): a sync run
    // that got none reached nothing.
    quint64 repliesReceived() const { return repliesReceived_; }
    // How many replies so far were cut off for being too large or too long, and why the last
    // one was: a run that met one ends with its own message, not as offline.
    quint64 repliesCut() const { return repliesCut_; }
    // How many of those replies carried nothing usable: a 5xx status, or an account sync or
    // report pull answered 2xx with a body that could not be read. A run whose every reply was
    // such is not a success.
    quint64 repliesUnusable() const { return repliesUnusable_; }
    HttpResult::Cut lastCut() const { return lastCut_; }
    // How many requests so far never left, because the server answered none of those before them.
    quint64 requestsNotSent() const { return requestsNotSent_; }

    // Server calls.
    QCoro::Task<std::optional<CompatibilityStatus>> checkCompatibility(SessionWork session);
    QCoro::Task<std::optional<QJsonObject>> fetchModuleManifest(SessionWork session);
    QCoro::Task<bool> updateEnabledModules(SessionWork session, QStringList moduleIds);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchEvents(SessionWork session, int season);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchTeams(SessionWork session, QString eventCode);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchMatches(SessionWork session, QString eventCode,
                                                                std::optional<QString> tournamentLevel = std::nullopt);
    QCoro::Task<std::optional<QJsonObject>> fetchMatchDetails(SessionWork session, QString eventCode, int matchNumber,
                                                              QString alliance);
    QCoro::Task<std::optional<QJsonObject>> fetchMatchDetailsWithRetry(SessionWork session, QString eventCode,
                                                                       int matchNumber, QString alliance);
    QCoro::Task<bool> selectEventForUser(SessionWork session, QString eventCode);

    QCoro::Task<bool> submitMatchReport(SessionWork session, QJsonObject report);
    void pushScoutingReport(SessionWork session, QJsonObject report); // started, outcome dropped
    QCoro::Task<bool> updateMatchReport(SessionWork session, QString id, QJsonObject report);
    QCoro::Task<std::optional<int>> deleteMatchReport(SessionWork session, QString id);
    QCoro::Task<bool> submitPitReport(SessionWork session, QJsonObject report);
    void pushPitReport(SessionWork session, QJsonObject report);
    QCoro::Task<bool> updatePitReport(SessionWork session, QString id, QJsonObject report);
    QCoro::Task<std::optional<int>> deletePitReport(SessionWork session, QString id);

    // The same report calls with the outcome the outbox needs (accepted, or the status / no reply).
    // A deletion counts as accepted on 2xx only. A deletion's reply body is never read but for a
    // refusal's detail: past a small cap it is dropped, and the reply counts by its status.
    QCoro::Task<ReportOpResult> sendReportOp(SessionWork session, PendingReportOp op);

    QCoro::Task<TeamActionResponse> joinTeam(SessionWork session, QString joinCode, QString displayName);
    QCoro::Task<TeamActionResponse> createTeam(SessionWork session, QString name, QString teamNumber,
                                               QString displayName);
    QCoro::Task<TeamActionResponse> leaveTeam(SessionWork session);

    QCoro::Task<void> pushRosterRegistration(SessionWork session, QJsonObject member);
    QCoro::Task<void> updateOwnProfile(SessionWork session, QJsonObject profile);
    // Accepted exactly on status 200; a refusal carries the server's "detail" when it gave one.
    QCoro::Task<RoleChangeOutcome> updateMemberRole(SessionWork session, QString memberId, QString roleName);
    QCoro::Task<bool> removeMember(SessionWork session, QString memberId);
    // The ticket as the server wrote it; ProfilePictureUpload checks its address.
    QCoro::Task<std::optional<ProfileUploadPermission>> requestProfilePictureUpload(SessionWork session,
                                                                                    QString mimeType);
    QCoro::Task<std::optional<QString>> confirmProfilePictureUpload(SessionWork session, QString uploadId);

private:
    // Which headers a call carries besides "Authorization" and "Accept" (the client adds those).
    enum class HeaderSet {
        none,       // nothing of its own
        json,       // "Content-Type" "application/json"
        client,     // the client version headers
        jsonClient, // both
    };
    // What a call makes of its reply's body.
    enum class BodyUse {
        read,   // read whole, up to the cap of the timings
        glance, // read only for a refusal's detail: past a small cap it is dropped, the status stands
    };
    // Counts a 2xx reply that a call could not read.
    void noteUnreadable(const HttpResult &reply);

    QCoro::Task<HttpResult> call(SessionWork session, QByteArray method, QString path, HeaderSet headers,
                                 QByteArray body = {}, QMap<QString, QString> query = {}, BodyUse use = BodyUse::read);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchList(SessionWork session, QString path,
                                                             QMap<QString, QString> query, QString key);
    QCoro::Task<std::optional<QList<QJsonObject>>> fetchReportList(SessionWork session, ReportKind kind,
                                                                   std::optional<QString> eventCode);
    QCoro::Task<bool> sendReport(SessionWork session, ReportKind kind, QJsonObject report);
    QCoro::Task<bool> changeReport(SessionWork session, ReportKind kind, QString id, QJsonObject report);
    QCoro::Task<std::optional<int>> removeReport(SessionWork session, ReportKind kind, QString id);
    QCoro::Task<TeamActionResponse> teamAction(SessionWork session, QString path, QByteArray body, HeaderSet headers,
                                               QString failedText);

    // The reply as a JSON object: absent for a status outside 2xx, a failed exchange, or a body
    // that is not a JSON object (logged).
    static std::optional<QJsonObject> readJsonMap(const HttpResult &reply);
    // readJsonMap without the log line: the reason lands in `why` instead. Safe on any thread.
    static std::optional<QJsonObject> parseJsonMap(const HttpResult &reply, QString &why);
    // A list reply read on a worker (a season's report list is megabytes of JSON); the caller
    // logs what went wrong on its own thread.
    struct ListRead {
        std::optional<QList<QJsonObject>> list;
        QString parseFailure; // the body is not a JSON object
        QString readFailure;  // the value under the key is not a list
    };
    static ListRead readListReply(const HttpResult &reply, const QString &key);
    // The objects of the list under the key of a reply read by readJsonMap, in order; other
    // elements are skipped. Empty when the key is absent or null; throws JsonReadError when the
    // value is not a list. It takes the map, not the reply, because every caller must tell an
    // unreadable reply (no list) from an empty one.
    static QList<QJsonObject> readJsonList(const QJsonObject &map, const QString &key);
    // The reply read by readJsonMap, then by parse; absent when either fails (parse throws).
    template<typename T, typename Parse>
    static std::optional<T> readReply(const HttpResult &reply, Parse parse)
    {
        const std::optional<QJsonObject> map = readJsonMap(reply);
        if (!map)
            return std::nullopt;
        try {
            return parse(*map);
        } catch (const std::exception &e) {
            // A reply that cannot be read is this call's failure value; the caller says nothing.
            logUnreadableReply(e);
            return std::nullopt;
        }
    }
    static void logUnreadableReply(const std::exception &e);
    template<typename T>
    static std::optional<T> readReply(const HttpResult &reply)
    {
        return readReply<T>(reply, &T::fromJson);
    }

    JwtAuthedClient *client_ = nullptr; // owned as a child
    quint64 repliesReceived_ = 0;
    quint64 repliesCut_ = 0;
    quint64 repliesUnusable_ = 0;
    quint64 requestsNotSent_ = 0;
    HttpResult::Cut lastCut_ = HttpResult::Cut::none;
};

} // namespace quorvel
