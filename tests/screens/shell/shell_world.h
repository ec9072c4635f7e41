#pragma once

// What the shell tests share: a controller over fakes (see the controller tests' world), a shell
// on it, and readers for what the shell shows.

#include "../../app/app_world.h"
#include "screens/shell/shell.h"
#include "screens/shell/shell_title_bar.h"
#include "services/loading_task_controller.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace quorvel::test {

// Holds the view permissions only. The right to sync is separate, so a test that needs it adds
// kSyncData to this list.
inline const QStringList kAllViews{QStringLiteral("view_dashboard"),  QStringLiteral("view_scouting"),
                                   QStringLiteral("view_analytics"),  QStringLiteral("view_event"),
                                   QStringLiteral("view_scoreboard"), QStringLiteral("view_drive"),
                                   QStringLiteral("view_chat"),       QStringLiteral("view_manual"),
                                   QStringLiteral("view_roster"),     QStringLiteral("view_settings")};

inline const QString kSyncData = QStringLiteral("sync_data");
inline const QString kMemberEmail = QStringLiteral("ann.lee@example.org");

// The cool-down is a parameter because tests pull it both ways: the default 5 s outlasts a test's
// refused click, while 100 ms or 1000 ms lets a test wait for its end.
inline Timings shellTimings(std::chrono::milliseconds cooldown = std::chrono::seconds(5))
{
    Timings t = controllerTimings();
    t.syncCooldown = cooldown;
    t.snackBar = std::chrono::seconds(30); // a message a test waits for must not time out first
    return t;
}

// The id stays "team-1" whatever name and number are passed, so reports made with team.id belong
// to any team built here.
inline TeamData sampleTeam(const QString &name = QStringLiteral("Stand-in Robotics"),
                           const QString &number = QStringLiteral("9999"))
{
    TeamData team;
    team.id = QStringLiteral("team-1");
    team.name = name;
    team.teamNumber = number;
    team.teamCode = QStringLiteral("JOIN99");
    return team;
}

inline QString compactJson(const QJsonDocument &doc) { return QString::fromUtf8(doc.toJson(QJsonDocument::Compact)); }

class ShellWorld : public AppWorld {
public:
    // Null until showShell() has run. The readers below, snack() included, use it without a check
    // of their own.
    std::unique_ptr<Shell> shell;

    explicit ShellWorld(std::chrono::milliseconds cooldown = std::chrono::seconds(5))
    {
        Timings::set(shellTimings(cooldown));
    }
    // The shell goes first, while the controller and services it was built on in AppWorld are
    // still alive.
    ~ShellWorld() { shell.reset(); }

    // A signed-in member as a previous start left them: tokens, e-mail, role, permissions and,
    // when given, a team, all in the stores. The server's account answer says the same.
    void seedMember(const QStringList &permissions, const std::optional<TeamData> &team = std::nullopt)
    {
        auth.storage.values.insert(QStringLiteral("auth_email"), kMemberEmail);
        signIn();
        prefs.setString(QStringLiteral("serverRole"), QStringLiteral("scout"));
        prefs.setString(QStringLiteral("serverPermissions"),
                        compactJson(QJsonDocument(QJsonArray::fromStringList(permissions))));
        QJsonObject account = StandInSync::defaultAccount();
        account.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(permissions));
        // Without a team the key is also dropped from the server's answer, or a sync could bring
        // in a team that the stores do not have.
        if (team)
            prefs.setString(QStringLiteral("currentTeam"), compactJson(QJsonDocument(team->toJson())));
        else
            account.remove(QStringLiteral("team"));
        setAccount(account);
    }

    void setAccount(const QJsonObject &account)
    {
        account_ = account;
        standIn.setAccount(account);
    }

    // A controller with the stored state and no server round (no sync runs).
    AppController &restored()
    {
        make();
        controller->restoreLocalState();
        return *controller;
    }

    // Needs a controller made beforehand. A failure throws, since QVERIFY returns without a value
    // and cannot be used in a function that returns a reference.
    Shell &showShell()
    {
        shell = std::make_unique<Shell>(scope());
        shell->resize(900, 640);
        shell->show();
        if (!QTest::qWaitForWindowExposed(shell.get()))
            throw std::runtime_error("the shell was not shown");
        return *shell;
    }

    // Null both when the shell has no snack bar host and when no message is up; snackText() turns
    // either into an empty string, so it can be polled before a message appears.
    SnackBar *snack() const
    {
        SnackBarHost *host = SnackBarHost::of(shell.get());
        return host ? host->current() : nullptr;
    }
    QString snackText() const { return snack() ? snack()->text() : QString(); }

    QToolButton *syncIndicator() const { return shell->findChild<QToolButton *>(QStringLiteral("syncIndicator")); }
    // Read from a dynamic property on the button. The tests meet the values "online", "busy",
    // "offline" and "sessionEnded".
    QString syncState() const { return syncIndicator()->property("syncState").toString(); }
    void clickSync() const { syncIndicator()->click(); }

    // Opens the drawer as a side effect, and so do drawerLabels() and drawerItem(), which go
    // through it. A test that then needs the page in front has to close it again.
    Drawer *openDrawer() const
    {
        shell->openDrawer();
        return shell->drawer();
    }
    QStringList drawerLabels() const
    {
        Drawer *drawer = openDrawer();
        QStringList labels;
        for (int i = 0; i < drawer->destinationCount(); ++i)
            labels.append(drawer->destination(i)->label());
        return labels;
    }
    // Null when no destination has that label. The tests ask again after each change instead of
    // keeping the item.
    DrawerItem *drawerItem(const QString &label) const
    {
        Drawer *drawer = openDrawer();
        for (int i = 0; i < drawer->destinationCount(); ++i)
            if (drawer->destination(i)->label() == label)
                return drawer->destination(i);
        return nullptr;
    }

    // Adds up both methods, so the count holds whichever one a sync uses. Tests compare it with an
    // earlier reading, as bringing up the world may already have synced.
    int accountSyncs() const
    {
        return auth.backend.countOf("GET", QStringLiteral("/api/auth/sync"))
            + auth.backend.countOf("POST", QStringLiteral("/api/auth/sync"));
    }
    // The account sync answers only after a while, so a run stays under way that long.
    void slowAccountSync(std::chrono::milliseconds delay)
    {
        // The body is built from account_ at this moment, so call it after seedMember() or
        // setAccount() for the delayed answer to match the seeded member.
        ScriptedReply reply = ScriptedReply::json(200, QJsonDocument(account_));
        reply.delay = delay;
        for (const char *method : {"GET", "POST"})
            auth.backend.setReply(method, QStringLiteral("/api/auth/sync"), reply);
    }

private:
    // Starts as the default account, so slowAccountSync() has a valid body even if no member was
    // seeded.
    QJsonObject account_ = StandInSync::defaultAccount();
};

} // namespace quorvel::test
