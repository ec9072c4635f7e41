#pragma once

// What the application-state tests share: a controller over memory preferences, with its sync
// service, module engine, sign-in and chat services on a stand-in backend, and a few sample
// records.

#include "core/app_controller.h"
#include "memory_preferences_store.h"
#include "modules/module_engine.h"
#include "run_task.h"
#include "services/chat_service.h"
#include "services/notification_service.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_sync.h"
#include "test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <memory>

namespace quorvel::test {

inline Timings controllerTimings()
{
    using std::chrono::milliseconds;
    Timings t;
    t.syncInterval = std::chrono::hours(1); // runs only when a test kicks one
    t.startupNetworkBound = milliseconds(500);
    t.requestTimeout = milliseconds(2000);
    t.batchDeleteSlice = milliseconds(150);
    t.chatDisconnectBound = milliseconds(200);
    return t;
}

class ControllerWorld {
public:
    ScopedTestClock clock;
    ScopedTimings timings{controllerTimings()};
    AuthWorld auth;
    StandInSync standIn{auth.backend};
    MemoryPreferencesStore prefs;
    SyncService sync{auth.auth};
    ModuleEngine engine{sync};
    ChatService chatService{auth.auth};
    NotificationService notifications;
    std::unique_ptr<AppController> controller;

    // The account sync gives no answer until a test scripts one (standIn.setAccount), so a sync
    // run leaves team, role and permissions as the test set them.
    explicit ControllerWorld(std::unique_ptr<GoogleSignIn> google = nullptr)
        : auth(std::move(google))
    {
        auth.recordStore = &prefs;
        const ScriptedReply unavailable = ScriptedReply::json(503, QByteArray("{\"detail\":\"unavailable\"}"));
        for (const char *method : {"GET", "POST"})
            backend().setReply(method, QStringLiteral("/api/auth/sync"), unavailable);
    }

    StandInBackend &backend() { return auth.backend; }
    // The account's stored session with its data on the device, as an earlier run left them.
    void signIn(const QString &userId = QStringLiteral("u1"))
    {
        prefs.setString(QStringLiteral("accountId"), userId);
        auth.seedTokens(userId);
    }

    // A controller as the fallback start builds it: nothing read yet.
    AppController &make()
    {
        controller = std::make_unique<AppController>(engine, LocalStore(prefs), sync, auth.auth, chatService,
                                                     notifications, prefs);
        return *controller;
    }
    // Bootstrapped, with its first sync run over. That run's report pulls answer nothing unless
    // asked (quietFirstPulls false), so the lists a test stored survive the start.
    AppController &bootstrapped(bool quietFirstPulls = true)
    {
        make();
        runTask(controller->bootstrap());
        // The run has only just sent its account sync; the pulls come after its answer.
        if (quietFirstPulls && controller->syncRun().isRunning()) {
            const ScriptedReply unavailable = ScriptedReply::json(503, QByteArray("{}"));
            backend().queueReply("GET", QStringLiteral("/api/reports/match"), unavailable);
            backend().queueReply("GET", QStringLiteral("/api/reports/pit"), unavailable);
        }
        waitForSyncRun();
        return *controller;
    }
    // Until no sync run is under way and its status events have been delivered.
    void waitForSyncRun()
    {
        if (controller && !QTest::qWaitFor([this] { return !controller->syncRun().isRunning(); }, 5000))
            throw std::runtime_error("the sync run did not end");
        QCoreApplication::processEvents();
    }

    // The event of the latest match report pull ("" without a query), or nothing before any pull.
    std::optional<QString> lastPulledEvent()
    {
        const auto pulls = backend().requestsTo("GET", QStringLiteral("/api/reports/match"));
        if (pulls.isEmpty())
            return std::nullopt;
        return pulls.last().query.queryItemValue(QStringLiteral("event_code"), QUrl::FullyDecoded);
    }

    void storeJson(const QString &key, const QJsonArray &array)
    {
        prefs.setString(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }
    QJsonArray storedArray(const QString &key) const
    {
        return QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8()).array();
    }
};

inline ScoutingReport matchReport(const QString &id, const QString &teamId = QString())
{
    ScoutingReport report;
    report.id = id;
    report.teamId = teamId;
    report.teamNumber = QStringLiteral("254");
    report.matchNumber = QStringLiteral("12");
    report.timestamp = Clock::instance().now();
    return report;
}

// Saves match reports "r-0" to "r-<count - 1>" on the device.
inline void saveNumberedMatchReports(AppController &c, int count)
{
    QList<ScoutingReport> reports;
    for (int i = 0; i < count; ++i)
        reports.append(matchReport(QString("r-%1").arg(i)));
    runTask(c.saveScoutingReportsBatch(c.sessionWork(), reports));
}

inline PitScoutingReport pitReport(const QString &id, const QString &teamId = QString())
{
    PitScoutingReport report;
    report.id = id;
    report.teamId = teamId;
    report.teamNumber = QStringLiteral("1678");
    report.timestamp = Clock::instance().now();
    return report;
}

inline QStringList idsOf(const QList<ScoutingReport> &reports)
{
    QStringList ids;
    for (const auto &r : reports)
        ids.append(r.id);
    return ids;
}

inline QStringList idsOf(const QList<PitScoutingReport> &reports)
{
    QStringList ids;
    for (const auto &r : reports)
        ids.append(r.id);
    return ids;
}

} // namespace quorvel::test
