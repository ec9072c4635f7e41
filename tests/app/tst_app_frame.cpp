// The application frame: the theme from the controller's settings, the first page, AppScope, and
// pictures of the start pages for a person to look at (<build>/tests/app-screens).
#include "app_world.h"

#include "app/app_frame.h"
#include "app/loading_page.h"
#include "app/update_required_page.h"
#include "app/app_scope.h"
#include "log_capture.h"
#include "platform/durable_secure_storage.h"
#include "widgets/kit/snack_bar.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include "screenshots.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Returns a placeholder instead of failing on a missing label, so that the comparison in the test
// fails with the label's name in its message.
QString labelText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}

// Has to run before the world is bootstrapped, since it scripts the answer to the compatibility
// check. The reason given here is the text that the update page shows after "Compatibility check
// failed:".
void refuseClient(ControllerWorld &world)
{
    world.backend().setReply(
        "GET", QStringLiteral("/api/compatibility"),
        ScriptedReply::json(
            200, QJsonDocument(QJsonObject{{"compatible", false}, {"reasons", QJsonArray{"schema too old"}}})));
}

// Returns false when the window is not exposed in time or the picture cannot be saved; callers
// wrap it in QVERIFY.
bool saveShot(QWidget &widget, const QString &name)
{
    widget.resize(900, 620);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return false;
    QTest::qWait(350); // past the theme fade, and the spinner has turned
    return test::saveScreenshot(&widget, QStringLiteral("app-screens"), name);
}

} // namespace

// The theme, style sheet and palette belong to the whole application and outlive a single test, so
// the theme tests set the mode and colour they depend on. Within a test the world is declared
// before the frame, which is therefore destroyed first, while the controller and services it
// refers to still exist.
class TestAppFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An index past the last entry, 53, falls back to the first colour and does not wrap round.
    // Row 54 alone could not tell the two apart, as 54 % 54 is 0; for 99, wrapping would pick
    // entry 45.
    void seedFromColourIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRgb>("seed");
        QTest::newRow("first") << 0 << QRgb(0xFFED1C24);
        QTest::newRow("VOZUD Blue") << 30 << QRgb(0xFF0066B3);
        QTest::newRow("last: Midnight") << 53 << QRgb(0xFF1A1A2E);
        QTest::newRow("past the end") << 54 << QRgb(0xFFED1C24);
        QTest::newRow("far past the end") << 99 << QRgb(0xFFED1C24);
    }
    void seedFromColourIndex()
    {
        QFETCH(int, index);
        QFETCH(QRgb, seed);
        AppWorld world;
        AppController &controller = world.make();
        controller.setThemeMode(ThemeMode::light);
        // Index 5 is in none of the rows, so the call after the frame is built is a real change
        // for each of them, row 0 included.
        controller.setThemeColorIndex(5);
        AppFrame frame(controller, world.services());
        controller.setThemeColorIndex(index); // the frame follows the change

        QCOMPARE(frame.seedColor(), seed);
        const Theme expected = AppTheme::buildLight(false, false, seed);
        // The new theme has to arrive in three places: the current theme, the application's style
        // sheet and its palette.
        QCOMPARE(AppTheme::current().scheme.primary, expected.scheme.primary);
        QCOMPARE(qApp->styleSheet(), expected.styleSheet);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), expected.scheme.primary);
    }

    void themeFollowsModeAndFlags()
    {
        AppWorld world;
        AppController &controller = world.make();
        controller.setThemeColorIndex(30);
        const QRgb seed = 0xFF0066B3;
        AppFrame frame(controller, world.services());

        // The checks follow each setter directly, with no event loop in between, so the frame has
        // to apply a change before the setter returns.
        controller.setThemeMode(ThemeMode::dark);
        QVERIFY(AppTheme::current().isDark());
        QCOMPARE(frame.brightness(), Brightness::dark);
        controller.setThemeMode(ThemeMode::light);
        QVERIFY(!AppTheme::current().isDark());

        controller.setCompactMode(true);
        QVERIFY(AppTheme::current().compact);

        const ColorScheme derived = ColorScheme::fromSeed(seed, Brightness::light);
        QVERIFY(softened(derived).surface != derived.surface); // else the next checks prove nothing
        // Normal contrast shows the softened surfaces, high contrast the ones derived from the
        // seed unchanged. Both are compared with the same derived scheme.
        QCOMPARE(AppTheme::current().scheme.surface, softened(derived).surface);
        controller.setHighContrast(true);
        const Theme &contrast = AppTheme::current();
        QVERIFY(contrast.highContrast);
        QCOMPARE(contrast.scheme.surface, derived.surface);
        QCOMPARE(contrast.scheme.surfaceContainerHighest, derived.surfaceContainerHighest);
        QCOMPARE(contrast.lines.baseLine, derived.primary);
        QCOMPARE(contrast.lines.filledButtonBorder, derived.onSurface);
        // Compact mode was switched on before high contrast and must survive that change.
        QVERIFY(contrast.compact);
    }

    void firstPageFollowsController()
    {
        AppWorld world;
        AppController &controller = world.make();
        AppFrame frame(controller, world.services());
        QCOMPARE(frame.windowTitle(), QStringLiteral("Quorvel"));
        QCOMPARE(frame.page(), AppFrame::Page::onboarding);
        QVERIFY(frame.snackBars());

        controller.completeOnboarding(controller.sessionWork());
        QVERIFY(controller.onboardingComplete());
        QCOMPARE(frame.page(), AppFrame::Page::shell);

        // Notifications that leave the kind of page alone keep the page as it is.
        QPointer<QWidget> shell = frame.pageWidget();
        // The QPointer turns null when the page is deleted, so the last comparison also fails for
        // a rebuilt page that happens to get the old address.
        QVERIFY(shell);
        controller.setCompactMode(true);
        controller.setUsername(QStringLiteral("ann"));
        QCOMPARE(frame.pageWidget(), shell.data());
    }

    void incompatibleServerShowsUpdateRequired()
    {
        AppWorld world;
        refuseClient(world);
        AppController &controller = world.bootstrapped();
        // With onboarding complete a compatible client would get the shell page. Building the
        // frame only afterwards tests its choice of the first page, not a later switch.
        controller.completeOnboarding(controller.sessionWork()); // a refusal wins over everything else
        AppFrame frame(controller, world.services());

        QCOMPARE(frame.page(), AppFrame::Page::updateRequired);
        QCOMPARE(labelText(&frame, "updateRequiredTitle"), QStringLiteral("Update Required"));
        QCOMPARE(labelText(&frame, "updateRequiredMessage"),
                 QStringLiteral("Compatibility check failed: schema too old"));
    }

    void updateRequiredWithoutMessage()
    {
        // The page stands alone here, without a controller or a message, and so shows its built-in
        // text.
        UpdateRequiredPage page;
        QCOMPARE(labelText(&page, "updateRequiredTitle"), QStringLiteral("Update Required"));
        QCOMPARE(labelText(&page, "updateRequiredMessage"),
                 QStringLiteral("This app version is not compatible with the backend schema. Please update the app."));
        // Text from the server is never read as markup.
        page.setMessage(QStringLiteral("<b>old</b>"));
        // The result of findChild() can be used unchecked: the text comparison above would have
        // ended the test had the label been missing.
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("updateRequiredMessage"))->textFormat(), Qt::PlainText);
    }

    void scopeLookUp()
    {
        AppWorld world;
        AppController &controller = world.make();
        AppFrame frame(controller, world.services());

        auto *deep = new QLabel(frame.pageWidget());
        QCOMPARE(&AppScope::of(deep), &controller);
        // A sheet laid over the window sits beside the scope, not below it.
        auto *sheet = new QWidget(&frame);
        // The sheet's parent is the frame itself, so a plain walk up the parents from this label
        // does not pass through the scope, and yet the look-up has to find it.
        auto *inSheet = new QLabel(sheet);
        QCOMPARE(AppScope::maybeOf(inSheet), &controller);

        QWidget loose;
        auto *child = new QLabel(&loose);
        QCOMPARE(AppScope::maybeOf(child), nullptr);
        // The capture has to exist before of() is called, because the message is logged on the way
        // to the exception. maybeOf() reports the same situation with a null pointer.
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppScope::of(child));
        QVERIFY(log.contains(QStringLiteral("AppScope.of: no AppScope above")));
    }

    // A secret the keychain has not taken: told once over the window, gone once it is stored.
    void unsavedSignInIsToldOnce()
    {
        AppWorld world;
        Timings t = controllerTimings();
        // Equal first and maximum delays keep the gaps between retries at 30 ms, so the test stays
        // short.
        t.keychainRetryFirst = std::chrono::milliseconds(30);
        t.keychainRetryMax = std::chrono::milliseconds(30);
        ScopedTimings timings(t);
        AppController &controller = world.make();
        FakeSecureStorage keychain;
        // Four failures use up the write itself and three retries; the fourth retry stores the
        // secret.
        keychain.failNextWrites = 4;
        DurableSecureStorage storage(keychain);
        AppServices services = world.services();
        // services() returns by value, so only this frame gets the storage. The keychain, the
        // storage and the frame are declared in the order in which they depend on each other, so
        // they are destroyed in reverse.
        services.secureStorage = &storage;
        AppFrame frame(controller, services);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        int shown = 0;
        // Connected before the write so that the first showing is counted. Comparing the text
        // leaves other snack bars out of the count.
        connect(frame.snackBars(), &SnackBarHost::shown, this,
                [&shown](SnackBar *snack) { shown += snack->text() == AppFrame::unsavedSignInText() ? 1 : 0; });

        runTask(storage.write(QStringLiteral("auth_refresh_token"), QStringLiteral("r1")));
        // Checked without waiting: the bar has to be up by the time the failed write returns.
        QVERIFY(frame.snackBars()->current());
        QCOMPARE(frame.snackBars()->current()->text(), AppFrame::unsavedSignInText());
        QTRY_VERIFY(!storage.hasUnsaved()); // three retries failed first
        QTRY_VERIFY(!frame.snackBars()->current());
        // Counted last, after the failed retries, so that a bar shown again by one of them would
        // raise the number above 1.
        QCOMPARE(shown, 1);
        QCOMPARE(keychain.values.value(QStringLiteral("auth_refresh_token")), QStringLiteral("r1"));
    }

    // Each block closes its window and world before the next one starts. Apart from the loading
    // page's theme and label, the test only checks that the pictures were saved; how they look is
    // for a person to judge.
    void screenshots()
    {
        {
            LoadingPage loading;
            QVERIFY(AppTheme::current().isDark());
            QCOMPARE(labelText(&loading, "loadingLabel"), QStringLiteral("Loading..."));
            QVERIFY(saveShot(loading, QStringLiteral("loading.png")));
        }
        {
            AppWorld world;
            refuseClient(world);
            AppController &controller = world.bootstrapped();
            controller.setThemeMode(ThemeMode::light);
            AppFrame frame(controller, world.services());
            QVERIFY(saveShot(frame, QStringLiteral("update_required.png")));
        }
        {
            AppWorld world;
            AppController &controller = world.make();
            controller.setThemeMode(ThemeMode::light);
            AppFrame frame(controller, world.services());
            QVERIFY(saveShot(frame, QStringLiteral("onboarding_light.png")));
            // The same frame is switched in place, so the second picture shows a change of mode
            // and colour on a live page; the wait in saveShot() lets the fade finish first.
            controller.setThemeMode(ThemeMode::dark);
            controller.setThemeColorIndex(30);
            QVERIFY(saveShot(frame, QStringLiteral("onboarding_dark.png")));
        }
    }
};

// The tests need the QApplication that this macro creates, since they read its style sheet and
// palette. The moc output is included below because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(TestAppFrame)
#include "tst_app_frame.moc"
