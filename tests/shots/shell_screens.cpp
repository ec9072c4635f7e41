// Renders the shell in the light and dark theme to PNG files under <build>/tests/shell-screens,
// for a person to look at. Not a test: scripts/screenshots.sh runs it on demand.
#include "screenshots.h"
#include "../screens/shell/shell_world.h"

#include "theme/app_theme.h"
#include "theme/theme_seeds.h"

#include <QApplication>
#include <QDir>

using namespace quorvel;
using namespace quorvel::test;

// Each row draws a member's shell and then a guest's, each in its own world: three pictures and
// two, so ten for both themes.
class TstShellScreens : public QObject {
    Q_OBJECT
private:
    void save(QWidget *w, const QString &name)
    {
        QVERIFY2(test::saveScreenshot(w, QStringLiteral("shell-screens"), name), qPrintable(name));
    }

private Q_SLOTS:

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void render()
    {
        QFETCH(bool, dark);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QRgb seed = seedColorForIndex(0);
        // Applied before either world exists, so both shells are built under the row's theme.
        AppTheme::apply(*qApp,
                        dark ? AppTheme::buildDark(false, false, seed) : AppTheme::buildLight(false, false, seed));

        {
            // The member and the chosen event are stored before restored() is called, and the
            // shell is shown only after that. The inner scope ends this world before the guest's
            // begins.
            ShellWorld world;
            world.seedMember(kAllViews + QStringList{kSyncData}, sampleTeam());
            world.prefs.setString(QStringLiteral("selectedEventCode"), QStringLiteral("2026CASJ"));
            AppController &controller = world.restored();
            controller.setDevToolsEnabled(true);
            world.navigator().setTabIndex(1);
            world.showShell();
            world.shell->resize(1000, 680);
            ChatConversation team;
            team.unreadCount = 4;
            team.pingCount = 2;
            // The lambda holds its own copy of the conversation, so later changes to the local one
            // would not reach the shell.
            world.shell->setConversationSource([team] { return QList<ChatConversation>{team}; });
            save(world.shell.get(), QStringLiteral("shell-") + tag);

            // One picture shows two states: a task at 2 of 5 and the offline shell. Both are
            // undone after the save to keep them out of the drawer picture.
            const QString task = world.loadingTasks.startTask(QStringLiteral("Adding Reports"), 5);
            world.loadingTasks.updateTask(task, 2);
            controller.setOnline(false);
            save(world.shell.get(), QStringLiteral("shell-progress-") + tag);
            world.loadingTasks.completeTask(task);
            controller.setOnline(true);

            Drawer *drawer = world.openDrawer();
            QTRY_COMPARE(drawer->panel()->x(), 0);
            save(world.shell.get(), QStringLiteral("shell-drawer-") + tag);
        }
        {
            // Nothing is seeded here, neither a member nor an event, and that is what makes this
            // the guest's shell.
            ShellWorld world;
            world.restored();
            world.showShell();
            world.shell->resize(1000, 680);
            save(world.shell.get(), QStringLiteral("shell-guest-") + tag);
            Drawer *drawer = world.openDrawer();
            QTRY_COMPARE(drawer->panel()->x(), 0);
            save(world.shell.get(), QStringLiteral("shell-guest-drawer-") + tag);
        }
    }
};

QTEST_MAIN(TstShellScreens)
#include "shell_screens.moc"
