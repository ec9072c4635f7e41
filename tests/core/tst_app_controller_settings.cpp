// The application state's start, settings, online state, sync status, compatibility and resets.
#include "tst_app_controller_world.h"

#include "log_capture.h"
#include "services/chat_service.h"
#include "services/notification_service.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QUuid>
#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct SetterCase {
    const char *name;
    // Takes the controller as an argument because the table is static and outlives the world that
    // is built for each row.
    std::function<void(AppController &)> apply;
    QString key;
    // The type held here also decides how the store is read back, so whole numbers are written as
    // qint64: a plain int would be looked up as text by storedValue().
    QVariant stored; // invalid: the key is removed
};

// Built once on the first call and shared by the data function and the test, so an index handed
// from one to the other names the same row in both.
const QList<SetterCase> &setterCases()
{
    // The expected value is what the store should hold, which may differ from what the setter was
    // given: -3 as colour index is stored as 0, and a location or zone set to nullopt has its key
    // removed.
    static const QList<SetterCase> cases{
        {"theme mode", [](AppController &c) { c.setThemeMode(ThemeMode::dark); }, "themeMode", QString("dark")},
        {"colour index", [](AppController &c) { c.setThemeColorIndex(12); }, "themeColorIndex", qint64(12)},
        {"negative colour index", [](AppController &c) { c.setThemeColorIndex(-3); }, "themeColorIndex", qint64(0)},
        {"compact", [](AppController &c) { c.setCompactMode(true); }, "compactMode", true},
        {"high contrast", [](AppController &c) { c.setHighContrast(true); }, "highContrast", true},
        {"precise location", [](AppController &c) { c.setUsePreciseLocation(true); }, "usePreciseLocation", true},
        {"location", [](AppController &c) { c.setLocationName(QString("Houston")); }, "locationName",
         QString("Houston")},
        {"empty location", [](AppController &c) { c.setLocationName(QString("")); }, "locationName", QVariant()},
        {"no location", [](AppController &c) { c.setLocationName(std::nullopt); }, "locationName", QVariant()},
        {"zone UTC", [](AppController &c) { c.setTimeZoneOffset(0); }, "timeZoneOffset", qint64(0)},
        {"device zone", [](AppController &c) { c.setTimeZoneOffset(std::nullopt); }, "timeZoneOffset", QVariant()},
        {"user name", [](AppController &c) { c.setUsername("Ann"); }, "username", QString("Ann")},
        {"dev tools", [](AppController &c) { c.setDevToolsEnabled(true); }, "devToolsEnabled", true},
        {"onboarding", [](AppController &c) { c.completeOnboarding(c.sessionWork()); }, "onboardingComplete", true},
        {"chat level", [](AppController &c) { c.setChatNotificationPreference(ChatNotificationPreference::mentions); },
         "chatNotificationPreference", QString("mentions")},
    };
    return cases;
}

// Reads a key with the getter that fits the expected type, so that a value stored under the right
// key but as the wrong type fails the comparison. An expected value that is invalid has no type
// and takes the default branch, where a key still present gives some text and so does not match.
QVariant storedValue(const PreferencesStore &store, const QString &key, QMetaType type)
{
    // Has to come before the getters: an absent key must give an invalid QVariant, equal to the
    // one in the removal rows, and not one of the placeholder texts below.
    if (!store.contains(key))
        return QVariant();
    // When a present key yields nothing from its typed getter, a placeholder text is returned in
    // its place, and the failure message then tells a wrong type from a wrong value.
    switch (type.id()) {
    case QMetaType::Bool: return store.getBool(key) ? QVariant(*store.getBool(key)) : QVariant(QString("<not a bool>"));
    case QMetaType::LongLong:
        return store.getInt(key) ? QVariant(*store.getInt(key)) : QVariant(QString("<not an int>"));
    default: return store.getString(key) ? QVariant(*store.getString(key)) : QVariant(QString("<not text>"));
    }
}

// Writes the team through TeamData's own toJson(), so the stored text has the form the controller
// restores from. It has to be called before the controller under test reads its state.
void storeTeam(PreferencesStore &prefs, const QString &id)
{
    TeamData team;
    team.id = id;
    team.name = "Stand-in Robotics";
    team.teamNumber = "9999";
    team.teamCode = "JOIN99";
    team.createdAt = Clock::instance().now();
    prefs.setString("currentTeam", QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact)));
}

} // namespace

// Qt Test runs each private slot as a test and fills its rows from the slot of the same name
// ending in _data. Every test builds its own ControllerWorld, so no row depends on the one before
// it.
class TstAppControllerSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyStoreGivesDefaults_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("guest") << false;
        QTest::newRow("account") << true;
    }
    // The two rows differ in the user id alone: an account brings its own, while a guest is given
    // a random one. Whichever it is, the start also writes it to the store.
    void emptyStoreGivesDefaults()
    {
        QFETCH(bool, signedIn);
        ControllerWorld world;
        if (signedIn)
            world.signIn("acct-7");
        AppController &c = world.bootstrapped();

        if (signedIn) {
            QCOMPARE(c.userId(), QString("acct-7"));
        } else {
            // QUuid turns text it cannot parse into a null id, so the null check also catches an
            // id that is not a UUID at all.
            const QUuid id(c.userId());
            QVERIFY(!id.isNull());
            QCOMPARE(id.version(), QUuid::Random);
        }
        QCOMPARE(world.prefs.getString("userId"), c.userId());
        QCOMPARE(c.username(), QString());
        QVERIFY(!c.onboardingComplete());
        QCOMPARE(c.themeMode(), ThemeMode::system);
        QCOMPARE(c.themeColorIndex(), 0);
        QCOMPARE(c.chatNotificationPreference(), ChatNotificationPreference::all);
        QCOMPARE(c.timeZoneOffset(), std::nullopt);
        QCOMPARE(c.locationName(), std::nullopt);
        QCOMPARE(c.role(), AppRole::viewer);
        // Expected in the account row as well: being signed in does not by itself raise the role
        // or the permissions.
        QCOMPARE(c.permissions(), ServerPermissions::guestDefaults());
        QVERIFY(!c.currentTeam());
        QVERIFY(c.scoutingReports().isEmpty() && c.pitReports().isEmpty() && c.roster().isEmpty());
        QVERIFY(c.isCompatible());
        // True even though the lists are empty, so having nothing stored still counts as having
        // loaded them.
        QVERIFY(c.listsLoaded());
    }

    // The sign-in and the stored user id name the same account. Without an account the start would
    // drop the team, the event and the modules, as signedOutStartForgetsTeamAndEvent() shows, and
    // the checks on them would fail.
    void restoresStoredSettings()
    {
        ControllerWorld world;
        world.signIn("u1");
        PreferencesStore &p = world.prefs;
        p.setString("userId", "u1");
        p.setString("username", "ann");
        p.setBool("onboardingComplete", true);
        p.setString("themeMode", "dark");
        p.setInt("themeColorIndex", 7);
        p.setBool("devToolsEnabled", true);
        p.setBool("compactMode", true);
        // The spaces and the capital letter are deliberate: the name is still expected to be read
        // as mentions.
        p.setString("chatNotificationPreference", " Mentions ");
        // Zero is a real offset and must come back as a set value of 0, distinct from the unset
        // one that means the device's own zone.
        p.setInt("timeZoneOffset", 0);
        p.setString("locationName", "Houston");
        p.setBool("usePreciseLocation", true);
        p.setString("serverRole", "leadScout");
        p.setString("serverPermissions", "[\"view_dashboard\",\"view_event\"]");
        p.setInt("lastSyncTime", 1767225600123);
        p.setBool("settingsEverOpened", true);
        p.setBool("highContrast", true);
        p.setInt("lastViewedReportCount", 4);
        p.setInt("lastViewedRosterCount", 2);
        p.setString("selectedEventCode", "2026txhou");
        p.setStringList("enabledModules", {"a", "b"});
        storeTeam(p, "team-1");
        p.setString("pendingJoinCode", "ABC123");

        // Offline, so the start's own sync run does not replace the stored sync time.
        AppController &c = world.make();
        // Comes before bootstrap(), since that call begins the sync run.
        c.setOnline(false);
        runTask(c.bootstrap());
        // The run can outlast bootstrap(), and the check on the last pulled event below needs it
        // finished.
        world.waitForSyncRun();
        QCOMPARE(c.username(), QString("ann"));
        QVERIFY(c.onboardingComplete());
        QCOMPARE(c.themeMode(), ThemeMode::dark);
        QCOMPARE(c.themeColorIndex(), 7);
        QVERIFY(c.devToolsEnabled() && c.compactMode() && c.usePreciseLocation());
        QCOMPARE(c.chatNotificationPreference(), ChatNotificationPreference::mentions);
        // The level has to reach the notification service too; a controller that only kept it for
        // itself would pass the check above and fail here.
        QCOMPARE(world.notifications.chatPreference(), ChatNotificationPreference::mentions);
        QCOMPARE(c.timeZoneOffset(), std::optional<int>(0));
        QCOMPARE(c.locationName(), std::optional<QString>("Houston"));
        QCOMPARE(c.role(), AppRole::leadScout);
        QCOMPARE(c.permissions(), ServerPermissions({"view_dashboard", "view_event"}));
        QCOMPARE(c.lastSyncTime()->msecsSinceEpoch(), 1767225600123);
        // The comparison before this one looks at the instant, which is the same in any zone, so
        // the zone of the restored time needs a check of its own.
        QVERIFY(!c.lastSyncTime()->isUtc());
        QVERIFY(c.settingsEverOpened() && c.highContrast());
        QCOMPARE(c.lastViewedReportCount(), 4);
        QCOMPARE(c.lastViewedRosterCount(), 2);
        QCOMPARE(c.selectedEventCode(), std::optional<QString>("2026txhou"));
        QCOMPARE(world.lastPulledEvent(), std::optional<QString>("2026txhou")); // the start's own run
        QCOMPARE(c.enabledModules(), QStringList({"a", "b"}));
        QCOMPARE(c.currentTeam()->id, QString("team-1"));
        QCOMPARE(c.currentTeam()->teamCode, QString("JOIN99"));
        QCOMPARE(c.pendingJoinCode(), std::optional<QString>("ABC123"));
    }

    void unknownStoredNamesFallBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("theme mode") << "themeMode"
                                    << "purple"
                                    << "";
        QTest::newRow("role") << "serverRole"
                              << "captain"
                              << "";
        QTest::newRow("chat level") << "chatNotificationPreference"
                                    << "loud"
                                    << "";
        QTest::newRow("permissions not JSON") << "serverPermissions"
                                              << "view_all"
                                              << "";
        // One entry that is not text spoils the whole list: the row expects the guest defaults,
        // not a list made of the one good name.
        QTest::newRow("permissions not texts") << "serverPermissions"
                                               << "[\"view_event\", 5]"
                                               << "";
        QTest::newRow("team") << "currentTeam"
                              << "{broken"
                              << "AppController: failed to restore cached team: ";
    }
    // Each row damages a single key, yet all the getters are checked, so a bad value must fall
    // back by itself and leave its neighbours at their defaults.
    void unknownStoredNamesFallBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        ControllerWorld world;
        world.prefs.setString(key, text);
        LogCapture log;
        AppController &c = world.make();
        // Only the local restore runs, with the log capture already in place, so a line logged
        // while restoring is seen.
        c.restoreLocalState();
        QCOMPARE(c.themeMode(), ThemeMode::system);
        QCOMPARE(c.role(), AppRole::viewer);
        QCOMPARE(c.chatNotificationPreference(), ChatNotificationPreference::all);
        QCOMPARE(c.permissions(), ServerPermissions::guestDefaults());
        QVERIFY(!c.currentTeam());
        // A row without an expected text demands a silent log; it does not mean that the log is
        // ignored. Of these rows, only the broken team may be reported.
        if (logged.isEmpty())
            QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
        else
            QVERIFY(log.contains(logged));
    }

    // A guest's device (no account's data on it) starts as a guest afresh.
    void signedOutStartForgetsTeamAndEvent()
    {
        ControllerWorld world;
        world.prefs.setString("userId", "old-guest");
        world.prefs.setString("selectedEventCode", "2026txhou");
        world.prefs.setStringList("enabledModules", {"a"});
        world.prefs.setString("serverRole", "owner");
        world.storeJson("roster", QJsonArray{RosterMember{}.toJson()});
        world.storeJson("scoutingReports", QJsonArray{matchReport("r1").toJson()});

        AppController &c = world.bootstrapped();
        QVERIFY(c.userId() != QString("old-guest"));
        QCOMPARE(world.prefs.getString("userId"), c.userId());
        QVERIFY(!c.currentTeam() && !world.prefs.contains("currentTeam"));
        QVERIFY(!c.selectedEventCode() && !world.prefs.contains("selectedEventCode"));
        QVERIFY(!world.prefs.contains("enabledModules"));
        // The role is not removed like the team and the event: the stored owner is overwritten
        // with viewer.
        QCOMPARE(world.prefs.getString("serverRole"), std::optional<QString>("viewer"));
        QCOMPARE(world.storedArray("roster"), QJsonArray());
        // Reports stay: only the account's state goes.
        QCOMPARE(idsOf(c.scoutingReports()), QStringList{"r1"});
        // A later run pulls for no event at all.
        world.signIn();
        // The sign-in follows the guest's start, so this run shows that the dropped event stays
        // out of later pulls as well, not just out of the getters.
        runTask(c.syncRun().kick());
        QCOMPARE(world.lastPulledEvent(), std::optional<QString>(""));
    }

    void settersStoreAndNotify_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < setterCases().size(); ++i)
            QTest::newRow(setterCases().at(i).name) << i;
    }
    void settersStoreAndNotify()
    {
        QFETCH(int, index);
        const SetterCase &setter = setterCases().at(index);
        ControllerWorld world;
        // Gives the rows that remove a key something to remove. Without it, a setter that did
        // nothing would pass them, because the key would be absent anyway.
        world.prefs.setString("locationName", "Old place");
        // Not zero, so that the UTC row has to replace 60 with 0 and the device zone row has to
        // remove it.
        world.prefs.setInt("timeZoneOffset", 60);
        AppController &c = world.bootstrapped();
        // Made after the start, whose own notifications would otherwise be counted.
        QSignalSpy changed(&c, &AppController::changed);
        setter.apply(c);
        QCOMPARE(changed.count(), 1);
        // For the negative colour index the expected qint64(0) selects getInt(), which must give
        // 0, the limited value and not the -3 passed in.
        QCOMPARE(storedValue(world.prefs, setter.key, setter.stored.metaType()), setter.stored);
    }

    void settersKeepTheirValueInMemory()
    {
        ControllerWorld world;
        AppController &c = world.bootstrapped();
        // The lower limit applies to the value in memory too, not only to the stored one that the
        // table checks.
        c.setThemeColorIndex(-3);
        QCOMPARE(c.themeColorIndex(), 0);
        c.setLocationName(QString(""));
        QCOMPARE(c.locationName(), std::optional<QString>(""));
        c.setUsername("Ann");
        // The name is passed on to the chat service, where "Ann" becomes the lower-case mention
        // key "ann".
        QVERIFY(world.chatService.mentionKeys().contains("ann"));

        // A refused write keeps the new value in memory and still notifies.
        world.prefs.failWrites = true;
        LogCapture log;
        QSignalSpy changed(&c, &AppController::changed);
        c.setCompactMode(true);
        QVERIFY(c.compactMode());
        QCOMPARE(changed.count(), 1);
        QVERIFY(log.contains("\"compactMode\""));
    }

    void sameChatLevelDoesNothing()
    {
        ControllerWorld world;
        AppController &c = world.bootstrapped();
        QSignalSpy changed(&c, &AppController::changed);
        const int writes = world.prefs.writeCount;
        // The level is already all after a start on an empty store, so this call repeats the
        // current value. The change to none further down shows that the setter does notify when
        // the value differs.
        c.setChatNotificationPreference(ChatNotificationPreference::all);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(world.prefs.writeCount, writes);
        c.setChatNotificationPreference(ChatNotificationPreference::none);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(world.notifications.chatPreference(), ChatNotificationPreference::none);
    }

    // The list after each call is scoreboard; analytics, scoreboard; analytics; analytics, drive.
    // Both the store and the server must end with that last list.
    void moduleSwitchesStoreASortedList()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        // No manifest defaults to start from: the list holds exactly what was switched on.
        world.engine.parseManifest(QJsonObject{{"modules", QJsonArray()}});
        runTask(c.setModuleEnabled(c.sessionWork(), "scoreboard", true));
        runTask(c.setModuleEnabled(c.sessionWork(), "analytics", true));
        // Counts the last two switches only, whereas the backend has counted requests from the
        // beginning; hence 2 notifications but 4 PUTs below.
        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.setModuleEnabled(c.sessionWork(), "scoreboard", false));
        runTask(c.setModuleEnabled(c.sessionWork(), "drive", true));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(c.enabledModules(), QStringList({"analytics", "drive"}));
        QCOMPARE(world.prefs.getStringList("enabledModules"), QStringList({"analytics", "drive"}));
        const auto sent = world.backend().requestsTo("PUT", "/api/modules/settings");
        QCOMPARE(sent.size(), 4);
        // The request carries the full list of enabled modules, not just the one that was
        // switched.
        QCOMPARE(sent.last().json().object().value("enabled_modules").toArray(), QJsonArray({"analytics", "drive"}));
    }

    // Setting the state it already has must be silent; only a real change notifies, reaches the
    // chat service and, on coming back online, starts a sync.
    void onlineChangesOnlyWhenDifferent()
    {
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        QSignalSpy changed(&c, &AppController::changed);
        c.setOnline(true);
        QCOMPARE(changed.count(), 0);

        c.setOnline(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!world.chatService.isOnline());
        c.setOnline(false);
        QCOMPARE(changed.count(), 1);

        const int syncs = world.backend().countOf("GET", "/api/auth/sync");
        c.setOnline(true);
        QVERIFY(world.chatService.isOnline());
        // The run started by going online is asynchronous, so its request is waited for.
        QTRY_COMPARE(world.backend().countOf("GET", "/api/auth/sync"), syncs + 1);
    }

    void syncStatusEvents_data()
    {
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("syncsAdded");
        QTest::addColumn<int>("errorsAdded");
        // Only the end of a run, without an error and while online, counts as a sync. An error
        // counts as one whether or not the run says it is still going.
        QTest::newRow("clean end") << false << "" << true << 1 << 0;
        QTest::newRow("clean end while offline") << false << "" << false << 0 << 0;
        QTest::newRow("started") << true << "" << true << 0 << 0;
        QTest::newRow("error") << false << "boom" << true << 0 << 1;
        QTest::newRow("error while syncing") << true << "boom" << true << 0 << 1;
    }
    void syncStatusEvents()
    {
        QFETCH(bool, syncing);
        QFETCH(QString, error);
        QFETCH(bool, online);
        QFETCH(int, syncsAdded);
        QFETCH(int, errorsAdded);
        ControllerWorld world;
        world.signIn();
        AppController &c = world.bootstrapped();
        c.setOnline(online);
        // Lets the runs from the start and from the online change finish, as their own status
        // events would shift the counts taken next.
        world.waitForSyncRun();
        // The start's run may have stored a time already. With the key gone, its presence at the
        // end shows whether the event under test wrote it.
        world.prefs.remove("lastSyncTime");
        const int syncs = c.syncCount();
        const int errors = c.syncErrorCount();
        const auto lastSync = c.lastSyncTime();
        // Moves now away from the earlier sync time; with equal times, a stored time and an
        // untouched one would look the same.
        world.clock->advanceMs(90000);

        QSignalSpy changed(&c, &AppController::changed);
        const std::optional<QString> errorText = error.isEmpty() ? std::nullopt : std::optional<QString>(error);
        // Emits the run's signal by hand, so the controller's reaction is tested for each
        // combination without a real run having to produce it.
        Q_EMIT c.syncRun().statusChanged(SyncStatus{syncing, errorText});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.isSyncing(), syncing);
        QCOMPARE(c.syncError(), errorText);
        QCOMPARE(c.syncCount(), syncs + syncsAdded);
        QCOMPARE(c.syncErrorCount(), errors + errorsAdded);
        if (syncsAdded) {
            QCOMPARE(*c.lastSyncTime(), world.clock->now());
            QCOMPARE(world.prefs.getInt("lastSyncTime"), world.clock->now().msecsSinceEpoch());
        } else {
            QCOMPARE(c.lastSyncTime(), lastSync);
            QVERIFY(!world.prefs.contains("lastSyncTime"));
        }
    }

    // A run that no server answered synced nothing: the last-sync time stays and the run ends
    // offline. One that reached the server is a success as before, even when the server refused
    // a pull (a refusal is an answer; replies with nothing usable are a sync outcome of their own).
    void aSyncThatReachedNothingIsNotASuccess_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("no server answers") << false;
        QTest::newRow("the server refuses the pulls") << true;
    }
    void aSyncThatReachedNothingIsNotASuccess()
    {
        QFETCH(bool, reachable);
        ControllerWorld world;
        world.signIn();
        world.standIn.setAccount(StandInSync::defaultAccount());
        AppController &c = world.bootstrapped();
        c.setOnline(true);
        world.waitForSyncRun();
        QVERIFY(c.lastSyncTime().has_value());
        const DateTime before = *c.lastSyncTime();
        const int syncs = c.syncCount();
        world.clock->advanceMs(90000);

        // Declared outside the branch so that the changed address is still in force during the
        // run; inside it, the object would be destroyed at the closing brace.
        std::optional<ScopedApiBase> nowhere;
        if (reachable) {
            // Every reply here is a refusal or a server error, yet the run still counts as a
            // success, because something answered.
            world.backend().queueReply("GET", QStringLiteral("/api/auth/sync"), ScriptedReply::json(503, "{}"));
            for (const char *path : {"/api/reports/match", "/api/reports/pit"})
                world.backend().queueReply("GET", QString::fromLatin1(path), ScriptedReply::json(403, "{}"));
        } else {
            QTcpServer closed; // a port that was free a moment ago refuses connections
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            // Read before close(), since a QTcpServer that is not listening reports port 0.
            const quint16 port = closed.serverPort();
            closed.close();
            nowhere.emplace(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        }
        runTask(c.syncRun().kick());
        world.waitForSyncRun();

        if (reachable) {
            QCOMPARE(c.syncError(), std::nullopt);
            QCOMPARE(*c.lastSyncTime(), world.clock->now());
            QCOMPARE(c.syncCount(), syncs + 1);
        } else {
            QCOMPARE(c.syncError(), std::optional<QString>(QStringLiteral("You are offline — connect to sync.")));
            QCOMPARE(*c.lastSyncTime(), before);
            // Memory and store must agree on the earlier time; had the failed run written the new
            // one to the store, a restart would show it.
            QCOMPARE(world.prefs.getInt("lastSyncTime"), before.msecsSinceEpoch());
            QCOMPARE(c.syncCount(), syncs);
        }
    }

    void compatibilityDecidesThePeriodicSync_data()
    {
        QTest::addColumn<int>("reply"); // 0: compatible, 1: refused, 2: no answer
        QTest::addColumn<bool>("compatible");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 0 << true << "";
        QTest::newRow("refused") << 1 << false << "Compatibility check failed: schema too old, app too old";
        QTest::newRow("no answer") << 2 << true << "";
    }
    // The reply is scripted before the start, which is when the controller asks. Only an explicit
    // refusal stops the sync: getting no answer leaves the program compatible and syncing.
    void compatibilityDecidesThePeriodicSync()
    {
        QFETCH(int, reply);
        QFETCH(bool, compatible);
        QFETCH(QString, message);
        ControllerWorld world;
        world.signIn();
        // The refusal is in the body of a 200 reply, not in its status. Its two reasons are joined
        // with a comma after a fixed prefix to form the message.
        if (reply == 1)
            world.backend().setReply(
                "GET", "/api/compatibility",
                ScriptedReply::json(
                    200,
                    QJsonDocument(
                        QJsonObject{{"compatible", false}, {"reasons", QJsonArray{"schema too old", "app too old"}}})));
        if (reply == 2)
            world.backend().setReply("GET", "/api/compatibility", ScriptedReply::silent());
        AppController &c = world.bootstrapped();
        QCOMPARE(c.isCompatible(), compatible);
        QCOMPARE(c.compatibilityMessage().value_or(QString()), message);
        // An accepted or unanswered check leads to exactly one account sync at the start, a
        // refused one to none.
        QCOMPARE(world.backend().countOf("GET", "/api/auth/sync"), compatible ? 1 : 0);
    }

    void uptimeFollowsTheClock()
    {
        ControllerWorld world;
        AppController &c = world.make();
        world.clock->advanceMs(5000);
        // An exact comparison works because the world's clock is moved by hand: 5000 ms is 5000000
        // microseconds. The controller needs no start for this, as the time counts from its
        // creation.
        QCOMPARE(c.uptime(), std::chrono::microseconds(5000000));
    }

    // Fills the secrets, the preferences and the controller's memory with values that differ from
    // the defaults, resets once, and then looks for leftovers in each of them and in a second
    // controller.
    void factoryResetForgetsEverything()
    {
        ControllerWorld world;
        world.signIn("u1");
        world.auth.seedOfflineCredential("u1");
        world.prefs.setString("pendingJoinCode", "ABC123");
        storeTeam(world.prefs, "team-1");
        world.prefs.setString("legal_terms_accepted", "yes"); // another page's key
        AppController &c = world.bootstrapped();
        // Every secret of the session is stored, its account id too once the start kept it.
        QVERIFY2(world.auth.storage.values.size() >= 8, qPrintable(world.auth.storage.values.keys().join(",")));
        runTask(c.addScoutingReport(c.sessionWork(), matchReport("r1")));
        c.setThemeMode(ThemeMode::dark);
        c.setUsername("ann");
        c.setTimeZoneOffset(-300);
        c.setChatNotificationPreference(ChatNotificationPreference::none);
        c.setCorrections(c.sessionWork(), {MatchCorrection{"qm1", "1"}});
        const QString oldId = c.userId();

        // Created after the changes above, so the count of 1 belongs to the reset, which has to
        // announce itself once and not for each value it clears.
        QSignalSpy changed(&c, &AppController::changed);
        runTask(c.factoryReset());
        QCOMPARE(changed.count(), 1);
        // The three are userId, sessionRecord and chatNotificationPreference, each checked below.
        // The exact count also proves that the other page's key is gone.
        QCOMPARE(world.prefs.keys().size(), 3);
        QVERIFY(world.prefs.contains("userId"));
        // A record of no session in use: what the keyring still holds is not taken back (the
        // ended session's marks only serve to find it, and its logout waits apart until heard).
        const auto onlyEnded = [&world](const QString &waiting) {
            // A record that is absent is read as the entry "missing", which fits neither prefix,
            // so the check fails; an empty record passes.
            for (const QString &entry : world.prefs.getStringList("sessionRecord").value_or(QStringList{"missing"}))
                if (!entry.startsWith("ended:") && !entry.startsWith(waiting))
                    return false;
            return true;
        };
        QVERIFY(onlyEnded(QStringLiteral("untold:")));
        // Passing "ended:" a second time withdraws the allowance for "untold:" entries. They may
        // be there right after the reset but must disappear while the test waits.
        QTRY_VERIFY(onlyEnded(QStringLiteral("ended:")));
        QCOMPARE(world.prefs.getString("chatNotificationPreference"), std::optional<QString>("all"));
        QCOMPARE(world.prefs.getString("userId"), c.userId());
        // The reset gives the device a new identity and does not carry on with the account's id.
        QVERIFY(c.userId() != oldId);
        QVERIFY2(world.auth.storage.values.isEmpty(), qPrintable(world.auth.storage.values.keys().join(',')));
        QCOMPARE(c.pendingJoinCode(), std::nullopt);
        QCOMPARE(c.incomingJoinCode(), std::nullopt);
        QCOMPARE(c.themeMode(), ThemeMode::system);
        QCOMPARE(c.username(), QString());
        QCOMPARE(c.timeZoneOffset(), std::nullopt);
        QCOMPARE(c.chatNotificationPreference(), ChatNotificationPreference::all);
        QCOMPARE(world.notifications.chatPreference(), ChatNotificationPreference::all);
        QVERIFY(!c.currentTeam() && c.scoutingReports().isEmpty() && c.corrections().isEmpty());
        QVERIFY(c.pendingReportOps().isEmpty());
        QVERIFY(world.chatService.mentionKeys().isEmpty());

        // A restart shows the same state.
        const QString newId = c.userId();
        AppController &restarted = world.make();
        // Reads the store alone, so what it shows is what the reset left there and not something a
        // start or a sync put right.
        restarted.restoreLocalState();
        QCOMPARE(restarted.userId(), newId);
        QCOMPARE(restarted.themeMode(), ThemeMode::system);
        QVERIFY(restarted.scoutingReports().isEmpty() && !restarted.currentTeam());
    }
};

// Runs on a QCoreApplication, so no display is needed, while the waits still have an event loop.
// The moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstAppControllerSettings)
#include "tst_app_controller_settings.moc"
