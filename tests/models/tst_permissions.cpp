/*
 * Checks how role text and permission lists become access decisions. Roles are read by exact name
 * and fall to viewer when nothing matches, and the enum's numeric order is tied to labels and
 * ranks. Permission sets are built from lists, asked about tabs through the matching view_ entry,
 * and read from and written back to JSON, where duplicates collapse and a non-text entry throws.
 * The tests share no state and can run in any order.
 */
#include "base/json_read.h"
#include "models/permissions.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;

class TstPermissions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rolesReadExactly_data()
    {
        QTest::addColumn<QString>("text");
        // present separates a missing role from an empty one; both end as viewer, but they reach
        // the reader as nullopt and as empty text.
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("role");
        QTest::newRow("leadScout") << "leadScout" << true << int(AppRole::leadScout);
        QTest::newRow("owner") << "owner" << true << int(AppRole::owner);
        QTest::newRow("other case") << "LeadScout" << true << int(AppRole::viewer);
        QTest::newRow("separators") << "lead_scout" << true << int(AppRole::viewer);
        QTest::newRow("label") << "Lead Scout" << true << int(AppRole::viewer);
        QTest::newRow("empty") << "" << true << int(AppRole::viewer);
        QTest::newRow("absent") << "" << false << int(AppRole::viewer);
    }
    void rolesReadExactly()
    {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QFETCH(int, role);
        QCOMPARE(int(appRoleFromString(present ? std::optional<QString>(text) : std::nullopt)), role);
    }

    void roleLabelsAndRank()
    {
        // Position in this list is the enum value, 0 for Viewer up to 6 for Owner, and also the
        // expected rank. Inserting a role in the middle therefore shifts labels and ranks
        // together.
        const QStringList labels{QStringLiteral("Viewer"),      QStringLiteral("Scout"),   QStringLiteral("Lead Scout"),
                                 QStringLiteral("Drive Coach"), QStringLiteral("Analyst"), QStringLiteral("Admin"),
                                 QStringLiteral("Owner")};
        for (int i = 0; i < labels.size(); ++i) {
            const auto role = static_cast<AppRole>(i);
            QCOMPARE(appRoleLabel(role), labels.at(i));
            QCOMPARE(appRoleFromString(appRoleName(role)), role);
            QCOMPARE(appRoleRank(role), i);
        }
        QCOMPARE(appRoleDebugText(AppRole::driveCoach), QStringLiteral("AppRole.driveCoach"));
    }

    void tabsNeedTheirViewPermission()
    {
        const QStringList tabs{QStringLiteral("dashboard"), QStringLiteral("scouting"),   QStringLiteral("analytics"),
                               QStringLiteral("event"),     QStringLiteral("scoreboard"), QStringLiteral("drive"),
                               QStringLiteral("chat"),      QStringLiteral("manual"),     QStringLiteral("roster"),
                               QStringLiteral("settings")};
        for (const QString &tab : tabs) {
            QVERIFY(ServerPermissions({QStringLiteral("view_") + tab}).canAccessTab(tab));
            QVERIFY(!ServerPermissions({QStringLiteral("sync_data")}).canAccessTab(tab));
        }
        // Developer tools are gated by developer mode, never by a permission.
        QVERIFY(!ServerPermissions({QStringLiteral("view_devtools")}).canAccessTab(QStringLiteral("devtools")));
        // A matching view_ entry is not enough by itself: the tab name must also be one the class
        // knows.
        QVERIFY(!ServerPermissions({QStringLiteral("view_unknown")}).canAccessTab(QStringLiteral("unknown")));
    }

    void guestSet()
    {
        const auto guest = ServerPermissions::guestDefaults();
        QCOMPARE(guest.toList(),
                 (QStringList{QStringLiteral("view_dashboard"), QStringLiteral("view_manual"),
                              QStringLiteral("view_settings"), QStringLiteral("edit_own_profile")}));
        QVERIFY(guest.canAccessTab(QStringLiteral("manual")));
        QVERIFY(!guest.canAccessTab(QStringLiteral("scouting")));
    }

    void readsAndWritesLists()
    {
        const auto list = QJsonDocument::fromJson(R"(["sync_data","view_chat","sync_data"])").array();
        const auto permissions = ServerPermissions::fromJson(list);
        // Three entries hold two distinct ones, so the repeated sync_data counts once and is
        // written once.
        QCOMPARE(permissions.length(), 2);
        QCOMPARE(permissions.toJson(), QJsonDocument::fromJson(R"(["sync_data","view_chat"])").array());
        QCOMPARE(ServerPermissions::fromJson(QJsonArray()).length(), 0);
        // An empty list grants nothing; it does not fall back to the guest set, which would open
        // the dashboard.
        QVERIFY(!ServerPermissions::fromJson(QJsonArray()).canAccessTab(QStringLiteral("dashboard")));
        // The bad entry 5 is not skipped: it fails the whole list, although sync_data before it is
        // readable.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 ServerPermissions::fromJson(QJsonDocument::fromJson(R"(["sync_data",5])").array()));
    }
};

QTEST_GUILESS_MAIN(TstPermissions)
#include "tst_permissions.moc"
