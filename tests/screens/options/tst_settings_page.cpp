// The Options page: the account card, module switches, appearance, the time-zone sheet, the
// display name and chat notifications.
#include "keyboard_walk.h"
#include "options_world.h"

#include "screens/options/account_card.h"
#include "screens/options/appearance_card.h"
#include "screens/options/general_card.h"
#include "screens/options/notification_card.h"
#include "screens/options/swatch_grid.h"
#include "screens/options/time_zone_sheet.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/tab_order.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

using namespace quorvel;
using namespace quorvel::test;

// Each test opens a page in a fresh OptionsWorld, as a guest unless a member is seeded.
// Preferences written before open() play the part of values from an earlier run. Most changes are
// then checked in the controller, in the preferences and on the page, because a switch that looks
// right may still not have been stored.
class TstSettingsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two blocks give each case its own world, and the member's is destroyed before the
    // guest's is built.
    void accountCard()
    {
        {
            OptionsWorld world;
            world.seedMember(kOptionsRights);
            AccountCard *card = world.open().accountCard();
            QCOMPARE(card->nameText(), QStringLiteral("ann.lee"));
            QCOMPARE(card->avatarText(), QStringLiteral("A"));
            QCOMPARE(card->emailText(), kMemberEmail);
            QCOMPARE(card->badgeText(), QStringLiteral("Signed In"));
            QCOMPARE(card->roleText(), QStringLiteral("Role: Scout"));
            QCOMPARE(card->actionButton()->text(), QStringLiteral("Sign Out"));
            saveScreenshot(world.window.get(), "options", "settings_page_member");
        }
        {
            OptionsWorld world;
            // Nothing is seeded, so the card falls back to "Guest" for the name, and the avatar
            // takes its letter from that.
            AccountCard *card = world.open().accountCard();
            QCOMPARE(card->nameText(), QStringLiteral("Guest"));
            QCOMPARE(card->avatarText(), QStringLiteral("G"));
            QCOMPARE(card->emailText(), QString());
            QCOMPARE(card->badgeText(), QStringLiteral("Guest"));
            QCOMPARE(card->actionButton()->text(), QStringLiteral("Sign In"));
            // A name given later shows at once.
            world.controller->setUsername("dana");
            // The same card object is read again without reopening the page, so it has to follow
            // the controller. The avatar is the first letter in upper case: "dana" gives D.
            QCOMPARE(card->nameText(), QStringLiteral("dana"));
            QCOMPARE(card->avatarText(), QStringLiteral("D"));
        }
    }

    void moduleSwitches()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        GeneralCard *general = world.open().generalCard();
        // The rows stand in the order match_scouting, drive_coach, team_chat. The indexes used
        // below depend on that order.
        const QList<SettingsRow *> rows = general->moduleRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->title(), QStringLiteral("Match Scouting"));
        // isVisibleTo() asks whether the label would show if the card did, so the answer does not
        // depend on the window being shown.
        QVERIFY(!general->findChild<QLabel *>(QStringLiteral("modulesLocked"))->isVisibleTo(general));
        QCOMPARE(rows.at(0)->subtitle(), QStringLiteral("scouting · v1.2.0"));
        // An empty stored list: the manifest's defaults.
        QVERIFY(rows.at(0)->toggle()->isChecked());
        QVERIFY(rows.at(1)->toggle()->isChecked());
        QVERIFY(!rows.at(2)->toggle()->isChecked());

        // Switching one on keeps the default-on ones on.
        rows.at(2)->toggle()->click();
        // The stored list was empty, which stands for the defaults. The first change therefore
        // writes them out together with the new module. Storing team_chat alone would have
        // switched the other two off. The list comes in alphabetical order, not in the order of
        // the rows.
        QCOMPARE(world.controller->enabledModules(), QStringList({"drive_coach", "match_scouting", "team_chat"}));
        QCOMPARE(world.prefs.getStringList("enabledModules"), std::optional<QStringList>(world.controller->enabledModules()));
        // The upload follows the click after a delay, so it is waited for, while the local list
        // above is already up to date.
        QVERIFY(QTest::qWaitFor([&] { return world.backend().countOf("PUT", "/api/modules/settings") == 1; }, 2000));
        // The request carries the whole list, not just the module that changed.
        QCOMPARE(world.backend().requestsTo("PUT", "/api/modules/settings").first().json().object().value("enabled_modules"),
                 QJsonValue(QJsonArray{"drive_coach", "match_scouting", "team_chat"}));
        QVERIFY(rows.at(0)->toggle()->isChecked());

        // A default-on module switches off and stays off.
        rows.at(0)->toggle()->click();
        // Now that a list is stored, it decides alone: match_scouting is missing from it and so
        // stays off, although the manifest has it on by default.
        QCOMPARE(world.controller->enabledModules(), QStringList({"drive_coach", "team_chat"}));
        QVERIFY(!rows.at(0)->toggle()->isChecked());
    }

    // Switching off works differently from an empty list: there is no entry to remove, so the
    // remaining defaults have to be written out.
    void defaultOnModuleSwitchesOffFromAnEmptyList()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        GeneralCard *general = world.open().generalCard();
        general->moduleRows().at(1)->toggle()->click();
        // The defaults are match_scouting and drive_coach. Taking drive_coach away leaves one
        // entry.
        QCOMPARE(world.controller->enabledModules(), QStringList({"match_scouting"}));
        QVERIFY(!general->moduleRows().at(1)->toggle()->isChecked());
        QVERIFY(general->moduleRows().at(0)->toggle()->isChecked());

        // The last module on stays on: an empty list would bring every default back.
        general->moduleRows().at(0)->toggle()->click();
        // The click is turned down, and the switch must show on again to agree with the list.
        QVERIFY(general->moduleRows().at(0)->toggle()->isChecked());
        QCOMPARE(world.windowSnack(), QStringLiteral("At least one module stays on."));
        QCOMPARE(world.controller->enabledModules(), QStringList({"match_scouting"}));
        QCOMPARE(world.prefs.getStringList("enabledModules"),
                 std::optional<QStringList>(QStringList{"match_scouting"}));
        // drive_coach is still off, which shows that the refusal did not bring the defaults back
        // on its way.
        QVERIFY(!general->moduleRows().at(1)->toggle()->isChecked());
        // Nor does the controller store it when asked directly.
        runTask(world.controller->setModuleEnabled(world.controller->sessionWork(), "match_scouting", false));
        // The rule is kept in the controller as well as in the card, so a caller that goes round
        // the switch cannot empty the list.
        QCOMPARE(world.controller->enabledModules(), QStringList({"match_scouting"}));
    }

    void moduleSwitchesNeedTheRight()
    {
        OptionsWorld world;
        world.seedMember({"view_settings"});
        // This list is the reverse of the defaults for rows 0 and 2, so the checks below can tell
        // a stored value from a default one.
        world.prefs.setStringList("enabledModules", {"team_chat"});
        GeneralCard *general = world.open().generalCard();
        for (SettingsRow *row : general->moduleRows())
            QVERIFY(!row->toggle()->isEnabled());
        // The member is told why.
        QVERIFY(general->findChild<QLabel *>(QStringLiteral("modulesLocked"))->isVisibleTo(general));
        // Shown as stored.
        QVERIFY(!general->moduleRows().at(0)->toggle()->isChecked());
        QVERIFY(general->moduleRows().at(2)->toggle()->isChecked());
        // Mouse events go to the disabled switch as a user's would, and the stored list must not
        // change.
        QTest::mouseClick(general->moduleRows().at(2)->toggle(), Qt::LeftButton);
        QCOMPARE(world.controller->enabledModules(), QStringList({"team_chat"}));
    }

    void appearance()
    {
        OptionsWorld world;
        world.prefs.setInt("themeColorIndex", 99); // damaged
        AppearanceCard *card = world.open().appearanceCard();
        // An index out of range marks no swatch, while the accent falls back to the first seed.
        // The fallback is not shown as if the user had chosen it.
        QCOMPARE(card->swatches()->markedCount(), 0);
        QCOMPARE(card->accentName(), themeSeeds[0].name);

        // A tap stores a valid index again and marks that swatch.
        ColorSwatchGrid *grid = card->swatches();
        // swatchRect() gives coordinates within the grid, so its centre can be clicked directly.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->swatchRect(53).center());
        QCOMPARE(world.controller->themeColorIndex(), 53);
        QCOMPARE(world.prefs.getInt("themeColorIndex"), std::optional<qint64>(53));
        QCOMPARE(grid->selectedIndex(), 53);
        QCOMPARE(card->accentName(), themeSeeds[53].name);

        // By keyboard: the grid is one stop; the arrows move along the swatches, Enter chooses.
        grid->setFocus(Qt::TabFocusReason);
        // The keyboard position starts at the chosen swatch, not at the first one.
        QCOMPARE(grid->keyboardIndex(), 53);
        QTest::keyClick(grid, Qt::Key_Left);
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(world.controller->themeColorIndex(), 53); // moving chooses nothing
        // How many swatches fit in a row depends on the grid's width, so they are counted: those
        // whose top equals that of swatch 0.
        int perRow = 0;
        while (grid->swatchRect(perRow).top() == grid->swatchRect(0).top())
            ++perRow;
        // Left goes from 53 to 52, and Up then goes back one whole row. With ten in a row that
        // would be 42.
        QCOMPARE(grid->keyboardIndex(), 52 - perRow);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(world.controller->themeColorIndex(), 52 - perRow);
        // End goes to the last swatch, and Space chooses just as Enter does. Indexes start at 0,
        // so the last one is the count less one.
        QTest::keyClick(grid, Qt::Key_End);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(world.controller->themeColorIndex(), kThemeSeedCount - 1);

        // The check mark: dark on a light swatch, white on a dark one.
        QCOMPARE(swatchMarkColor(QColor(0xFF, 0xEB, 0x3B)), QColor(0, 0, 0, 222));
        QCOMPARE(swatchMarkColor(QColor(0x1A, 0x23, 0x7E)), QColor(Qt::white));

        card->themeMode()->segmentButton(2)->click();
        // The third segment is dark. The preference holds the word and not the segment's position.
        QCOMPARE(world.controller->themeMode(), ThemeMode::dark);
        QCOMPARE(world.prefs.getString("themeMode"), std::optional<QString>("dark"));
    }

    void timeZoneSheet()
    {
        OptionsWorld world;
        // Offsets are in minutes: 345 is 5 hours 45 minutes.
        world.prefs.setInt("timeZoneOffset", 345); // no row has it
        GeneralCard *general = world.open().generalCard();
        QCOMPARE(general->timeZoneRow()->subtitle(), QStringLiteral("Unknown"));

        world.click("timeZoneRow");
        auto *sheet = world.find<TimeZoneSheet>("timeZoneSheet");
        QVERIFY(sheet);
        // An offset without a row selects nothing, so the sheet does not suggest a zone that is
        // not in force.
        QCOMPARE(sheet->selectedLabels(), QStringList());
        QCOMPARE(sheet->shownLabels().first(), QStringLiteral("Use Device Timezone"));
        QCOMPARE(sheet->shownLabels().size(), 30);

        QTest::keyClicks(sheet->searchField(), "utc+5");
        // Case does not matter in the search, and the half-hour zone is found along with the full
        // one.
        QCOMPARE(sheet->shownLabels(), QStringList({"UTC+5 (Pakistan)", "UTC+5:30 (India)"}));
        QVERIFY(world.find<QToolButton>("timeZoneSearchClear")->isVisible());
        // The index counts the rows shown after the search, not the full list: 1 is India, whose
        // offset is 5 × 60 + 30 = 330.
        sheet->choose(1);
        QCOMPARE(world.controller->timeZoneOffset(), std::optional<int>(330));
        QCOMPARE(world.prefs.getInt("timeZoneOffset"), std::optional<qint64>(330));
        QCOMPARE(general->timeZoneRow()->subtitle(), QStringLiteral("UTC+5:30 (India)"));
        // The closed sheet has to be gone before the row is clicked again, or the lookup by name
        // could return the old one.
        QVERIFY(QTest::qWaitFor([&] { return !world.find<TimeZoneSheet>("timeZoneSheet"); }, 2000));

        // "Device Default" removes the stored offset.
        world.click("timeZoneRow");
        sheet = world.find<TimeZoneSheet>("timeZoneSheet");
        QCOMPARE(sheet->selectedLabels(), QStringList({"UTC+5:30 (India)"}));
        QTest::keyClicks(sheet->searchField(), "dev");
        // "Use Device Timezone" also contains these letters but is not listed, so index 0 below is
        // "Device Default".
        QCOMPARE(sheet->shownLabels(), QStringList({"Device Default"}));
        sheet->choose(0);
        // No value at all, rather than 0, means the device's zone: 0 would be a real offset, that
        // of UTC itself.
        QVERIFY(!world.controller->timeZoneOffset());
        QVERIFY(!world.prefs.getInt("timeZoneOffset"));
        QCOMPARE(general->timeZoneRow()->subtitle(), QStringLiteral("Device Default"));

        // With none stored both device rows show as selected.
        QVERIFY(QTest::qWaitFor([&] { return !world.find<TimeZoneSheet>("timeZoneSheet"); }, 2000));
        world.click("timeZoneRow");
        sheet = world.find<TimeZoneSheet>("timeZoneSheet");
        QCOMPARE(sheet->selectedLabels(), QStringList({"Use Device Timezone", "Device Default"}));
    }

    // Every row that acts on a click is a Tab stop in its place, with its ring, the team's rows
    // (made once the team is known) too; Enter opens the time-zone sheet.
    void rowsByKeyboard()
    {
        // Installed on the application before the page is built, so that the focus ring is in
        // place for the walk.
        installKeyboardFocus(*qApp);
        OptionsWorld world;
        // A copy of the rights without the one for editing the team. Granting the full set after
        // opening is what makes the team's rows be rebuilt.
        QStringList rights = kOptionsRights;
        rights.removeAll(QStringLiteral("edit_team_settings"));
        world.seedMember(rights, sampleTeam());
        SettingsPage &page = world.open();
        // A right that arrives later: the team's rows are made afresh.
        runTask(world.controller->applyServerPermissions(kOptionsRights, QStringLiteral("admin")));
        world.window->activateWindow();
        // Keyboard focus needs an active window, so the walk cannot start before this.
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        // Delivers events still pending from the rebuild before visibility and positions are read.
        QCoreApplication::processEvents();
        // Collects the rows that must be reached: those visible and able to take focus. Rows that
        // only display something are left out.
        QList<QWidget *> rows;
        for (SettingsRow *row : page.findChildren<SettingsRow *>())
            if (row->isVisible() && row->focusPolicy() != Qt::NoFocus)
                rows.append(row);
        // Guards the loop further down, which would pass without checking anything if the list
        // were empty. One fixed row and one of the team's rows must be in it.
        QVERIFY(rows.contains(world.row("timeZoneRow")) && rows.contains(world.row("leaveTeamRow")));
        QWidget *first = nullptr; // the page's first control (the page itself scrolls)
        // The loop runs to the end, but the test on "first" keeps the earliest match.
        for (QWidget *stop : tabStopsInLayoutOrder(&page))
            if (!first && !qobject_cast<QAbstractScrollArea *>(stop) && stop->isVisible())
                first = stop;
        // The walk records the stops reached by Tab and those that showed no ring. Starting at the
        // first control lets the order be compared with the layout from the top.
        const TabWalk walk = walkTabs(first, &page);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        // The helper returns an empty string when the order is right. Otherwise its text becomes
        // the failure message.
        QVERIFY2(outOfReadingOrder(walk.stops).isEmpty(), qPrintable(outOfReadingOrder(walk.stops)));
        for (QWidget *row : std::as_const(rows))
            QVERIFY2(walk.stops.contains(row), qPrintable(row->objectName()));
        world.row("timeZoneRow")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(world.row("timeZoneRow"), Qt::Key_Return);
        QTRY_VERIFY(world.find<TimeZoneSheet>("timeZoneSheet"));
    }

    void displayName()
    {
        OptionsWorld world;
        world.prefs.setString("username", "Ann");
        GeneralCard *general = world.open().generalCard();
        // Goes through the dialog once: opens it from the row, types the text, and leaves by Save
        // or Cancel. It returns after the dialog has gone, so the next call cannot pick up the old
        // one.
        const auto edit = [&](const QString &text, bool save) {
            world.click("displayNameRow");
            QDialog *dialog = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (dialog = world.find<QDialog>("displayNameDialog")) != nullptr; }, 2000));
            auto *field = dialog->findChild<QLineEdit *>("displayNameField");
            // The field starts from the current name. After the cancelled "Bea" it must read "Ann"
            // again, so a discarded text is not remembered.
            QCOMPARE(field->text(), world.controller->username());
            field->setText(text);
            dialog->findChild<QPushButton *>(save ? "displayNameSave" : "displayNameCancel")->click();
            QVERIFY(QTest::qWaitFor([&] { return world.find<QDialog>("displayNameDialog") == nullptr; }, 2000));
        };
        // A name of blanks alone closes the dialog but is not taken, even with Save.
        edit("   ", true);
        QCOMPARE(world.controller->username(), QStringLiteral("Ann"));
        edit("Bea", false);
        QCOMPARE(world.controller->username(), QStringLiteral("Ann"));
        // The blanks at the ends are cut off, and the one between the words stays.
        edit("  Bea Cole ", true);
        QCOMPARE(world.controller->username(), QStringLiteral("Bea Cole"));
        QCOMPARE(world.prefs.getString("username"), std::optional<QString>("Bea Cole"));
        QCOMPARE(general->displayNameRow()->subtitle(), QStringLiteral("Bea Cole"));
    }

    // A long unbroken display name at 480 px wraps inside its row: the page never scrolls
    // sideways, and Sign Out, the theme's choices and the switches stay in view.
    void longNameKeepsThePageInItsWidth()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        // 64 letters without a space offer no place to break a line, which is the hardest case for
        // the row.
        const QString name = QStringLiteral("x").repeated(64);
        world.prefs.setString("username", name);
        SettingsPage &page = world.open(QSize(480, 700));
        QCoreApplication::processEvents();
        // The window must not have grown: content with too large a minimum width would push it
        // past 480, and the checks below would then measure a wider page.
        QCOMPARE(world.window->width(), 480);
        QVERIFY2(page.widget()->width() <= page.viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(page.widget()->width()).arg(page.viewport()->width())));
        // A maximum of 0 means there is nothing to scroll to sideways.
        QCOMPARE(page.horizontalScrollBar()->maximum(), 0);
        const QRect view = page.viewport()->rect();
        QList<QWidget *> shown{page.accountCard()->actionButton(), page.appearanceCard()->themeMode()};
        // Rows without a switch return null here and are skipped.
        for (SettingsRow *row : page.findChildren<SettingsRow *>())
            if (row->toggle())
                shown.append(row->toggle());
        for (QWidget *w : std::as_const(shown)) {
            // The controls sit in different parents, so each is mapped into the viewport before it
            // is compared with it. Only left and right count, as the page may scroll downwards.
            const QRect at(w->mapTo(page.viewport(), QPoint()), w->size());
            QVERIFY2(at.left() >= view.left() && at.right() <= view.right(), qPrintable(w->objectName()));
        }
        SettingsRow *row = page.generalCard()->displayNameRow();
        // The label puts line breaks into the text it shows. With them removed the name must be
        // complete, which rules out cutting it short with an ellipsis.
        QCOMPARE(row->subtitleLabel()->shownText().remove(QLatin1Char('\n')), name); // whole, on lines
        // The wrapped lines need more height, so the row has to grow with its label, or the lower
        // ones would fall outside it.
        QVERIFY(row->rect().contains(QRect(row->subtitleLabel()->mapTo(row, QPoint()), row->subtitleLabel()->size())));
    }

    void chatNotifications()
    {
        OptionsWorld world;
        NotificationCard *card = world.open().notificationCard();
        // With nothing stored the card starts on every message. The description follows the
        // segment chosen, and 1 stands for mentions and 2 for none.
        QCOMPARE(card->description(), QStringLiteral("Notify on every new message."));
        card->segments()->segmentButton(1)->click();
        QCOMPARE(world.controller->chatNotificationPreference(), ChatNotificationPreference::mentions);
        // The choice is stored as a word, so it does not depend on the order of the segments.
        QCOMPARE(world.prefs.getString("chatNotificationPreference"), std::optional<QString>("mentions"));
        QCOMPARE(card->description(), QStringLiteral("Only notify when someone @mentions you."));
        card->segments()->segmentButton(2)->click();
        QCOMPARE(card->description(), QStringLiteral("Disable chat notifications."));
    }

    void locationAndPrecise()
    {
        OptionsWorld world;
        GeneralCard *general = world.open().generalCard();
        QCOMPARE(general->locationRow()->subtitle(), QStringLiteral("Not set"));
        // A single click has to end with the setting on, so the test relies on it being off when
        // nothing is stored.
        general->preciseRow()->toggle()->click();
        QVERIFY(world.controller->usePreciseLocation());
        QCOMPARE(world.prefs.getBool("usePreciseLocation"), std::optional<bool>(true));
    }
};

QTEST_MAIN(TstSettingsPage)
#include "tst_settings_page.moc"
