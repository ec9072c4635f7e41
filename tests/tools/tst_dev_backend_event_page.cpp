// A member on the stand-in backend program picks the demo event on the event page and sees its
// teams: the whole way through the shell, the Events tab, the preview sheet and the Teams tab.
#include "app/navigator.h"
#include "dev_backend_app.h"
#include "screens/event/event_events_card.h"
#include "screens/event/event_page.h"
#include "screens/event/event_teams_detail.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TstDevBackendEventPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickTheDemoEventAndSeeItsTeams()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        DevBackendApp app;
        AppController &controller = app.controller;
        const QString founded = app.registerWithNewTeam(QStringLiteral("robin@example.org"),
                                                        QStringLiteral("Tidewater-Gears-2026"),
                                                        QStringLiteral("Tidewater Gears"), QStringLiteral("8123"));
        QVERIFY2(founded.isEmpty(), qPrintable(founded));

        AppScope scope(controller, app.services());
        Shell shell(scope);
        shell.resize(1000, 760);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        scope.navigator().navigateToTab(QStringLiteral("event"));
        QTRY_VERIFY(qobject_cast<EventPage *>(shell.currentPage()));
        auto *page = qobject_cast<EventPage *>(shell.currentPage());

        // The Events tab loads the current season on its own; the demo event is in it.
        EventCard *demo = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((demo = [&]() -> EventCard * {
                                     for (EventCard *card : page->findChildren<EventCard *>())
                                         if (card->event().eventCode == QLatin1String("QVDEMO"))
                                             return card;
                                     return nullptr;
                                 }()),
                                 20000);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("events")));
        QTest::mouseClick(demo, Qt::LeftButton);
        QPushButton *select = nullptr;
        QTRY_VERIFY((select = shell.window()->findChild<QPushButton *>(QStringLiteral("eventPreviewSelect"))));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("preview")));
        select->click();

        // Selecting moves the page to Teams, which lists the event's 24 teams.
        QTRY_COMPARE_WITH_TIMEOUT(page->currentSubTab(), int(EventPage::teamsTab), 20000);
        QCOMPARE(controller.selectedEventCode(), std::optional<QString>(QStringLiteral("QVDEMO")));
        auto chipText = [&shell] {
            auto *chip = shell.findChild<QPushButton *>(QStringLiteral("teamCountChip"));
            return chip && chip->isVisible() ? chip->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(chipText(), QStringLiteral("24 teams"), 20000);
        QTRY_COMPARE(page->findChildren<EventTeamCard *>().size(), 20); // the first page
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("teams")));

        // The event's qualification schedule: 60 matches, the first half with official scores.
        page->showSubTab(EventPage::matchesTab);
        auto countText = [&shell] {
            auto *count = shell.findChild<QLabel *>(QStringLiteral("matchCount"));
            return count && count->isVisible() ? count->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(countText(), QStringLiteral("60 matches"), 20000);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("matches")));
        QVERIFY(QTest::qWaitFor([&] { return !controller.syncRun().isRunning(); }, 20000));
    }
};

QTEST_MAIN(TstDevBackendEventPage)
#include "tst_dev_backend_event_page.moc"
