// Team set-up against the stand-in: the request bodies, the controller's errors, the page's own
// messages, the sheet, and a created team's code joined from a second account.
#include "../screens/login/first_run_world.h"

#include "widgets/kit/confirm.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/team_setup_page.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Shows a TeamSetupPage over a FirstRunWorld and counts in done how often the page's completion
// callback runs. Tests find the widgets by object name, act on them, then check done, the shown
// error and the requests recorded by the backend, so renaming a widget breaks the lookups here.
struct TeamFixture {
    FirstRunWorld world;
    AppController *controller = nullptr;
    TeamSetupPage *page = nullptr;
    int done = 0;

    // The sign-in comes before world.restored() hands out the controller, and the page is built
    // last because it takes that controller. The username set here is what the requests carry as
    // display_name, hence "ann" in the expected bodies.
    explicit TeamFixture(bool signedIn = true, bool allowSkip = true)
    {
        if (signedIn)
            world.signIn(QStringLiteral("u1"));
        world.teams();
        controller = &world.restored();
        controller->setUsername(QStringLiteral("ann"));
        // The callback captures this, so the fixture must stay where it was built: a copy or a
        // move would leave the page counting in the old object.
        page = world.show(new TeamSetupPage(
            *controller, [this] { ++done; }, allowSkip));
    }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(page, name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(page, name); }
    // A hidden label counts as no error, whatever text it still holds, so comparing with QString()
    // checks that no message is on screen.
    QString error() const
    {
        QLabel *label = child<QLabel>(page, "teamSetupError");
        return label->isVisible() ? label->text() : QString();
    }
    void toCreate() { button("teamToCreate")->click(); }
    QJsonObject lastBody(const QString &path) const
    {
        const auto requests = world.auth.backend.requestsTo("POST", path);
        return requests.isEmpty() ? QJsonObject() : requests.last().json().object();
    }
};

} // namespace

// Each test function builds its own TeamFixture, and Qt Test calls it once per row of its _data
// function, so request counts and done start from zero for every row.
class TstTeamSetupPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinSendsTheCodeUpperCasedAndTrimmed()
    {
        TeamFixture f;
        // The team has two codes: "ABC123" is the one to type, while addTeam returns the team
        // code, which the controller must report after the join.
        const QString code =
            f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"), QStringLiteral("ABC123"));
        // Typed in lower case: shown in capitals at once, as a capitals keyboard would.
        QTest::keyClicks(f.field("teamJoinCode"), QStringLiteral("  abc123 "));
        // Typing changes only the case. The spaces stay in the field and are removed when the
        // request is built, as the body below shows.
        QCOMPARE(f.field("teamJoinCode")->text(), QStringLiteral("  ABC123 "));
        // Either sign of a monospace font is accepted, the style hint or the fixed-pitch flag.
        QVERIFY(f.field("teamJoinCode")->font().styleHint() == QFont::Monospace
                || f.field("teamJoinCode")->font().fixedPitch());
        // Enter in the field joins, as the button does.
        QTest::keyClick(f.field("teamJoinCode"), Qt::Key_Return);
        // Checked before waiting for the answer, so the button must already be disabled while the
        // first join is pending and a second click cannot send another.
        QVERIFY(f.page->isBusy());
        QVERIFY(!f.button("teamJoinButton")->isEnabled());
        QTRY_COMPARE(f.done, 1);
        // The raw bytes are compared, so the order of the keys counts as well as their values.
        QCOMPARE(f.world.auth.backend.requestsTo("POST", QStringLiteral("/api/teams/join")).last().body,
                 QByteArray("{\"join_code\":\"ABC123\",\"display_name\":\"ann\"}"));
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Gear Heads"));
        QCOMPARE(f.controller->currentTeam()->teamCode, code);
        QVERIFY(f.page->isBusy()); // the host moves on
    }

    void createSendsNameAndNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("body");
        // The number is text in the request and is trimmed: " 9001 " goes out as "9001". An empty
        // one is still sent, as "", and the key is not left out.
        QTest::newRow("with a number")
            << " 9001 " << QByteArray("{\"name\":\"Robo Raptors\",\"team_number\":\"9001\",\"display_name\":\"ann\"}");
        QTest::newRow("empty number allowed")
            << "" << QByteArray("{\"name\":\"Robo Raptors\",\"team_number\":\"\",\"display_name\":\"ann\"}");
    }
    void createSendsNameAndNumber()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, body);
        TeamFixture f;
        f.toCreate();
        f.field("teamName")->setText(QStringLiteral("  Robo Raptors "));
        f.field("teamNumber")->setText(number);
        f.button("teamCreateButton")->click();
        QTRY_COMPARE(f.done, 1);
        QCOMPARE(f.world.auth.backend.requestsTo("POST", QStringLiteral("/api/teams/create")).last().body, body);
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Robo Raptors"));
        // Whoever creates a team owns it; a member who joins by code becomes a scout, as
        // createdTeamCanBeJoined checks.
        QCOMPARE(f.controller->role(), AppRole::owner);
    }

    // A guest gets the controller's sign-in text, nothing is sent, and "Skip for now" still works.
    void guestIsAskedToSignIn_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("expected");
        QTest::newRow("join") << false << "Sign in to join a team";
        QTest::newRow("create") << true << "Sign in to create a team";
    }
    void guestIsAskedToSignIn()
    {
        QFETCH(bool, create);
        QFETCH(QString, expected);
        // Only signedIn is false here. allowSkip keeps its default of true, which the click on
        // teamSkip below depends on.
        TeamFixture f(false);
        if (create) {
            f.toCreate();
            f.field("teamName")->setText(QStringLiteral("Robo Raptors"));
            f.button("teamCreateButton")->click();
        } else {
            f.field("teamJoinCode")->setText(QStringLiteral("ABC123"));
            f.button("teamJoinButton")->click();
        }
        // The text comes from the controller, so it is waited for; the page's own messages in the
        // blank-input test must be there as soon as the click returns.
        QTRY_COMPARE(f.error(), expected);
        QVERIFY(!f.page->isBusy());
        QCOMPARE(f.world.teamRequests(), 0);
        QCOMPARE(f.done, 0);
        // Skipping runs the same callback as a successful join, so done goes from 0 to 1 although
        // there is no team. A host has to ask the controller which of the two happened.
        f.button("teamSkip")->click();
        QCOMPARE(f.done, 1);
        QVERIFY(!f.controller->currentTeam());
    }

    void blankInputShowsThePagesOwnMessage_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty code") << false << ""
                                    << "Enter a join code";
        QTest::newRow("spaces code") << false << "   "
                                     << "Enter a join code";
        QTest::newRow("empty name") << true << ""
                                    << "Team name is required";
        QTest::newRow("spaces name") << true << "   "
                                     << "Team name is required";
    }
    void blankInputShowsThePagesOwnMessage()
    {
        QFETCH(bool, create);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TeamFixture f;
        if (create) {
            f.toCreate();
            f.field("teamName")->setText(text);
            // The number is filled in so that the blank name is the only possible reason for the
            // message.
            f.field("teamNumber")->setText(QStringLiteral("9001"));
            f.button("teamCreateButton")->click();
        } else {
            f.field("teamJoinCode")->setText(text);
            f.button("teamJoinButton")->click();
        }
        // Compared without waiting: the page has to reject blank input inside the click itself.
        QCOMPARE(f.error(), expected);
        QVERIFY(!f.page->isBusy());
        // Lets the event loop run for a moment, so that a request sent by mistake would reach the
        // backend and be counted.
        QTest::qWait(50);
        QCOMPARE(f.world.teamRequests(), 0);
    }

    void serverRefusalShowsItsDetail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // Status 200 does not mean success: "success": false makes it a refusal, and its detail is
        // shown. With status 500 the detail is ignored, so "boom" gives the general text.
        QTest::newRow("detail") << QByteArray("{\"success\":false,\"detail\":\"Team is full\"}") << 200
                                << "Team is full";
        QTest::newRow("no detail") << QByteArray("{\"success\":false}") << 200 << "Failed to join team";
        QTest::newRow("server error") << QByteArray("{\"detail\":\"boom\"}") << 500 << "Failed to join team";
    }
    void serverRefusalShowsItsDetail()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, expected);
        TeamFixture f;
        // The queued reply answers the join, so no team with this code has to exist. It must be
        // queued before the click that sends the request.
        f.world.backend().queueReply("POST", QStringLiteral("/api/teams/join"), ScriptedReply::json(status, reply));
        f.field("teamJoinCode")->setText(QStringLiteral("ABC123"));
        f.button("teamJoinButton")->click();
        QTRY_COMPARE(f.error(), expected);
        QVERIFY(!f.page->isBusy());
        QVERIFY(f.button("teamJoinButton")->isEnabled());
        // The code stays in the field after a refusal, so the member can try again without typing
        // it anew.
        QCOMPARE(f.field("teamJoinCode")->text(), QStringLiteral("ABC123"));
        QCOMPARE(f.done, 0);
        // Switching the mode clears the message and keeps every field.
        f.toCreate();
        QCOMPARE(f.page->mode(), TeamSetupPage::Mode::create);
        QCOMPARE(f.error(), QString());
        f.button("teamToJoin")->click();
        QCOMPARE(f.field("teamJoinCode")->text(), QStringLiteral("ABC123"));
    }

    // The switch hides the button it was made with: the focus goes to the first field of the mode
    // shown, so what the member types next lands there, both ways, on the page and in the sheet.
    void switchingModesFocusesTheFirstField_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("page") << false;
        QTest::newRow("sheet") << true;
    }
    void switchingModesFocusesTheFirstField()
    {
        QFETCH(bool, sheet);
        installKeyboardFocus(*qApp);
        TeamFixture f(true, !sheet);
        f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"), QStringLiteral("ABC123"));
        // Lookups start at root because the sheet has its own set of widgets with the same object
        // names as the page; f.field() would search from the page instead.
        QWidget *root = f.page;
        if (sheet)
            root = TeamSetupPage::showAsSheet(f.page, *f.controller);
        f.page->window()->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks need this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.page->window()));
        // Puts the focus on the button first, as tabbing to it would, so that the test sees the
        // focus leave a button that is about to be hidden.
        const auto press = [root](const char *button, Qt::Key key) {
            auto *b = root->findChild<QPushButton *>(QLatin1String(button));
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, key);
        };
        const auto field = [root](const char *name) { return root->findChild<QLineEdit *>(QLatin1String(name)); };
        press("teamToCreate", Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field("teamName"));
        // The keys go to whatever widget has the focus, not to a named field, so the next check
        // proves that typing really lands in teamName.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Robo"));
        QCOMPARE(field("teamName")->text(), QStringLiteral("Robo"));
        press("teamToJoin", Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), field("teamJoinCode"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc123"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The comparison is repeated until the join is answered, and until then there may be no
        // current team, so the name is read only when there is one.
        QTRY_COMPARE(f.controller->currentTeam() ? f.controller->currentTeam()->name : QString(),
                     QStringLiteral("Gear Heads"));
    }

    // The sheet: no skip, a join closes it, dismissing calls nothing.
    void sheetClosesOnSuccess()
    {
        TeamFixture f(true, true);
        f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"), QStringLiteral("ABC123"));
        // QPointer turns null when the sheet is deleted, so waiting for !sheet checks that it is
        // destroyed and not merely hidden.
        QPointer<BottomSheet> sheet = TeamSetupPage::showAsSheet(f.page, *f.controller);
        QVERIFY(sheet && sheet->isVisible());
        // The page beneath was built with allowSkip true, so this shows that the sheet leaves the
        // button out by itself.
        QVERIFY(!sheet->findChild<QPushButton *>(QStringLiteral("teamSkip")));
        QCOMPARE(sheet->options().cornerRadius, 20);
        sheet->findChild<QLineEdit *>(QStringLiteral("teamJoinCode"))->setText(QStringLiteral("abc123"));
        sheet->findChild<QPushButton *>(QStringLiteral("teamJoinButton"))->click();
        QTRY_VERIFY(!sheet);
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Gear Heads"));

        QPointer<BottomSheet> second = TeamSetupPage::showAsSheet(f.page, *f.controller);
        second->dismiss();
        QTRY_VERIFY(!second);
        // The one request is the join from the first sheet; opening and dismissing the second
        // added none.
        QCOMPARE(f.world.teamRequests(), 1);
    }

    // Escape (or a tap outside) while the join is on its way asks nothing and closes nothing:
    // closing would not call the join back. Its answer closes the sheet as any success does.
    void aJoinOnItsWayKeepsTheSheet()
    {
        TeamFixture f(true, true);
        f.world.teams().addTeam(QStringLiteral("Gear Heads"), QStringLiteral("254"), QStringLiteral("ABC123"));
        QPointer<BottomSheet> sheet = TeamSetupPage::showAsSheet(f.page, *f.controller);
        sheet->findChild<QLineEdit *>(QStringLiteral("teamJoinCode"))->setText(QStringLiteral("abc123"));
        // Set before the click, so that the join's answer is held back. Once heldAnswers() is 1
        // the request has reached the backend and the sheet is surely waiting.
        f.world.auth.backend.holdAnswers(
            [](const RecordedRequest &request) { return request.path == QLatin1String("/api/teams/join"); });
        sheet->findChild<QPushButton *>(QStringLiteral("teamJoinButton"))->click();
        QTRY_COMPARE(f.world.auth.backend.heldAnswers(), 1);

        // Without an active window there is no focus widget, and the key then goes to the sheet
        // itself. dismiss() follows, so both ways of closing are tried.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
        sheet->dismiss();
        // Gives a delayed close or deletion time to happen; checking the pointer at once could
        // pass too early.
        QTest::qWait(50);
        QVERIFY(sheet);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<ConfirmDialog *>(w) || !w->isVisible(), "a question was asked");

        f.world.auth.backend.releaseAnswers();
        QTRY_VERIFY(!sheet);
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Gear Heads"));
    }

    // The stand-in keeps state: the code of a team one member created lets another join it.
    void createdTeamCanBeJoined()
    {
        TeamFixture f;
        f.toCreate();
        f.field("teamName")->setText(QStringLiteral("Robo Raptors"));
        f.field("teamNumber")->setText(QStringLiteral("9001"));
        f.button("teamCreateButton")->click();
        QTRY_COMPARE(f.done, 1);
        // Copied before the logout, while ann's team is still the current one.
        const QString code = f.controller->currentTeam()->teamCode;
        QVERIFY(!code.isEmpty());

        f.world.auth.standIn.addAccount(QStringLiteral("bo"), QStringLiteral("secret"), QString(),
                                        QStringLiteral("u2"));
        // Both accounts use the same world, so the team created by ann is still there when bo
        // signs in.
        runTask(f.world.auth.auth.logout());
        QCOMPARE(runTask(f.world.auth.auth.login(QStringLiteral("bo"), QStringLiteral("secret"))).type,
                 AuthResultType::success);
        f.controller->setUsername(QStringLiteral("bo"));
        // Calls the controller directly, without the field that turns input into capitals, so a
        // lower-case code has to work here too. An empty optional means the join gave no error
        // text.
        QCOMPARE(runTask(f.controller->joinTeam(f.controller->sessionWork(), code.toLower())),
                 std::optional<QString>());
        QCOMPARE(f.controller->currentTeam()->name, QStringLiteral("Robo Raptors"));
        QCOMPARE(f.controller->role(), AppRole::scout);
        QCOMPARE(f.world.teams().member(QStringLiteral("u2"))->joinCode, code);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TstTeamSetupPage)
#include "tst_team_setup_page.moc"
