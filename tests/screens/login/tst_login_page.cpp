// The sign-in page against the stand-in: sign-in and registration, the texts of every failure,
// the field rules, the mode switch, the terms box, Google on the desktop and the guest choice.
#include "first_run_world.h"
#include "keyboard_walk.h"

#include "screens/login/login_page.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/sign_out.h"

#include <QCheckBox>
#include <QDialog>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kEmail = QStringLiteral("ann.lee@example.org");

// A platform that offers Google sign-in (the member cancels it).
class OfferedGoogle final : public GoogleSignIn {
public:
    // The coroutines in this class contain no co_await, so they run to their end without going
    // back to the event loop, and no outside service is involved.
    QCoro::Task<std::optional<QString>> prepare() override { co_return std::nullopt; }
    bool canSignInWithinApp() const override { return true; }
    QCoro::Task<GoogleSignInOutcome> signIn() override
    {
        // Cancelled is neither a success nor an error. The Google test relies on this to show that
        // the page then stays open without a message.
        co_return GoogleSignInOutcome{GoogleSignInOutcome::Kind::cancelled, {}, {}};
    }
    QCoro::Task<void> signOut() override { co_return; }
};

// The world is the first member, so it is built before the page and destroyed after the other
// members. The page's callback captures this, so a fixture has to stay where it was built; the
// tests keep it as a local variable.
struct LoginFixture {
    FirstRunWorld world;
    AppController *controller = nullptr;
    // Not owned here: the layout gives the page to the world's window, which deletes it. A test
    // may delete it earlier, since a QObject takes itself out of its parent.
    LoginPage *page = nullptr;
    // A count rather than a flag, so that a second onDone call would show up as 2.
    int done = 0;

    explicit LoginFixture(bool allowGuest = false, std::unique_ptr<GoogleSignIn> google = nullptr)
        : world(std::move(google))
    {
        // Tests that sign in as ann with the password secret use this account; its user id is u1.
        world.auth.standIn.addAccount(QStringLiteral("ann"), QStringLiteral("secret"), kEmail, QStringLiteral("u1"));
        controller = &world.restored();
        page = world.show(new LoginPage(world.scope(), allowGuest, [this] { ++done; }));
    }

    // child() throws when the name is not found, so the result is never null. Tests that expect a
    // widget to be absent call findChild instead.
    QLineEdit *field(const char *name) const { return child<QLineEdit>(page, name); }
    QLabel *label(const char *name) const { return child<QLabel>(page, name); }
    // Gives the text the member can see. A hidden label counts as empty whatever text it still
    // holds, and isVisible() is also false when a parent is hidden, as with the confirmation's
    // message while signing in.
    QString message(const char *name) const
    {
        QLabel *l = label(name);
        return l->isVisible() ? l->text() : QString();
    }
    QString error() const { return message("loginError"); }
    // Sets all three fields, including a confirmation that is hidden in sign-in mode. Leaving out
    // the last argument empties it. Call it after a mode switch, which clears both passwords.
    void fill(const QString &identifier, const QString &password, const QString &confirmation = QString())
    {
        field("loginIdentifier")->setText(identifier);
        field("loginPassword")->setText(password);
        field("loginConfirm")->setText(confirmation);
    }
    // Works in both directions, because it waits for a mode other than the one it started from and
    // for the switch to end. A failing QVERIFY here leaves only this helper: the test is marked as
    // failed, but its remaining lines still run.
    void switchMode()
    {
        const LoginMode before = page->mode();
        page->toggleMode();
        QVERIFY(QTest::qWaitFor([this, before] { return page->mode() != before && !page->isSwitchingMode(); }, 3000));
    }
    // Goes through the tab as a member would, where switchMode() calls the page directly. Both end
    // with the switch finished, so fields filled afterwards keep their text.
    void toCreateMode()
    {
        child<QPushButton>(page, "loginCreateTab")->click();
        QVERIFY(QTest::qWaitFor([this] { return page->mode() == LoginMode::createAccount && !page->isSwitchingMode(); },
                                3000));
    }
    // Needs create mode, where the box is on show. It returns the result instead of checking it,
    // so that a QVERIFY in the caller can end the test itself. answerTerms() returns once the
    // sheet is gone, and only then is the page's state read.
    bool acceptTerms()
    {
        child<QCheckBox>(page, "loginTermsBox")->click();
        return world.answerTerms("legalAccept") && page->termsAccepted();
    }
    // click() does nothing on a disabled button, so a submit while the page is busy has no effect.
    void submit() { child<QPushButton>(page, "loginSignIn")->click(); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner named with
// _data runs once for each row that partner adds.
class TstLoginPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // After a sign-in: the user name from the e-mail (or the identifier), a sync, onDone once.
    void signInSetsUserNameAndSyncs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accountEmail");
        QTest::addColumn<QString>("expected");
        QTest::newRow("e-mail known") << "ann" << kEmail << "ann.lee";
        // Without an e-mail the name falls back to what was typed, so "  bo  " must give bo
        // without the spaces.
        QTest::newRow("no e-mail: the identifier, trimmed") << "  bo  " << QString() << "bo";
        // Nothing stands before the @, so the name the test set beforehand has to survive.
        QTest::newRow("empty local part: unchanged") << "cy" << QStringLiteral("@example.org") << "previous";
    }
    void signInSetsUserNameAndSyncs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, accountEmail);
        QFETCH(QString, expected);
        LoginFixture f;
        // In the first row this adds ann a second time, with the password pw and the id u2, and it
        // is with pw that the test signs in.
        f.world.auth.standIn.addAccount(typed.trimmed(), QStringLiteral("pw"), accountEmail, QStringLiteral("u2"));
        f.controller->setUsername(QStringLiteral("previous"));
        // GET and POST are added up, so the test does not depend on which of them a sync uses. The
        // count is taken before signing in and compared as a difference.
        const int syncsBefore = f.world.requestsTo("GET", QStringLiteral("/api/auth/sync"))
            + f.world.requestsTo("POST", QStringLiteral("/api/auth/sync"));
        f.fill(typed, QStringLiteral("pw")); // any length signs in
        f.submit();
        // Checked before the event loop runs again: the page must be busy as soon as the click
        // returns, which leaves no gap for a second press.
        QVERIFY(f.page->isBusy());
        QTRY_COMPARE(f.done, 1);
        QCOMPARE(f.controller->username(), expected);
        QTRY_VERIFY(f.world.requestsTo("GET", QStringLiteral("/api/auth/sync"))
                        + f.world.requestsTo("POST", QStringLiteral("/api/auth/sync"))
                    > syncsBefore);
        QVERIFY(f.page->isBusy()); // the host closes the page
        // Pressing again changes nothing: onDone ran exactly once.
        f.submit();
        // The button is disabled while busy, so the click above cannot get through. Emitting the
        // signal directly goes round the button and tests the page's own guard against a second
        // submit.
        Q_EMIT f.field("loginPassword")->returnPressed();
        QTest::qWait(50);
        QCOMPARE(f.done, 1);
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/auth/login")), 1);
    }

    void registrationSignsIn()
    {
        LoginFixture f;
        f.toCreateMode();
        f.fill(QStringLiteral("new.member@example.org"), QStringLiteral("12345678"), QStringLiteral("12345678"));
        // Accepted after the fields were filled: opening and closing the terms must not change
        // them, as the request body below shows.
        QVERIFY(f.acceptTerms());
        f.submit();
        QTRY_COMPARE(f.done, 1);
        QCOMPARE(f.controller->username(), QStringLiteral("new.member"));
        const QJsonObject body =
            f.world.backend().requestsTo("POST", QStringLiteral("/auth/register")).at(0).json().object();
        QCOMPARE(body.value("identifier").toString(), QStringLiteral("new.member@example.org"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("12345678"));
        // The confirmation is compared on the page and stays there; the server receives the
        // password once.
        QVERIFY(!body.contains("confirmation") && !body.contains("password_confirmation"));
    }

    // Every refusal shows its text in the error box, and the page stays as it was.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray detail("{\"detail\":\"Server says no\"}");
        const QByteArray none("{}");
        // The server's detail is passed over for a 401 on sign-in: the same body that shows
        // "Server says no" with a 500 gives the fixed text here.
        QTest::newRow("login 401") << false << 401 << detail << "Invalid email, username, or password";
        QTest::newRow("login 500 detail") << false << 500 << detail << "Server says no";
        QTest::newRow("login 500 bare") << false << 500 << none << "Login failed";
        QTest::newRow("register 409 detail") << true << 409 << detail << "Server says no";
        // Without a detail, a 409 has its own text, different from the "Registration failed" of a
        // bare 500.
        QTest::newRow("register 409 bare") << true << 409 << none << "Identifier already in use";
        QTest::newRow("register 500 detail") << true << 500 << detail << "Server says no";
        QTest::newRow("register 500 bare") << true << 500 << none << "Registration failed";
        // The server did answer, but with a page instead of JSON, and that is reported like a
        // failed connection rather than as "Login failed".
        QTest::newRow("login 502 page") << false << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                        << "Network error - check your connection";
        QTest::newRow("register 502 page") << true << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                           << "Network error - check your connection";
    }
    // Puts the row's reply in place for the one path the form will use, submits a form that passes
    // the field rules, and reads the error box once the page is free again.
    void failuresShowTheirText()
    {
        QFETCH(bool, create);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        LoginFixture f;
        const QString path = create ? QStringLiteral("/auth/register") : QStringLiteral("/auth/login");
        // The first byte decides the content type: the JSON bodies start with a brace, the proxy
        // pages with '<'.
        const bool html = body.startsWith('<');
        f.world.backend().queueReply(
            "POST", path, html ? ScriptedReply::text(status, body, "text/html") : ScriptedReply::json(status, body));
        if (create) {
            f.toCreateMode();
            f.fill(kEmail, QStringLiteral("12345678"), QStringLiteral("12345678"));
            QVERIFY(f.acceptTerms());
        } else {
            // This is the fixture's valid account, so the failure can come only from the scripted
            // reply and not from a wrong password.
            f.fill(QStringLiteral("ann"), QStringLiteral("secret"));
        }
        f.submit();
        // Also rules out an accepted sign-in: after a success the page stays busy, and this wait
        // would run out.
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(f.error(), expected);
        QCOMPARE(f.done, 0);
        QVERIFY(f.world.auth.auth.isGuest());
        // The password must stay, so that trying again needs no retyping.
        QCOMPARE(f.field("loginPassword")->text(), create ? QStringLiteral("12345678") : QStringLiteral("secret"));
        QVERIFY(child<QPushButton>(f.page, "loginSignIn")->isEnabled()); // may try again
    }

    void refusedConnectionShowsNetworkError()
    {
        LoginFixture f;
        ScopedApiBase nowhere(unreachableBase());
        f.fill(QStringLiteral("ann"), QStringLiteral("secret"));
        f.submit();
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(f.error(), QStringLiteral("Network error - check your connection"));
        QCOMPARE(f.done, 0);
    }

    // The field rules, checked on submit only, and nothing is sent while one fails.
    void validationSendsNothing_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("acceptTerms");
        QTest::addColumn<QStringList>("messages"); // identifier, password, confirmation, error box
        const QString required = QStringLiteral("This Field is Required");
        const QString tooShort = QStringLiteral("Password is Too Short! (Password must be 8 characters or longer.)");
        // The empty confirmation brings no message, because signing in does not ask for one.
        QTest::newRow("sign in, all empty") << false << ""
                                            << ""
                                            << "" << false << QStringList{required, required, "", ""};
        // Spaces alone do not count as an identifier. The password x passes, since the rule of
        // eight characters holds for new accounts only.
        QTest::newRow("sign in, identifier only spaces") << false << "   "
                                                         << "x"
                                                         << "" << false << QStringList{required, "", "", ""};
        QTest::newRow("create, short password") << true << "ann"
                                                << "abc"
                                                << "abc" << true << QStringList{"", tooShort, "", ""};
        // An empty confirmation has its own message, although it also differs from the password.
        QTest::newRow("create, no confirmation")
            << true << "ann"
            << "12345678"
            << "" << true << QStringList{"", "", "Please confirm your password", ""};
        QTest::newRow("create, mismatch") << true << "ann"
                                          << "12345678"
                                          << "12345679" << true << QStringList{"", "", "Passwords do not match", ""};
        // Both the identifier and the terms fail here, but only the field's message appears. The
        // terms are looked at once the fields pass, so the error box stays empty.
        QTest::newRow("create, fields first, then terms") << true << ""
                                                          << "12345678"
                                                          << "12345678" << false << QStringList{required, "", "", ""};
        QTest::newRow("create, terms not accepted")
            << true << "ann"
            << "12345678"
            << "12345678" << false
            << QStringList{"", "", "", "You must accept the Terms of Service to create an account."};
        // Passwords are not trimmed: three spaces are a password of length 3, so the message is
        // the one for a short password, not the one for an empty field.
        QTest::newRow("create, password spaces count") << true << "ann"
                                                       << "   "
                                                       << "   " << true << QStringList{"", tooShort, "", ""};
    }
    // Brings the form into the row's state, submits once, and compares all four places for
    // messages, so a message in the wrong place fails as well as one that does not appear.
    void validationSendsNothing()
    {
        QFETCH(bool, create);
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, acceptTerms);
        QFETCH(QStringList, messages);
        LoginFixture f;
        if (create)
            f.toCreateMode();
        if (acceptTerms)
            QVERIFY(f.acceptTerms());
        // Filled last, because the mode switch above clears the passwords.
        f.fill(identifier, password, confirmation);
        f.submit();
        // Pending events run once before a plain comparison. A retrying one would accept an
        // expected empty text the first time it matched, even if a message came a moment later.
        QCoreApplication::processEvents();
        QCOMPARE(f.message("loginIdentifierMessage"), messages.at(0));
        QCOMPARE(f.message("loginPasswordMessage"), messages.at(1));
        QCOMPARE(f.message("loginConfirmMessage"), messages.at(2));
        QCOMPARE(f.error(), messages.at(3));
        QVERIFY(!f.page->isBusy());
        // A count of zero proves little if read at once, so a request that was sent by mistake
        // gets time to arrive.
        QTest::qWait(50);
        QCOMPARE(f.world.accountRequests(), 0);
    }

    // A message that no longer holds goes as the member types: a field's message once the field
    // passes (the password may settle the confirmation), the server's refusal once what was sent
    // is changed, the terms' error once they are accepted. Typing never brings a new message.
    void messagesGoOnceTheyNoLongerHold_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QStringList>("filled"); // identifier, password, confirmation
        QTest::addColumn<bool>("acceptTerms");
        QTest::addColumn<QString>("edited"); // the field typed into, or "terms"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages"); // identifier, password, confirmation, error box
        const QString tooShort = QStringLiteral("Password is Too Short! (Password must be 8 characters or longer.)");
        const QString badName = QStringLiteral("User names are 3 to 32 letters, digits, '.', '_' or '-'");
        QTest::newRow("identifier typed") << false << QStringList{"", "secret", ""} << false << "loginIdentifier" << "a"
                                          << QStringList{"", "", "", ""};
        // abc becomes abcdefgh, exactly eight characters, so the message goes. The confirmation is
        // still abc and no longer matches, but typing must not bring up that message.
        QTest::newRow("password long enough") << true << QStringList{"ann", "abc", "abc"} << true << "loginPassword"
                                              << "defgh" << QStringList{"", "", "", ""};
        // abc becomes abcd, which is still under eight, so the message stays.
        QTest::newRow("password still short") << true << QStringList{"ann", "abc", "abc"} << true << "loginPassword"
                                              << "d" << QStringList{"", tooShort, "", ""};
        // 1234567 becomes 12345678 and now equals the password.
        QTest::newRow("confirmation matched") << true << QStringList{"ann", "12345678", "1234567"} << true
                                              << "loginConfirm" << "8" << QStringList{"", "", "", ""};
        // The message belongs to the confirmation, but the edit is in the password: 12345678
        // becomes 123456789, which matches, so the other field's message has to go.
        QTest::newRow("password matched to the confirmation")
            << true << QStringList{"ann", "12345678", "123456789"} << true << "loginPassword" << "9"
            << QStringList{"", "", "", ""};
        // ab passes the page's own rules and is refused by the server for its length, so this
        // message stands in the error box. Typing c changes the name that was sent, and the
        // refusal goes.
        QTest::newRow("refused name corrected") << true << QStringList{"ab", "12345678", "12345678"} << true
                                                << "loginIdentifier" << "c" << QStringList{"", "", "", ""};
        // The password was part of the refused request, so changing it also removes the refusal.
        // It no longer equals the confirmation, which again brings no message.
        QTest::newRow("refused, password changed") << true << QStringList{"ab", "12345678", "12345678"} << true
                                                   << "loginPassword" << "9" << QStringList{"", "", "", ""};
        // The confirmation was never sent, so changing it leaves the server's refusal in place.
        // The new mismatch is not reported until the next submit.
        QTest::newRow("refused, confirmation typed") << true << QStringList{"ab", "12345678", "12345678"} << true
                                                     << "loginConfirm" << "9" << QStringList{"", "", "", badName};
        QTest::newRow("terms accepted") << true << QStringList{"ann", "12345678", "12345678"} << false << "terms"
                                        << "" << QStringList{"", "", "", ""};
    }
    // Submits a form that fails, makes one change to it, and waits for the messages to become
    // those of the row. No second submit happens, so what changes is due to the edit alone.
    void messagesGoOnceTheyNoLongerHold()
    {
        QFETCH(bool, create);
        QFETCH(QStringList, filled);
        QFETCH(bool, acceptTerms);
        QFETCH(QString, edited);
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        LoginFixture f;
        if (create)
            f.toCreateMode();
        if (acceptTerms)
            QVERIFY(f.acceptTerms());
        f.fill(filled.at(0), filled.at(1), filled.at(2));
        f.submit();
        // Rows refused by the server need this wait. Rows that stopped at a field rule were never
        // busy and pass at once.
        QTRY_VERIFY(!f.page->isBusy());
        // Reads the labels anew on each call, so the retrying comparison at the end sees changes
        // as they happen.
        const auto shown = [&f] {
            return QStringList{f.message("loginIdentifierMessage"), f.message("loginPasswordMessage"),
                               f.message("loginConfirmMessage"), f.error()};
        };
        // Without this check, a row that expects four empty texts would pass even if the submit
        // had shown nothing.
        QVERIFY2(shown().join(QString()).size() > 0, "no message to begin with");
        // Accepting the terms is the one change not made by typing. The others use key events,
        // because setText() does not emit textEdited; the keys add to the end of the text, where
        // setText() left the cursor.
        if (edited == QLatin1String("terms"))
            QVERIFY(f.acceptTerms());
        else
            QTest::keyClicks(f.field(edited.toLatin1().constData()), typed);
        QTRY_COMPARE(shown(), messages);
    }

    // The lower limit itself: abcdefgh has eight characters and must be accepted, so the rule is
    // "at least eight" and not "more than eight".
    void exactlyEightCharactersCreate()
    {
        LoginFixture f;
        f.toCreateMode();
        QVERIFY(f.acceptTerms());
        f.fill(QStringLiteral("eight@example.org"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
        f.submit();
        QTRY_COMPARE(f.done, 1);
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/auth/register")), 1);
    }

    // Leaves as much behind in create mode as it can, then switches there and back. The way back
    // shows that the values were really cleared and not just hidden with the create form.
    void modeSwitchClearsAllButIdentifier()
    {
        LoginFixture f;
        f.toCreateMode();
        QCOMPARE(f.label("loginSubtitle")->text(), QStringLiteral("Create your account"));
        QCOMPARE(child<QPushButton>(f.page, "loginSignIn")->text(), QStringLiteral("Create Account"));
        QVERIFY(f.acceptTerms());
        // abc is too short, so this first submit stops at the field rules and sends nothing. The
        // second one passes them and fails at the server, which fills the error box.
        f.fill(QStringLiteral("ann"), QStringLiteral("abc"), QStringLiteral("abd"));
        f.submit(); // a field message
        f.fill(QStringLiteral("ann"), QStringLiteral("12345678"), QStringLiteral("12345678"));
        // A bare 500 keeps the page open with a text in the error box for the switch to clear.
        f.world.backend().queueReply("POST", QStringLiteral("/auth/register"),
                                     ScriptedReply::json(500, QByteArray("{}")));
        f.submit();
        QTRY_COMPARE(f.error(), QStringLiteral("Registration failed"));

        f.switchMode();
        QCOMPARE(f.page->mode(), LoginMode::signIn);
        QCOMPARE(f.field("loginIdentifier")->text(), QStringLiteral("ann"));
        QVERIFY(f.field("loginPassword")->text().isEmpty());
        QVERIFY(f.field("loginConfirm")->text().isEmpty());
        QCOMPARE(f.error(), QString());
        QVERIFY(!f.page->termsAccepted());
        QCOMPARE(f.label("loginSubtitle")->text(), QStringLiteral("Sign in to your account"));
        // child() finds hidden widgets too, so this checks that the create-only part is out of
        // sight, not that it was deleted.
        QTRY_VERIFY(!child<QWidget>(f.page, "loginCreateOnly")->isVisible());

        f.switchMode();
        QVERIFY(!child<QCheckBox>(f.page, "loginTermsBox")->isChecked());
        QVERIFY(!f.page->termsAccepted());
        QVERIFY(f.field("loginConfirm")->text().isEmpty());
        QCOMPARE(f.field("loginIdentifier")->text(), QStringLiteral("ann"));
        // The short password's message must not come back with the form.
        QCOMPARE(f.message("loginPasswordMessage"), QString());
    }

    // The tab of the current mode does nothing.
    void currentTabDoesNothing()
    {
        LoginFixture f;
        child<QPushButton>(f.page, "loginSignInTab")->click();
        // Leaves time for a switch to begin, so the checks below would not miss one that starts
        // late.
        QTest::qWait(50);
        QVERIFY(!f.page->isSwitchingMode());
        QCOMPARE(f.page->mode(), LoginMode::signIn);
    }

    // Return means submit in the last field of a form. When signing in that is the password; when
    // creating an account the confirmation comes after it, so Return moves on instead.
    void returnInPasswordSubmitsOnlyWhenSigningIn()
    {
        LoginFixture f;
        f.fill(QStringLiteral("ann"), QStringLiteral("abc"));
        QTest::keyClick(f.field("loginPassword"), Qt::Key_Return);
        QTRY_COMPARE(f.world.requestsTo("POST", QStringLiteral("/auth/login")), 1); // 3 characters are sent
        QTRY_VERIFY(!f.page->isBusy());

        f.switchMode();
        f.fill(QStringLiteral("ann"), QStringLiteral("12345678"), QStringLiteral("12345678"));
        // The key event goes straight to the widget whether or not it has the focus. Setting the
        // focus first makes the check below show a real move from one field to the next.
        f.field("loginPassword")->setFocus();
        QTest::keyClick(f.field("loginPassword"), Qt::Key_Return);
        QTest::qWait(50);
        QVERIFY(f.field("loginConfirm")->hasFocus());
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/auth/register")), 0);
    }

    // Both forms by keyboard alone: the show-password button of each password field is the stop
    // after its field, marked, and Space shows the password.
    void showPasswordByKeyboard()
    {
        installKeyboardFocus(*qApp);
        LoginFixture f;
        f.page->window()->activateWindow();
        // Qt gives keyboard focus only within the active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.page->window()));
        // Sign-in has to come first: one page serves both passes, and the loop switches only
        // towards create mode.
        for (const bool create : {false, true}) {
            if (create)
                f.toCreateMode();
            // The walk starts from the identifier, so the first stop it is expected to reach is
            // the password.
            TabWalk walk = walkTabs(f.field("loginIdentifier"), f.page);
            QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
            // Up to Submit: past it the walk goes round to the top of the page.
            walk.stops = walk.stops.mid(0, walk.stops.indexOf(f.page->findChild<QWidget *>("loginSignIn")) + 1);
            QVERIFY2(outOfReadingOrder(walk.stops).isEmpty(), qPrintable(outOfReadingOrder(walk.stops)));
            QStringList names;
            // The show-password buttons are told apart by their parent, the field they sit in.
            // Other stops go by their object names. Each stop adds one name, so an index into
            // names is also an index into stops.
            for (QWidget *w : walk.stops)
                names.append(qobject_cast<QToolButton *>(w) && w->parentWidget() == f.field("loginConfirm")
                                 ? QStringLiteral("confirmEye")
                                 : qobject_cast<QToolButton *>(w) && w->parentWidget() == f.field("loginPassword")
                                 ? QStringLiteral("passwordEye")
                                 : w->objectName());
            const QStringList expected = create ? QStringList{"loginPassword", "passwordEye",   "loginConfirm",
                                                              "confirmEye",    "loginTermsBox", "loginSignIn"}
                                                : QStringList{"loginPassword", "passwordEye", "loginSignIn"};
            // Had the walk not reached Submit, indexOf would have given -1 and the cut above an
            // empty list, which fails here.
            QCOMPARE(names.mid(0, expected.size()), expected);
            for (const char *name : {"loginPassword", "loginConfirm"}) {
                // The confirmation is hidden when signing in, so its button is not among the
                // stops, and looking it up would give the index -1.
                if (!create && QByteArray(name) == "loginConfirm")
                    continue;
                QLineEdit *edit = f.field(name);
                QWidget *eye =
                    walk.stops.at(names.indexOf(QByteArray(name) == "loginPassword" ? "passwordEye" : "confirmEye"));
                // The reason tells Qt that the focus came by Tab, as it would from the keyboard,
                // rather than by a mouse click.
                eye->setFocus(Qt::TabFocusReason);
                QCOMPARE(focusRingTarget(), eye);
                QTest::keyClick(eye, Qt::Key_Space);
                QCOMPARE(edit->echoMode(), QLineEdit::Normal);
                // Return toggles as well as Space. The second press hides the password again, so
                // both directions are checked.
                QTest::keyClick(eye, Qt::Key_Return);
                QCOMPARE(edit->echoMode(), QLineEdit::Password);
            }
        }
    }

    // The box is ticked only by accepting; declining from the link unticks it; the flag is
    // stored on acceptance and never removed here.
    void termsBoxFollowsTheModal()
    {
        LoginFixture f;
        f.toCreateMode();
        auto *box = child<QCheckBox>(f.page, "loginTermsBox");

        // A plain check box would be ticked by this click. Here it must stay empty until the terms
        // are answered.
        box->click();
        QVERIFY(!box->isChecked()); // not before the answer
        QVERIFY(f.world.answerTerms("legalDecline"));
        QVERIFY(!box->isChecked());
        QVERIFY(!LegalWebViewModal::hasAccepted(f.world.prefs));

        box->click();
        QVERIFY(f.world.answerTerms("legalAccept"));
        // Retried, because answerTerms() waits only for the sheet to go, and the tick may follow
        // it.
        QTRY_VERIFY(box->isChecked());
        QVERIFY(LegalWebViewModal::hasAccepted(f.world.prefs));

        // The link opens the page whatever the box shows; declining unticks.
        QTest::mouseClick(f.label("loginTermsText"), Qt::LeftButton);
        // The box is ticked at this point, so the sheet can only have come from the link: clicking
        // a ticked box opens nothing, as the end of this test shows.
        QVERIFY(f.world.answerTerms("legalDecline"));
        QTRY_VERIFY(!box->isChecked());
        QVERIFY(!f.page->termsAccepted());
        QVERIFY(LegalWebViewModal::hasAccepted(f.world.prefs)); // stays as it was

        // Unticking by hand leaves the stored flag alone as well.
        box->click();
        QVERIFY(f.world.answerTerms("legalAccept"));
        QTRY_VERIFY(box->isChecked());
        box->click();
        QVERIFY(!box->isChecked());
        // Unticking needs no answer, so no sheet may open.
        QVERIFY(!f.world.legalSheet());
        QVERIFY(LegalWebViewModal::hasAccepted(f.world.prefs));
    }

    // The desktop offers no Google sign-in: neither its button nor its "or" divider shows (the
    // guest choice keeps its own). A platform that offers it shows both.
    void googleButtonOnlyWhereOffered_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("allowGuest");
        QTest::newRow("desktop") << false << false;
        QTest::newRow("desktop, onboarding") << false << true;
        QTest::newRow("offered") << true << false;
    }
    void googleButtonOnlyWhereOffered()
    {
        QFETCH(bool, offered);
        QFETCH(bool, allowGuest);
        // The conditional gives an empty pointer when Google is not offered, the same as the
        // fixture's default.
        LoginFixture f(allowGuest, offered ? std::make_unique<OfferedGoogle>() : nullptr);
        auto *google = f.page->findChild<QPushButton *>(QStringLiteral("loginGoogle"));
        // findChild is used directly because here a null result is an expected answer, where
        // child() would throw.
        QCOMPARE(google != nullptr, offered);
        QCOMPARE(f.page->findChild<QWidget *>(QStringLiteral("loginGoogleDivider")) != nullptr, offered);
        // Each offered choice brings one divider: none for the plain desktop, one for onboarding
        // through the guest choice, and one for Google.
        QCOMPARE(f.page->findChildren<LabelledDivider *>().size(), qsizetype(offered) + qsizetype(allowGuest));
        if (!offered)
            return;
        QVERIFY(google->isVisible() && google->isEnabled());
        QCOMPARE(google->text(), QStringLiteral("Continue with Google"));
        google->click(); // cancelled by the member: no message
        // Cancelling must also end the Google part's busy state, or the page would stay blocked.
        QTRY_VERIFY(!f.page->isGoogleBusy());
        QVERIFY(f.error().isEmpty());
        QCOMPARE(f.done, 0);
    }

    // Filled in to sign in again: the identifier is there and the password has the focus.
    void fillIdentifierMovesToThePassword()
    {
        // Only the text and the focus are checked; nothing is submitted. The focus is retried
        // because it depends on the window becoming active.
        LoginFixture f;
        f.page->fillIdentifier(QStringLiteral("ann.lee@example.org"));
        QCOMPARE(f.field("loginIdentifier")->text(), QStringLiteral("ann.lee@example.org"));
        QTRY_VERIFY(f.field("loginPassword")->hasFocus());
    }

    // After the server ended the session, signing in as another account asks first; kept out,
    // the page is usable again and the former account's reports stay.
    void anotherAccountAsksFirst()
    {
        LoginFixture f;
        FirstRunWorld &w = f.world;
        // A second account, with another user id than ann's, is what makes the sign-in below a
        // change of account.
        w.auth.standIn.addAccount(QStringLiteral("bo"), QStringLiteral("pw"), QString(), QStringLiteral("u2"));
        w.auth.seedOfflineCredential(QStringLiteral("u1"));
        w.signIn(QStringLiteral("u1"));
        // This ends the sessions on the server only. The client learns of it from the refused
        // renewal on the next line, which is what sets sessionEnded().
        w.auth.standIn.endAllSessions();
        QVERIFY(!runTask(w.auth.auth.renewFor(w.auth.auth.sessionWork())));
        QVERIFY(w.auth.auth.sessionEnded());
        // One unsent report of the former account gives the page something to warn about.
        runTask(f.controller->addScoutingReport(f.controller->sessionWork(), matchReport(QStringLiteral("r1"))));

        f.fill(QStringLiteral("bo"), QStringLiteral("pw"));
        f.submit();
        QDialog *dialog = nullptr;
        // The assignment inside the condition is intended, hence the double parentheses: each
        // retry looks again, and the pointer is kept for use below.
        QTRY_VERIFY((dialog = f.page->window()->findChild<QDialog *>(QStringLiteral("accountSwitchDialog"))));
        // The expected text comes from the function that builds it, for one report of the first
        // kind and none of the second. Reading the text property spares the test from knowing the
        // label's class.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(), accountSwitchMessage(UnsentReports{1, 0}));
        dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(f.done, 0);
        // Cancelling leaves the former account as it was: its session is still ended, not revived.
        QVERIFY(w.auth.auth.sessionEnded());
        QCOMPARE(f.controller->scoutingReports().size(), 1);
        QTRY_COMPARE(w.requestsTo("POST", QStringLiteral("/auth/logout")), 1); // its session ended there
    }

    void guestChoice_data()
    {
        QTest::addColumn<bool>("allowGuest");
        QTest::newRow("offered") << true;
        QTest::newRow("not offered") << false;
    }
    void guestChoice()
    {
        QFETCH(bool, allowGuest);
        LoginFixture f(allowGuest);
        auto *guest = f.page->findChild<QPushButton *>(QStringLiteral("loginGuest"));
        QCOMPARE(guest != nullptr, allowGuest);
        if (!allowGuest)
            return;
        QCOMPARE(guest->text(), QStringLiteral("Continue as Guest"));
        QCOMPARE(f.label("loginGuestHint")->text(),
                 QStringLiteral("Limited features — sync & team tools require an account"));
        guest->click();
        // Compared without waiting: with no stored session to end, the guest choice is complete
        // when the click returns.
        QCOMPARE(f.done, 1);
        // The optional tells a stored true from a key that was never written.
        QCOMPARE(f.world.prefs.getBool(QStringLiteral("guest_mode")), std::optional<bool>(true));
        QVERIFY(f.world.auth.auth.isGuest());
        QCOMPARE(f.world.accountRequests(), 0);
    }

    // A device that still holds a stored sign-in (another instance's keyring, or a deleted data
    // folder): going on as a guest ends that session first, without asking the server, and
    // nothing of the account stays: no token is used again, no team, role or report of it.
    void guestOverAStoredSession()
    {
        // The guest button exists only when the page is built to allow guests.
        LoginFixture f(true);
        FirstRunWorld &w = f.world;
        w.auth.seedOfflineCredential(QStringLiteral("u1"));
        w.signIn(QStringLiteral("u1"));
        // A sync reply that gives the account a role, three permissions and a team, so that there
        // is something of each to lose.
        const QJsonObject owner{{"role", "owner"},
                                {"permissions", QJsonArray{"sync_data", "edit_team_settings", "view_analytics"}},
                                {"team", QJsonObject{{"name", "Demo"}, {"team_number", "9042"}, {"join_code", "DEMO42"}}}};
        for (const char *method : {"GET", "POST"})
            w.backend().setReply(method, QStringLiteral("/api/auth/sync"), ScriptedReply::json(200, QJsonDocument(owner)));
        runTask(f.controller->performAuthSync(f.controller->sessionWork()));
        // These checks show that the account's state really arrived; without them the empty state
        // at the end would prove nothing.
        QVERIFY(f.controller->currentTeam());
        QCOMPARE(f.controller->role(), AppRole::owner);
        runTask(f.controller->addScoutingReport(f.controller->sessionWork(), matchReport(QStringLiteral("r1"))));
        // Requests made so far carry the account's token. Forgetting them leaves just those sent
        // from the guest choice on for the check below.
        w.backend().clearRequests();

        child<QPushButton>(f.page, "loginGuest")->click();
        // Retried, unlike in guestChoice(), because a stored session has to be ended first.
        QTRY_COMPARE(f.done, 1);

        const AuthService &auth = w.auth.auth;
        QVERIFY(auth.isGuest() && !auth.sessionEnded() && !auth.offlineAuthorized());
        // Looks into the storage itself, since a token left there could be picked up again at the
        // next start even if the service already reports a guest.
        for (const char *key : {"auth_access_token", "auth_refresh_token", "auth_user_id", "oac_token"})
            QVERIFY2(!w.auth.storage.values.contains(QString::fromLatin1(key)), key);
        QVERIFY(!f.controller->currentTeam());
        // The role falls from owner to viewer, and the permissions go back to the guest defaults
        // instead of staying as the sync set them.
        QCOMPARE(f.controller->role(), AppRole::viewer);
        QCOMPARE(f.controller->permissions(), ServerPermissions::guestDefaults());
        QVERIFY(f.controller->scoutingReports().isEmpty());
        QCOMPARE(w.prefs.getBool(QStringLiteral("guest_mode")), std::optional<bool>(true));
        // A sync asks nothing of the server, and nothing went out with the old session.
        runTask(f.controller->syncRun().kick());
        QCoreApplication::processEvents();
        // An empty authorization header on every recorded request shows that the old token went
        // nowhere, whichever path was asked for.
        for (const RecordedRequest &request : w.backend().requests())
            QVERIFY2(request.header("authorization").isEmpty(), qPrintable(request.path));
        QCOMPARE(w.requestsTo("POST", QStringLiteral("/auth/logout")), 0);
    }

    void busyDisablesEveryAction()
    {
        LoginFixture f(true);
        // A refusal rather than a success, because the page becomes usable again only after a
        // failure, and the end of the test checks that.
        ScriptedReply slow = ScriptedReply::json(401, QByteArray("{}"));
        // The delay keeps the reply away while the checks below run, so they see the page in its
        // busy state.
        slow.delay = std::chrono::milliseconds(300);
        f.world.backend().queueReply("POST", QStringLiteral("/auth/login"), slow);
        f.fill(QStringLiteral("ann"), QStringLiteral("secret"));
        f.submit();
        QVERIFY(f.page->isBusy());
        for (const char *name : {"loginSignIn", "loginGuest"})
            QVERIFY2(!child<QPushButton>(f.page, name)->isEnabled(), name);
        QVERIFY(child<QPushButton>(f.page, "loginSignIn")->text().isEmpty()); // the ring instead of the text
        QVERIFY(child<QPushButton>(f.page, "loginCreateTab")->isEnabled());   // the mode switch stays usable
        QTRY_VERIFY(!f.page->isBusy());
        QCOMPARE(child<QPushButton>(f.page, "loginSignIn")->text(), QStringLiteral("Sign In"));
        // Still one request: being busy and becoming free again must not send the form a second
        // time.
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/auth/login")), 1);
    }

    // A reply that arrives after the page was closed is dropped.
    void replyAfterCloseIsDropped()
    {
        LoginFixture f;
        ScriptedReply slow = ScriptedReply::json(401, QByteArray("{}"));
        // The reply comes after 150 ms and the test waits 400 ms, so it arrives when the page is
        // already gone but the fixture is still there.
        slow.delay = std::chrono::milliseconds(150);
        f.world.backend().queueReply("POST", QStringLiteral("/auth/login"), slow);
        f.fill(QStringLiteral("ann"), QStringLiteral("secret"));
        f.submit();
        // From here on f.page points to a deleted object, so helpers that use it must not be
        // called. The window no longer has the page as a child and will not delete it again.
        delete f.page;
        QTest::qWait(400);
        QCOMPARE(f.done, 0);
        // The request did reach the server, so it is the reply that had no effect, not a request
        // that was never sent.
        QCOMPARE(f.world.requestsTo("POST", QStringLiteral("/auth/login")), 1);
    }
};

// The application object that QTEST_MAIN creates is also the one the keyboard test reaches through
// qApp.
QTEST_MAIN(TstLoginPage)
#include "tst_login_page.moc"
