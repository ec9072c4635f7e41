// A part rebuilt under the keyboard focus keeps it: the focus stays on the same control of the
// rebuilt part, or goes to its nearest neighbour there, never to the window's first control
// (where the member's next key would open the drawer or switch the sign-in mode). Each case
// walks by keys to a control, lets the part be rebuilt, and says where the focus is.
#include "event/tst_event_matches_tab_world.h"
#include "keyboard_walk.h"
#include "login/first_run_world.h"
#include "roster/roster_world.h"

#include "app/app_frame.h"
#include "screens/event/event_page_parts.h"
#include "screens/login/login_page.h"
#include "screens/options/appearance_card.h"
#include "screens/options/settings_page.h"
#include "screens/options/settings_parts.h"
#include "screens/scoreboard/scoreboard_page.h"
#include "theme/app_theme.h"
#include "widgets/kit/segmented_button.h"

#include <QCheckBox>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using FocusCase = QString (*)();

QWidget *focused() { return QApplication::focusWidget(); }

// The focused control's name, marked when it shows no focus.
QString named(QWidget *w)
{
    if (!w)
        return QStringLiteral("<none>");
    return w->objectName() + (showsItsFocus(w) ? QString() : QStringLiteral(" (unmarked)"));
}

bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Enter on Bea's card opens it, Tab goes to "Change Role"; then a sync starts and ends, another
// member changes, and Bea's own entry changes (her card is made again).
QString rosterChange()
{
    RosterPageWorld w({teammate(QStringLiteral("u2"), QStringLiteral("Bea"), AppRole::scout),
                       teammate(QStringLiteral("u3"), QStringLiteral("Cy"), AppRole::scout)});
    w.open();
    QPointer<MemberCard> bea = w.card(QStringLiteral("u2"));
    bea->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bea, Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_Tab);
    if (!focused() || focused()->objectName() != QLatin1String("changeRoleButton"))
        return QStringLiteral("not reached: ") + describe(focused());
    Q_EMIT w.controller->changed();
    w.change(teammate(QStringLiteral("u3"), QStringLiteral("Cy"), AppRole::analyst));
    RosterMember changed = bea->member();
    changed.bio = QStringLiteral("Draws the robot.");
    w.change(changed);
    QCoreApplication::processEvents();
    MemberCard *now = w.card(QStringLiteral("u2"));
    if (now == bea || !focused() || !now->isAncestorOf(focused()))
        return QStringLiteral("not in Bea's new card: ") + describe(focused());
    return named(focused()) + (now->isExpanded() ? QStringLiteral(", open") : QStringLiteral(", closed"));
}

// The focused step of the shown pager, and its page.
QString onPager()
{
    auto *bar = focused() ? qobject_cast<PaginationBar *>(focused()->parentWidget()) : nullptr;
    if (!bar || !bar->isVisible())
        return QStringLiteral("not on the shown pager: ") + describe(focused());
    return named(focused()) + QLatin1Char(' ') + bar->findChild<QLabel *>(QStringLiteral("paginationPage"))->text();
}

// Presses a key on the focused control; a held key comes as its own repeats after the first press.
void press(Qt::Key key, int repeats = 0)
{
    QTest::keyPress(focused(), key);
    for (int i = 0; i < repeats && focused(); ++i) {
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(focused(), &repeat);
    }
    if (focused())
        QTest::keyRelease(focused(), key);
    QCoreApplication::processEvents();
}

// The matches tab with three pages, its window active and the focus on "›".
struct PagedMatches {
    MatchesWorld w;
    bool ready = false;

    PagedMatches()
    {
        QList<FrcMatch> matches;
        for (int n = 1; n <= 45; ++n)
            matches.append(qual(n));
        w.serveMatches(matches);
        w.open();
        ready = activate(w.window.get());
        if (ready)
            w.shown(QStringLiteral("paginationNext"))->setFocus(Qt::TabFocusReason);
    }
};

// Enter on the matches pager's "›" (three pages), once to the middle page and once to the last,
// where "›" can do nothing and keeps the focus.
QString pager(int presses)
{
    PagedMatches m;
    if (!m.ready)
        return QStringLiteral("no active window");
    for (int i = 0; i < presses && focused(); ++i)
        press(Qt::Key_Return);
    return onPager();
}
QString pagerToMiddle() { return pager(1); }
QString pagerToLast() { return pager(2); }

// Skip focused in the end game when the match ends: by the clock, or by Enter on Skip itself.
QString matchEnd(bool byKey)
{
    ShellWorld w;
    w.seedMember(kAllViews, sampleTeam());
    w.restored();
    ScoreboardPage page(w.scope());
    page.resize(760, 900);
    page.show();
    if (!activate(&page))
        return QStringLiteral("no active window");
    page.findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    auto *skip = page.findChild<QPushButton *>(QStringLiteral("skipButton"));
    while (page.match().period() != MatchPeriod::endgame)
        skip->click();
    skip->setFocus(Qt::TabFocusReason);
    if (byKey)
        QTest::keyClick(skip, Qt::Key_Return);
    for (int i = 0; i < 100 && page.match().period() != MatchPeriod::ended; ++i)
        page.tick();
    if (!focused() || !page.isAncestorOf(focused()))
        return QStringLiteral("off the page: ") + describe(focused());
    return named(focused());
}
QString matchEndByClock() { return matchEnd(false); }
QString matchEndBySkip() { return matchEnd(true); }

// The Dark segment of the theme mode, or the High Contrast switch.
QWidget *appearanceControl(SettingsPage *page, bool contrast)
{
    if (contrast)
        return page->findChild<SettingsRow *>(QStringLiteral("highContrastRow"))->toggle();
    return page->appearanceCard()->themeMode()->segmentButton(2);
}

// Options in the whole program, at 1,100 by 720; the theme goes back to light afterwards.
struct OptionsShown {
    ShellWorld w;
    AppController *controller = nullptr;
    std::unique_ptr<AppFrame> frame;
    Shell *shell = nullptr;

    OptionsShown()
    {
        w.seedMember(kAllViews, sampleTeam());
        w.prefs.setBool(QStringLiteral("onboardingComplete"), true);
        controller = &w.restored();
        frame = std::make_unique<AppFrame>(*controller, w.services());
        frame->resize(1100, 720);
        frame->show();
        shell = qobject_cast<Shell *>(frame->pageWidget());
        frame->scope()->navigator().setTabIndex(int(shell->visibleTabIds().indexOf(QStringLiteral("settings"))));
    }
    ~OptionsShown()
    {
        controller->setThemeMode(ThemeMode::light);
        controller->setHighContrast(false);
        frame.reset();
    }
    SettingsPage *page() const { return qobject_cast<SettingsPage *>(shell->currentPage()); }
    // A key on the focused control; when it changes the theme, the page is built again.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointer<SettingsPage> before = page();
        const int generation = AppTheme::generation();
        QTest::keyClick(focused(), Qt::Key(key), modifiers);
        if (AppTheme::generation() != generation
            && !QTest::qWaitFor([&] { return page() && page() != before.data(); }, 3000))
            return false;
        QCoreApplication::processEvents();
        // The offscreen platform lets the window go inactive as the theme changes.
        return activate(frame.get());
    }
};

// On Options, a key on the Dark segment or the High Contrast switch: the theme changes and the
// shell builds the page again.
QString optionsSwitch(bool contrast)
{
    OptionsShown o;
    if (!activate(o.frame.get()) || !o.page())
        return QStringLiteral("no Options page");
    appearanceControl(o.page(), contrast)->setFocus(Qt::TabFocusReason);
    if (!o.key(Qt::Key_Space))
        return QStringLiteral("the page was not built again");
    QWidget *again = appearanceControl(o.page(), contrast);
    return focused() == again
        ? QStringLiteral("the same control") + (showsItsFocus(again) ? QString() : QStringLiteral(" (unmarked)"))
        : describe(focused());
}

// The theme mode is one Tab stop, its chosen segment (Auto at first), and stays where it shows in
// the Tab order while the arrows choose Light, Dark, Light, Auto and Light (the page built again
// for each new look): Tab goes on to the accent colours and Shift+Tab comes back to it.
QString optionsThemeByArrows()
{
    OptionsShown o;
    if (!activate(o.frame.get()) || !o.page())
        return QStringLiteral("no Options page");
    const auto backFromColours = [&o] {
        o.page()->findChild<QWidget *>(QStringLiteral("colorSwatchGrid"))->setFocus(Qt::TabFocusReason);
        o.key(Qt::Key_Tab, Qt::ShiftModifier);
        return named(focused());
    };
    QString trace = backFromColours();
    for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Right})
        if (!o.key(key))
            return trace + QStringLiteral("; not built again");
    const QString chosen = named(focused());
    o.key(Qt::Key_Tab);
    trace += QStringLiteral("; ") + chosen + QStringLiteral(", Tab ") + named(focused());
    o.key(Qt::Key_Tab, Qt::ShiftModifier);
    return trace + QStringLiteral(", back ") + named(focused()) + QStringLiteral("; ") + backFromColours();
}
QString optionsTheme() { return optionsSwitch(false); }
QString optionsContrast() { return optionsSwitch(true); }

// "Create Account" pressed by Enter; the server refuses the name.
QString registerRefusal()
{
    FirstRunWorld world;
    world.restored();
    auto *page = world.show(new LoginPage(world.scope(), true, [] {}));
    if (!activate(world.window.get()))
        return QStringLiteral("no active window");
    child<QPushButton>(page, "loginCreateTab")->click();
    if (!QTest::qWaitFor([page] { return page->mode() == LoginMode::createAccount && !page->isSwitchingMode(); }, 3000))
        return QStringLiteral("no create mode");
    child<QLineEdit>(page, "loginIdentifier")->setText(QStringLiteral("ann.lee@example.org"));
    child<QLineEdit>(page, "loginPassword")->setText(QStringLiteral("12345678"));
    child<QLineEdit>(page, "loginConfirm")->setText(QStringLiteral("12345678"));
    child<QCheckBox>(page, "loginTermsBox")->click();
    if (!world.answerTerms("legalAccept") || !activate(world.window.get()))
        return QStringLiteral("terms not accepted");
    ScriptedReply refusal = ScriptedReply::json(409, QByteArray("{\"detail\":\"That name is taken\"}"));
    refusal.delay = std::chrono::milliseconds(100);
    world.backend().queueReply("POST", QStringLiteral("/auth/register"), refusal);
    QWidget *submit = child<QPushButton>(page, "loginSignIn");
    submit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(submit, Qt::Key_Return);
    if (!page->isBusy())
        return QStringLiteral("not sent");
    const QString whileBusy = named(focused());
    if (!QTest::qWaitFor([page] { return !page->isBusy(); }, 3000))
        return QStringLiteral("no answer");
    return whileBusy + QStringLiteral(", then ") + named(focused());
}

// A pager step walked by keys to its end: Return on "›" to the last page, or from there Shift+Tab
// and Return on "‹" back to the first.
QString pagerAtEnd(bool first)
{
    PagedMatches m;
    if (!m.ready)
        return QStringLiteral("no active window");
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    if (first) {
        QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    const QString there = onPager();
    // Held, pressed again and again, and by Space: nothing turns, nothing else takes the focus.
    press(Qt::Key_Return, 8);
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Return);
    press(Qt::Key_Enter);
    press(Qt::Key_Space, 8);
    const QString after = onPager();
    return after == there ? after : there + QStringLiteral(", then ") + after;
}

} // namespace

Q_DECLARE_METATYPE(FocusCase)

class TstFocusThroughRebuilds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        installKeyboardFocus(*qApp);
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
    }

    void focusStaysInTheRebuiltPart_data()
    {
        QTest::addColumn<FocusCase>("rebuild");
        QTest::addColumn<QString>("expected");
        QTest::newRow("roster change") << FocusCase(rosterChange) << "changeRoleButton, open";
        QTest::newRow("pager, next page") << FocusCase(pagerToMiddle) << "paginationNext 2 / 3";
        QTest::newRow("pager, last page") << FocusCase(pagerToLast) << "paginationNext 3 / 3";
        // Skip keeps its place at the end, where the next key does nothing (Save would open a sheet).
        QTest::newRow("match end by the clock") << FocusCase(matchEndByClock) << "skipButton";
        QTest::newRow("match end by Skip") << FocusCase(matchEndBySkip) << "skipButton";
        QTest::newRow("Options theme") << FocusCase(optionsTheme) << "the same control";
        QTest::newRow("Options high contrast") << FocusCase(optionsContrast) << "the same control";
        QTest::newRow("Options theme by arrows")
            << FocusCase(optionsThemeByArrows) << "segment0; segment1, Tab colorSwatchGrid, back segment1; segment1";
        QTest::newRow("register refusal") << FocusCase(registerRefusal) << "loginSignIn, then loginSignIn";
    }
    void focusStaysInTheRebuiltPart()
    {
        QFETCH(FocusCase, rebuild);
        QFETCH(QString, expected);
        QCOMPARE(rebuild(), expected);
    }

    // A key held or pressed again on a pager's step at either end turns no page and moves no focus.
    void pagerEndsHoldStill_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("expected");
        QTest::newRow("› on the last page") << false << "paginationNext 3 / 3";
        QTest::newRow("‹ on the first page") << true << "paginationPrevious 1 / 3";
    }
    void pagerEndsHoldStill()
    {
        QFETCH(bool, first);
        QFETCH(QString, expected);
        QCOMPARE(pagerAtEnd(first), expected);
    }
};

QTEST_MAIN(TstFocusThroughRebuilds)
#include "tst_focus_through_rebuilds.moc"
