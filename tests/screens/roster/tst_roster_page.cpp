// The roster page against the stand-in: what it shows, role changes and removals through the
// member cards, and the own profile sheet with its picture upload.
#include "keyboard_walk.h"
#include "screenshots.h"
#include "../shell/shell_world.h"
#include "theme/app_theme.h"

#include "logic/roster_view.h"
#include "screens/roster/roster_member_card.h"
#include "screens/roster/roster_page.h"
#include "screens/roster/roster_profile_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/member_avatar.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A real 2x2 picture, so the avatar decodes it (made once the application exists).
QByteArray pngPicture()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(QColor(0x1E, 0x88, 0xE5));
    QByteArray bytes;
    // The buffer writes straight into `bytes` without owning it, so the array holds the whole
    // encoded picture once save() returns and must live as long as the buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers a picture request at once from `next`, with no dialog, and counts the requests, so a
// test can tell a cancelled pick from one that was never asked for.
class FakePicker : public PicturePicker {
public:
    // Empty stands for a cancelled pick. The value stays set after a pick, so a test that sets it
    // once gets the same picture on each later request.
    std::optional<PickedPicture> next;
    int calls = 0;
    QCoro::Task<std::optional<PickedPicture>> pickPicture() override
    {
        ++calls;
        // A copy: co_return of a member would move it out.
        std::optional<PickedPicture> picked = next;
        co_return picked;
    }
};

// Builds a roster entry without storing it. The username is the name in lower case, except for
// "u1", which is "ann" whatever the name, so Ann keeps a username even when her display name is
// empty.
RosterMember rosterEntry(const QString &id, const QString &name, AppRole role, int daysAgo,
                         std::optional<QString> subteam = std::nullopt)
{
    RosterMember m;
    m.id = id;
    m.username = id == QLatin1String("u1") ? QStringLiteral("ann") : name.toLower();
    m.displayName = name;
    m.role = role;
    m.subteam = subteam;
    // Counted back from the application's Clock rather than from a fixed date, so labels such as
    // "3d ago" hold on whatever day the tests run. The factor is widened to 64 bits before
    // multiplying, because a 32-bit int would overflow from 24856 days on.
    m.joinedAt = Clock::instance().now().addSecs(-qint64(daysAgo) * 86400);
    return m;
}

// What the seeded member is allowed to do. The role is set apart from this, through the
// "serverRole" preference, so a test can change the role alone.
const QStringList kAdmin = kAllViews + QStringList{"manage_roles", "manage_roster", "sync_data", "edit_own_profile"};

// Prepares preferences, test server and stored roster in the constructor, but makes no page. A
// test that needs other data rewrites the preferences or the stored roster first and calls open()
// afterwards; the helpers that look for widgets work only after open().
struct RosterWorld : ShellWorld {
    // Declared before `window` so that it is destroyed after it: the page and its sheets are gone
    // before the picker they were given.
    FakePicker picker;
    std::unique_ptr<QWidget> window;
    QPointer<RosterPage> page;

    // "u1" (Ann, an admin here and on the server), Bea (scout) and Oz (owner).
    explicit RosterWorld(bool annRegistered = true)
    {
        seedMember(kAdmin, sampleTeam());
        // Ann's role stands in three places that have to agree: this preference, the test server's
        // teammate and her roster entry below.
        prefs.setString(QStringLiteral("serverRole"), QStringLiteral("admin"));
        prefs.setString(QStringLiteral("userId"), QStringLiteral("u1"));
        prefs.setString(QStringLiteral("username"), QStringLiteral("ann"));
        standIn.addTeammate(QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("admin"));
        standIn.addTeammate(QStringLiteral("u2"), QStringLiteral("Bea"), QStringLiteral("scout"));
        standIn.addTeammate(QStringLiteral("u3"), QStringLiteral("Oz"), QStringLiteral("owner"));
        // The order here is the order of storage, which tests rely on when they address entries by
        // index: 0 is Ann, 1 is Bea, 2 is Oz. The page shows them in another order, by rank. An
        // empty display name for Ann is what makes the page offer to set up her profile.
        QList<RosterMember> roster{rosterEntry("u1", annRegistered ? "Ann" : "", AppRole::admin, 400, "Programming"),
                                   rosterEntry("u2", "Bea", AppRole::scout, 3, "Design"),
                                   rosterEntry("u3", "Oz", AppRole::owner, 800)};
        roster[0].bio = QStringLiteral("Keeps the code honest.");
        QJsonArray array;
        for (const RosterMember &m : roster)
            array.append(m.toJson());
        storeJson(QStringLiteral("roster"), array);
        picturePicker = &picker;
    }

    // Makes the page in a window of its own, without the shell, and returns once it is on screen.
    // The default size is tall enough for the role sheet to show its rows without scrolling, which
    // roleChangeAsksTheServer checks.
    RosterPage &open(QSize size = QSize(720, 900))
    {
        // Restores the session only if the test has not already done so, so that an existing
        // controller is kept.
        if (!controller)
            restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the page as its parent. `page` is a QPointer, so it turns null when the
        // window is destroyed instead of dangling.
        page = new RosterPage(scope(), window.get());
        layout->addWidget(page);
        window->resize(size);
        window->show();
        // QVERIFY cannot be used here: on failure it returns without a value, which a function
        // returning a reference does not allow. The exception ends the test before a page that is
        // not on screen is used.
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }

    // Finds the visible card of a member, or null when there is none, which the removal test uses
    // as its proof. A changed roster can replace a card, so ask again after each change instead of
    // keeping the pointer.
    MemberCard *card(const QString &id) const
    {
        // Pending show and layout events have to run first, since a new card counts only once it
        // is visible.
        QCoreApplication::processEvents();
        // A replaced card can still be a child of the page while it waits for deletion, so the id
        // alone could match two cards; visibility picks the current one.
        for (MemberCard *c : page->findChildren<MemberCard *>())
            if (c->member().id == id && c->isVisible())
                return c;
        return nullptr;
    }
    // Gives an empty string while there is no host or no message, so QTRY_COMPARE can poll it
    // before the message appears.
    QString snackText() const
    {
        SnackBarHost *host = SnackBarHost::of(window.get());
        return host && host->current() ? host->current()->text() : QString();
    }
    // Needs a message on screen; call it after snackText() has matched.
    bool snackIsError() const { return SnackBarHost::of(window.get())->current()->isError(); }
    template<typename T>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    ProfileSheet *sheet() const { return window->findChild<ProfileSheet *>(); }
    // Reads the entry back from storage, not from the controller, so a test can check both
    // separately. An id that is not stored gives a default-constructed member.
    RosterMember stored(const QString &id) const
    {
        for (const QJsonValue &v : storedArray(QStringLiteral("roster")))
            if (v.toObject().value("id").toString() == id)
                return RosterMember::fromJson(v.toObject());
        return RosterMember();
    }
    // Rows are matched by the label shown, such as "Analyst", not by the lower-case name sent to
    // the server. If no row matches, nothing is clicked and the caller's next wait fails.
    void clickRoleRow(const QString &label)
    {
        for (QWidget *row : window->findChildren<QWidget *>(QStringLiteral("roleRow")))
            if (row->property("role").toString() == label)
                QTest::mouseClick(row, Qt::LeftButton);
    }
};

QString label(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

// Each test builds its own RosterWorld, so no roster, request or window carries over to the next.
// Results that arrive through the event loop are awaited with the QTRY macros; plain checks are
// for what must already hold at that point.
class TstRosterPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme the frame applies, so sheets and cards look as in the program.
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void showsTheRosterAndItsCounts()
    {
        RosterWorld w;
        // Pictures that cannot be shown: a reply that is no picture, and a local file.
        const QString notAPicture = w.backend().baseUrl().toString() + QStringLiteral("/pics/bea.png");
        // The reply has status 200 and claims to be a PNG, so the request itself succeeds and the
        // failure comes from the body, which cannot be decoded.
        w.backend().setReply("GET", QStringLiteral("/pics/bea.png"), ScriptedReply::text(200, "<html>", "image/png"));
        QJsonArray roster = w.storedArray(QStringLiteral("roster"));
        QJsonObject bea = roster.at(1).toObject();
        bea.insert(QStringLiteral("profilePicUrl"), notAPicture);
        roster.replace(1, bea);
        QJsonObject oz = roster.at(2).toObject();
        oz.insert(QStringLiteral("profilePicUrl"), QStringLiteral("file:///etc/hostname"));
        roster.replace(2, oz);
        // Has to happen before open(), so that the page already finds the changed addresses when
        // it is built.
        w.storeJson(QStringLiteral("roster"), roster);
        RosterPage &page = w.open();
        // Waiting for the recorded failure matters: before it, an avatar without a picture could
        // just mean that the reply had not arrived yet.
        QTRY_VERIFY(w.avatars.hasFailed(notAPicture));
        QTRY_COMPARE(w.card("u2")->findChild<MemberAvatar *>()->initial(), QStringLiteral("B"));
        QVERIFY(!w.card("u2")->findChild<MemberAvatar *>()->showsPicture());
        QVERIFY(!w.card("u3")->findChild<MemberAvatar *>()->showsPicture());
        QCOMPARE(label(&page, "memberCount"), QStringLiteral("3"));
        QCOMPARE(label(&page, "rosterCount"), QStringLiteral("3 members"));
        QVERIFY(page.findChild<QWidget *>("yourCard"));
        // Owner first, then the admin and the scout.
        QStringList order;
        // findChildren follows the object tree, not the position on screen, so this check also
        // counts on the cards being created in the order they are shown.
        for (MemberCard *c : page.findChildren<MemberCard *>())
            order.append(c->member().id);
        QCOMPARE(order, (QStringList{"u3", "u1", "u2"}));
        // Bea's entry was made with 3 days, so it lies 3 × 86400 seconds before the clock's time
        // at setup. The moments that pass until the card is drawn do not reach a fourth day.
        QCOMPARE(label(w.card("u2"), "memberJoined"), QStringLiteral("3d ago"));
        saveScreenshot(w.window.get(), QStringLiteral("roster"), QStringLiteral("roster_page"));

        // A search that finds nothing: "0 members", "No results", and the header keeps counting.
        page.findChild<QLineEdit *>("rosterSearch")->setText(QStringLiteral("zzz"));
        // Read without waiting: the search has to filter within the call to setText().
        QCOMPARE(label(&page, "rosterCount"), QStringLiteral("0 members"));
        QVERIFY(page.findChild<QWidget *>("rosterEmpty"));
        QCOMPARE(label(&page, "memberCount"), QStringLiteral("3"));
        page.findChild<QLineEdit *>("rosterSearch")->clear();

        // The role chip filters, a second tap clears.
        page.toggleRoleFilter(AppRole::scout);
        // Bea is the only scout of the three, which also covers the singular "member".
        QCOMPARE(label(&page, "rosterCount"), QStringLiteral("1 member"));
        QVERIFY(page.findChild<QWidget *>("clearFilterButton")->isVisible());
        page.toggleRoleFilter(AppRole::scout);
        QCOMPARE(label(&page, "rosterCount"), QStringLiteral("3 members"));

        // Own card: no actions; the owner's card, to an admin: neither a role change nor a removal.
        w.card("u1")->setExpanded(true);
        // The card is expanded before looking for the button, so its absence means that the action
        // is not offered, not that the card is still closed.
        QVERIFY(!w.card("u1")->findChild<QWidget *>("changeRoleButton"));
        w.card("u3")->setExpanded(true);
        QVERIFY(!w.card("u3")->findChild<QWidget *>("changeRoleButton"));
        QVERIFY(!w.card("u3")->findChild<QWidget *>("removeMemberButton"));
        w.card("u2")->setExpanded(true);
        saveScreenshot(w.window.get(), QStringLiteral("roster"), QStringLiteral("roster_expanded"));
    }

    // Names of any length fit a narrow window: cut, whole in the tooltip; the window keeps its width.
    void longNamesAreCut()
    {
        RosterWorld w;
        // The first part has 23 characters, and 41 more make 64. The long run of "x" has no place
        // to break, so wrapping cannot make it fit.
        const QString longName = QStringLiteral("Bartholomew-Maximilian ") + QString(41, QLatin1Char('x'));
        QCOMPARE(longName.size(), 64);
        QJsonArray roster = w.storedArray(QStringLiteral("roster"));
        // Only Ann and Bea get the long name. Oz keeps his short one for the opposite check at the
        // end.
        for (int i : {0, 1}) {
            QJsonObject member = roster.at(i).toObject();
            member.insert(QStringLiteral("displayName"), longName);
            roster.replace(i, member);
        }
        w.storeJson(QStringLiteral("roster"), roster);
        w.prefs.setString(QStringLiteral("username"), longName);
        w.open(QSize(480, 700));
        w.card("u2")->setExpanded(true);
        QCoreApplication::processEvents();
        // A layout does not let its window become narrower than its minimum, so one label
        // demanding its full text would push this above 480. The actual value is printed on
        // failure.
        QVERIFY2(w.window->minimumSizeHint().width() <= 480, qPrintable(QString::number(w.window->minimumSizeHint().width())));
        QCOMPARE(w.window->width(), 480);
        for (ElidedLabel *title : {w.card("u2")->findChild<ElidedLabel *>(QStringLiteral("memberTitle")),
                                   w.window->findChild<ElidedLabel *>(QStringLiteral("yourName"))}) {
            // The pointer is tested first, so a title that cannot be found fails the test instead
            // of crashing it.
            QVERIFY(title && title->isElided());
            QCOMPARE(title->toolTip(), longName);
        }
        // A name that fits has no tooltip.
        auto *oz = w.card("u3")->findChild<ElidedLabel *>(QStringLiteral("memberTitle"));
        QVERIFY(!oz->isElided());
        QVERIFY(oz->toolTip().isEmpty());
    }

    // Seen by an Admin, Bea's card ends with a divider over her actions; the Owner's, which
    // offers none, ends at "Role" with no divider under it.
    void aDividerOnlyOverActions()
    {
        RosterWorld w;
        w.open();
        for (const auto &[id, acts] : {std::pair{QStringLiteral("u2"), true}, std::pair{QStringLiteral("u3"), false}}) {
            MemberCard *card = w.card(id);
            card->setExpanded(true);
            // One comparison covers both cases: the divider has to exist for Bea and be absent for
            // Oz, and the next line ties the presence of buttons to the same flag.
            QCOMPARE(card->findChild<QWidget *>(QStringLiteral("actionsDivider")) != nullptr, acts);
            QCOMPARE(card->findChildren<QPushButton *>().isEmpty(), !acts);
        }
    }

    void roleChangeAsksTheServer()
    {
        RosterWorld w;
        w.open();
        w.card("u2")->setExpanded(true);
        w.card("u2")->findChild<QPushButton *>("changeRoleButton")->click();
        QTRY_VERIFY(w.window->findChild<QWidget *>("roleSheet"));
        // A tall window shows every role without scrolling.
        QTRY_COMPARE(w.window->findChild<QScrollArea *>("roleRows")->verticalScrollBar()->maximum(), 0);
        saveScreenshot(w.window.get(), QStringLiteral("roster"), QStringLiteral("role_sheet"));
        w.clickRoleRow(QStringLiteral("Analyst"));
        QTRY_COMPARE(w.snackText(), QStringLiteral("Bea → Analyst"));
        QCOMPARE(w.stored("u2").role, AppRole::analyst);
        // Index 1 is Bea because the controller keeps the stored order; on the page the Owner and
        // the Admin stand before her.
        QCOMPARE(w.controller->roster().at(1).role, AppRole::analyst);
        const auto puts = w.backend().requestsTo("PUT", QStringLiteral("/api/roster/u2/role"));
        QCOMPARE(puts.size(), 1);
        // The server receives the lower-case role name, while the message shows the label
        // "Analyst".
        QCOMPARE(puts.first().jsonObject()->value("role").toString(), QStringLiteral("analyst"));
        QVERIFY(w.loadingTasks.tasks().isEmpty());

        // Refused: the message says why, in the server's words, and nothing changes.
        w.backend().setReply("PUT", QStringLiteral("/api/roster/u2/role"),
                             ScriptedReply::detail(403, "Only a higher role can change this member's role"));
        // The card is looked up and opened again, since the successful change altered Bea's entry
        // and her earlier card may have been replaced.
        w.card("u2")->setExpanded(true);
        w.card("u2")->findChild<QPushButton *>("changeRoleButton")->click();
        QTRY_VERIFY(w.window->findChild<QWidget *>("roleSheet"));
        w.clickRoleRow(QStringLiteral("Viewer"));
        // The server's sentence comes without a full stop and the message ends with one, so the
        // page completes the sentence itself.
        QTRY_COMPARE(w.snackText(),
                     QStringLiteral("Bea's role was not changed: Only a higher role can change this member's role."));
        QVERIFY(w.snackIsError());
        // Analyst is the result of the first half of the test, so this shows that the refused
        // change left the last accepted role alone, in storage and in the controller.
        QCOMPARE(w.stored("u2").role, AppRole::analyst);
        QCOMPARE(w.controller->roster().at(1).role, AppRole::analyst);
    }

    // A role change by keys only, in a window 320 high: Enter opens Bea's card, Tab reaches Change
    // Role and Enter opens the sheet with the focus on her current role, where Enter changes
    // nothing. Every role is a stop in the order shown, with its ring; Down and Up go from role to
    // role, each scrolled into view unsqueezed, and stay at either end; Enter chooses.
    void roleChangeByKeysOnly()
    {
        // Works on the whole application, not on one window. Each test that reads the focus ring
        // calls it first.
        installKeyboardFocus(*qApp);
        RosterWorld w;
        w.open(QSize(480, 320));
        // QApplication::focusWidget() reports a widget only in the active window, so the test has
        // to wait for activation before checking any focus.
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        MemberCard *bea = w.card("u2");
        // The Tab reason makes this count as focus gained by keyboard, as it would for someone
        // tabbing to the card.
        bea->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bea, Qt::Key_Return);
        QTest::keyClick(bea, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("changeRoleButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget *sheet = nullptr;
        // The assignment inside the condition keeps the pointer from the poll that succeeded. The
        // extra parentheses show that it is meant as an assignment.
        QTRY_VERIFY((sheet = w.window->findChild<QWidget *>("roleSheet")));
        const QList<QWidget *> rows = sheet->findChildren<QWidget *>(QStringLiteral("roleRow"));
        QWidget *current = nullptr;
        QWidget *analyst = nullptr;
        for (QWidget *row : rows) {
            if (row->property("current").toBool())
                current = row;
            if (row->property("role") == QLatin1String("Analyst"))
                analyst = row;
        }
        // The later steps mean something only if this holds. A current role on the first row could
        // not be told from a sheet that simply focuses its first row, and an Analyst on the last
        // row would need no Up key to be reached.
        QVERIFY(rows.size() >= 4 && current && current != rows.first() && analyst && analyst != rows.last());
        QCOMPARE(current->property("role").toString(), QStringLiteral("Scout"));
        QTRY_COMPARE(QApplication::focusWidget(), current);
        QTRY_COMPARE(focusRingTarget(), current);
        auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("roleRows"));
        // True only when the whole row lies inside the viewport. A row that starts 10 pixels above
        // the top edge fails, even if most of it shows.
        const auto inView = [scroll](QWidget *row) {
            return scroll->viewport()->rect().contains(QRect(row->mapTo(scroll->viewport(), QPoint()), row->size()));
        };
        QTRY_VERIFY(inView(current));
        // Turns null if a key press closes the sheet and deletes the row, so the check below can
        // notice that without touching a deleted widget.
        const QPointer<QWidget> stays(current);
        for (const auto key : {Qt::Key_Return, Qt::Key_Space})
            QTest::keyClick(current, key);
        // That something does not happen cannot be polled for, so a wrongly sent request gets a
        // short time to reach the server before the count is read.
        QTest::qWait(20);
        QVERIFY(w.backend().requestsTo("PUT", QStringLiteral("/api/roster/u2/role")).isEmpty());
        // The sheet stays open with the focus where it was.
        QVERIFY(stays && !BottomSheet::of(stays)->isFinished());
        QCOMPARE(QApplication::focusWidget(), current);

        const TabWalk walk = walkTabs(rows.first(), sheet);
        // The walk does not list the widget it starts from, so the expected stops are the rows
        // from the second on.
        QCOMPARE(walk.stops, rows.mid(1));
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QVERIFY2(outOfReadingOrder(rows).isEmpty(), qPrintable(outOfReadingOrder(rows)));

        rows.first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows.first(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), rows.first());
        // This presses Down rows.size() + 1 times, although rows.size() - 1 would reach the end.
        // With 5 rows that is 6 presses where 4 are enough, so the last two push against the end
        // and have to leave the focus there.
        for (qsizetype i = 1; i < rows.size() + 2; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows.last());
        QCOMPARE(focusRingTarget(), rows.last());
        // In a window this low the rows must keep their natural height and scroll, not be pressed
        // together to fit.
        for (QWidget *row : rows)
            QVERIFY(row->height() >= row->minimumSizeHint().height());
        QVERIFY(inView(rows.last()));
        // Stopping at the first row as well keeps the loop from running on if Analyst is skipped;
        // the comparison after it then reports the failure.
        while (QApplication::focusWidget() != analyst && QApplication::focusWidget() != rows.first())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), analyst);
        QTest::keyClick(analyst, Qt::Key_Return);
        QTRY_COMPARE(w.snackText(), QStringLiteral("Bea → Analyst"));
        QCOMPARE(w.stored("u2").role, AppRole::analyst);
    }

    // A card offers a role change only on a member of a lower rank whose present role the acting
    // member can hand out (never on the owner's card, nor another admin's, to an admin), and every
    // role sheet opened by key starts on that role, with its ring, where Return sends nothing.
    void everyRoleSheetOpensOnThePresentRole_data()
    {
        QTest::addColumn<int>("acting");
        QTest::addColumn<QStringList>("changeable");
        // Ann (u1) is left out as the acting member, Oz (u3) as Owner and Di (u5) as another
        // Admin, which leaves the scout, the analyst and the viewer.
        QTest::newRow("admin") << int(AppRole::admin) << QStringList{"u2", "u4", "u6"};
        // In this row Oz is made an Admin, so everyone but Ann herself ranks below her and can be
        // changed.
        QTest::newRow("owner") << int(AppRole::owner) << QStringList{"u2", "u3", "u4", "u5", "u6"};
    }
    void everyRoleSheetOpensOnThePresentRole()
    {
        QFETCH(int, acting);
        QFETCH(QStringList, changeable);
        installKeyboardFocus(*qApp);
        RosterWorld w;
        const bool owner = AppRole(acting) == AppRole::owner;
        // Replaces the Admin role set by the constructor. It has to come before open(), and the
        // check of controller->role() further down confirms that it took effect.
        w.prefs.setString(QStringLiteral("serverRole"), appRoleName(AppRole(acting)));
        QList<RosterMember> roster{rosterEntry("u1", "Ann", AppRole(acting), 400),
                                   rosterEntry("u2", "Bea", AppRole::scout, 3),
                                   rosterEntry("u3", "Oz", owner ? AppRole::admin : AppRole::owner, 800),
                                   rosterEntry("u4", "Cy", AppRole::analyst, 20),
                                   rosterEntry("u5", "Di", AppRole::admin, 30),
                                   rosterEntry("u6", "Ed", AppRole::viewer, 40)};
        QJsonArray array;
        for (const RosterMember &m : roster)
            array.append(m.toJson());
        w.storeJson(QStringLiteral("roster"), array);
        w.open(QSize(720, 1200));
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QCOMPARE(w.controller->role(), AppRole(acting));

        QStringList offering;
        // Goes through the members in stored order, not in the order on the page, so `offering`
        // can be compared directly with the list in the test data.
        for (const RosterMember &m : roster) {
            MemberCard *card = w.card(m.id);
            QVERIFY(card);
            card->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card, Qt::Key_Return);
            QVERIFY(card->isExpanded());
            auto *change = card->findChild<QPushButton *>("changeRoleButton");
            if (!change)
                continue;
            offering.append(m.id);
            change->setFocus(Qt::TabFocusReason);
            // Opened with Space here and with Return in roleChangeByKeysOnly, so both keys are
            // covered.
            QTest::keyClick(change, Qt::Key_Space);
            QWidget *sheet = nullptr;
            QTRY_VERIFY((sheet = w.window->findChild<QWidget *>("roleSheet")));
            QWidget *current = nullptr;
            for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("roleRow")))
                if (row->property("current").toBool())
                    current = row;
            QVERIFY2(current, qPrintable(m.id));
            QCOMPARE(current->property("role").toString(), roster::roleStyle(m.role).label);
            QTRY_COMPARE(QApplication::focusWidget(), current);
            QCOMPARE(focusRingTarget(), current);
            // Return on the present role leaves the sheet open, which is why Escape has to follow.
            // If Return sent a request, the counts at the end would show it.
            QTest::keyClick(current, Qt::Key_Return);
            QTest::keyClick(current, Qt::Key_Escape);
            // The old sheet must be gone before the next card is tried, otherwise the next search
            // by name could find it again.
            QTRY_VERIFY(!w.window->findChild<QWidget *>("roleSheet"));
        }
        QCOMPARE(offering, changeable);
        // Asked for separately because u3 is not in the Admin's list, so the loop below would not
        // cover it in that row.
        QCOMPARE(w.backend().countOf("PUT", QStringLiteral("/api/roster/u3/role")), 0);
        for (const QString &id : changeable)
            QCOMPARE(w.backend().countOf("PUT", QStringLiteral("/api/roster/%1/role").arg(id)), 0);
    }

    // "Group by" opened by key highlights the grouping in use, where Return keeps it.
    void groupByMenuByKeyStartsOnTheGroupingInUse()
    {
        installKeyboardFocus(*qApp);
        RosterWorld w;
        RosterPage &page = w.open();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        auto *button = page.findChild<QToolButton *>(QStringLiteral("groupByButton"));
        // Chooses the grouping through the menu's own action, so the menu has a choice in use that
        // is not simply taken from its start.
        for (QAction *action : button->menu()->actions())
            if (action->text() == QLatin1String("Group by subteam"))
                action->trigger();
        // Three outcomes stay apart: this text if no menu opened, an empty string if one opened
        // with nothing highlighted, and otherwise the highlighted entry.
        QString seen = QStringLiteral("(no menu)");
        // Has to be set before the key press. A menu opened from a tool button runs its own event
        // loop and holds this function until it closes, so the timer reads the entry from inside
        // that loop and then closes the menu.
        QTimer::singleShot(0, [&seen] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                seen = menu->activeAction() ? menu->activeAction()->text() : QString();
                menu->close();
            }
        });
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        // Gives the timer its turn in case no menu opened, so that it runs while `seen` still
        // exists.
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringLiteral("Group by subteam"));
    }

    void removalConfirmsThenAsksTheServer()
    {
        RosterWorld w;
        w.open();
        w.card("u2")->setExpanded(true);
        w.card("u2")->findChild<QPushButton *>("removeMemberButton")->click();
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.window->findChild<ConfirmDialog *>()));
        QCOMPARE(dialog->findChild<ElidedLabel *>(QStringLiteral("confirmMessage"))->text(),
                 QStringLiteral("Remove Bea from the roster?\n\nThis can only be undone by an admin."));
        dialog->findChild<QPushButton *>("confirmAccept")->click();
        QTRY_COMPARE(w.snackText(), QStringLiteral("Bea removed"));
        // Null means that no visible card is left for Bea. The lines below check the same removal
        // in the controller, in storage and on the server, which must have been asked exactly
        // once.
        QVERIFY(!w.card("u2"));
        QCOMPARE(w.controller->roster().size(), 2);
        QCOMPARE(w.storedArray(QStringLiteral("roster")).size(), 2);
        QCOMPARE(w.backend().countOf("DELETE", QStringLiteral("/api/roster/u2")), 1);
    }

    void profileSaveSendsTheProfile()
    {
        RosterWorld w(false); // Ann's own entry has no display name yet
        RosterPage &page = w.open();
        QVERIFY(page.findChild<QWidget *>("registerBanner"));
        page.findChild<QPushButton *>("setUpProfileButton")->click();
        QTRY_VERIFY(w.sheet());
        ProfileSheet *sheet = w.sheet();
        QCOMPARE(label(sheet, "profileTitle"), QStringLiteral("Set Up Your Profile"));
        // With no display name to show, the field starts with the username.
        QCOMPARE(sheet->findChild<QLineEdit *>("profileName")->text(), QStringLiteral("ann"));

        // A blank name stores nothing.
        sheet->findChild<QLineEdit *>("profileName")->setText(QStringLiteral("   "));
        sheet->findChild<QPushButton *>("profileSave")->click();
        QTRY_COMPARE(w.snackText(), QStringLiteral("Display name is required"));
        // The refusal has to come before anything is written: storage keeps the empty name and the
        // server receives no request. The sheet stays open, so the test goes on with the same
        // pointer.
        QCOMPARE(w.stored("u1").displayName, QString());
        QCOMPARE(w.backend().countOf("PUT", QStringLiteral("/api/roster/profile")), 0);

        sheet->findChild<QLineEdit *>("profileName")->setText(QStringLiteral("  Ann Lee "));
        sheet->findChild<QPlainTextEdit *>("profileBio")->setPlainText(QString(250, 'b'));
        // The limit also holds for text set in one go, not only for typing: 250 characters go in
        // and 200 remain.
        QCOMPARE(sheet->findChild<QPlainTextEdit *>("profileBio")->toPlainText().size(), 200);
        sheet->findChild<QPlainTextEdit *>("profileBio")->setPlainText(QStringLiteral(" Hi "));
        // Blank input is ignored and does not clear the choice, so Programming from Ann's stored
        // entry stays.
        sheet->applyCustomSubteam(QStringLiteral("  "));
        QCOMPARE(sheet->subteam(), std::optional<QString>("Programming"));
        // Programming is one of the nine: no custom line.
        QVERIFY(!sheet->findChild<QWidget *>("customSubteamRow")->isVisible());
        sheet->applyCustomSubteam(QStringLiteral(" Fabrication "));
        QTRY_VERIFY(sheet->findChild<QWidget *>("customSubteamRow")->isVisible());
        sheet->findChild<QToolButton *>("clearCustomSubteam")->click();
        QCOMPARE(sheet->subteam(), std::nullopt);
        saveScreenshot(w.window.get(), QStringLiteral("roster"), QStringLiteral("profile_sheet"));
        sheet->findChild<QPushButton *>("profileSave")->click();
        // The first save, from an entry without a name, greets the member. A later save says
        // "Profile updated", as the picture test shows.
        QTRY_COMPARE(w.snackText(), QStringLiteral("Welcome to the roster, Ann Lee!"));
        QTRY_VERIFY(!w.sheet());

        const RosterMember saved = w.stored("u1");
        QCOMPARE(saved.displayName, QStringLiteral("Ann Lee"));
        QCOMPARE(saved.bio, QStringLiteral("Hi"));
        // Saving the profile must leave the role alone; the request compared below carries no role
        // either.
        QCOMPARE(saved.role, AppRole::admin);
        QCOMPARE(saved.subteam, std::nullopt);
        // Polled, unlike the stored entry above, so the test does not depend on the request having
        // reached the server by the time the sheet is gone.
        QTRY_COMPARE(w.backend().countOf("PUT", QStringLiteral("/api/roster/profile")), 1);
        const QJsonObject body = *w.backend().requestsTo("PUT", QStringLiteral("/api/roster/profile")).first().jsonObject();
        // The whole object is compared, so an additional field would fail as well. A cleared
        // subteam is sent as an explicit null, not left out, and name and bio arrive trimmed.
        QCOMPARE(body, (QJsonObject{{"display_name", "Ann Lee"}, {"bio", "Hi"}, {"subteam", QJsonValue::Null}}));
        // Now that Ann's entry has a name, her own card is shown on the page.
        QTRY_VERIFY(page.findChild<QWidget *>("yourCard"));
    }

    void pictureUploadThroughTheSheet()
    {
        RosterWorld w;
        RosterPage &page = w.open();
        page.openProfile();
        QTRY_VERIFY(w.sheet());
        ProfileSheet *sheet = w.sheet();
        QCOMPARE(label(sheet, "profileTitle"), QStringLiteral("Edit Profile"));

        // Cancelled: no message, nothing asked.
        sheet->pickImage();
        QTRY_VERIFY(!sheet->isUploading());
        // Proves that the picker really was asked. Without it, a pickImage() that did nothing
        // would pass as a cancelled pick.
        QCOMPARE(w.picker.calls, 1);
        QVERIFY(sheet->findChild<ErrorBox *>("uploadError")->message().isEmpty());

        // Refused by the storage: the message with the status; the picture stays as it was.
        w.picker.next = PickedPicture{QStringLiteral("me.png"), pngPicture(), std::nullopt};
        // The wildcard matches whatever name the upload goes to, so the test need not know it.
        w.backend().setReply("PUT", QStringLiteral("/uploads/*"), ScriptedReply::detail(403, "denied"));
        sheet->pickImage();
        // The message is built from the status code; the reply's own text "denied" does not appear
        // in it, unlike with a refused role change.
        QTRY_COMPARE(sheet->findChild<ErrorBox *>("uploadError")->message(),
                     QStringLiteral("Upload failed (403). Try again."));
        QCOMPARE(sheet->pictureAddress(), QString());
        // Without this the scripted refusal would also answer the next attempt, which has to
        // succeed.
        w.backend().clearReply("PUT", QStringLiteral("/uploads/*"));

        sheet->pickImage();
        // If the address never arrives, the failure prints the sheet's own error text, which tells
        // why the upload stopped.
        QTRY_VERIFY2(sheet->pictureAddress().startsWith(w.backend().baseUrl().toString() + "/media/avatars/"),
                     qPrintable(sheet->findChild<ErrorBox *>("uploadError")->message()));
        QVERIFY(sheet->findChild<ErrorBox *>("uploadError")->message().isEmpty());
        // This needs bytes that can really be decoded, which is why pngPicture() encodes an image
        // instead of returning arbitrary data.
        QTRY_VERIFY(sheet->findChild<MemberAvatar *>("profilePicture")->showsPicture());
        QTRY_VERIFY(w.loadingTasks.tasks().isEmpty());
        saveScreenshot(w.window.get(), QStringLiteral("roster"), QStringLiteral("profile_sheet_picture"));
        sheet->findChild<QPushButton *>("profileSave")->click();
        QTRY_COMPARE(w.snackText(), QStringLiteral("Profile updated"));
        QVERIFY(w.stored("u1").profilePicUrl.contains(QLatin1String("/media/avatars/")));
    }

    // In the running program the page sits in the shell and its cards are made when the roster
    // arrives, after the shell: every card, and every button of an opened card, is still a Tab
    // stop in the order they stand, each with its ring, and Enter opens a card.
    void keyboardInTheShell()
    {
        installKeyboardFocus(*qApp);
        RosterWorld w;
        w.restored();
        Shell &shell = w.showShell();
        // The position is looked up by id, because it depends on which tabs the member can see.
        w.navigator().setTabIndex(int(shell.visibleTabIds().indexOf(QStringLiteral("roster"))));
        auto *page = qobject_cast<RosterPage *>(shell.currentPage());
        QVERIFY(page);
        // Adds a member once the shell stands, so that cards are made after the shell's own
        // widgets. Cy has the same role as Bea, and his card is expected right after hers.
        runTask(w.controller->addRosterMember(w.controller->sessionWork(), rosterEntry("u4", "Cy", AppRole::scout, 1)));
        shell.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window()));
        // RosterWorld::card() cannot be used here: it searches the page made by open(), while this
        // page belongs to the shell.
        const auto cardOf = [page](const QString &id) {
            for (MemberCard *c : page->findChildren<MemberCard *>())
                if (c->member().id == id && c->isVisible())
                    return c;
            // The cast gives both return statements the same type, which the deduced return type
            // of a lambda requires.
            return static_cast<MemberCard *>(nullptr);
        };
        QTRY_VERIFY(cardOf("u4"));
        const auto ownCard = [page] {
            // The header and own card of earlier rebuilds wait to be deleted.
            for (QWidget *c : page->findChildren<QWidget *>(QStringLiteral("yourCard")))
                if (c->isVisible())
                    return c;
            return static_cast<QWidget *>(nullptr);
        };
        QTRY_VERIFY(ownCard());
        QWidget *menu = shell.findChild<QWidget *>(QStringLiteral("shellMenuButton"));

        TabWalk walk = walkTabs(menu);
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(QLatin1Char(' '))));
        QList<QWidget *> inPage;
        // The walk also passes the shell's own controls; only the stops inside the page are
        // compared for order.
        for (QWidget *stop : std::as_const(walk.stops))
            if (page->isAncestorOf(stop))
                inPage.append(stop);
        QVERIFY2(outOfReadingOrder(inPage).isEmpty(), qPrintable(outOfReadingOrder(inPage)));
        // The id doubles as the failure text, so a card that Tab skips is named.
        for (const char *id : {"u1", "u2", "u3", "u4"})
            QVERIFY2(inPage.contains(cardOf(id)), id);
        QVERIFY(inPage.contains(ownCard()));
        QList<QWidget *> chips;
        for (QWidget *chip : page->findChildren<QWidget *>(QStringLiteral("roleChip")))
            if (chip->isVisible())
                chips.append(chip);
        QVERIFY(!chips.isEmpty() && inPage.contains(chips.first()) && inPage.contains(chips.last()));

        // Enter on Bea's card opens it; its buttons come next, then Cy's card.
        MemberCard *bea = cardOf("u2");
        bea->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bea, Qt::Key_Return);
        QVERIFY(bea->isExpanded());
        // Tab has to enter the opened card before leaving it: first the role button, then the
        // removal button, then Cy's card.
        QTest::keyClick(bea, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("changeRoleButton"));
        QCOMPARE(focusRingTarget(), QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("removeMemberButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cardOf("u4"));
        // Reached by the keyboard, a card scrolls into view in a short window.
        shell.window()->resize(480, 320);
        // Goes back from Cy's card to Bea's removal button after the window has shrunk, so the
        // button has to be scrolled into view by gaining the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QWidget *remove = QApplication::focusWidget();
        // The roster's scroll area and the page's are checked separately: a button can be in view
        // within one and still be scrolled out of the other.
        for (const char *name : {"rosterBody", "rosterScroll"}) {
            auto *area = page->findChild<QScrollArea *>(QLatin1String(name));
            QVERIFY2(
                area->viewport()->rect().contains(QRect(remove->mapTo(area->viewport(), QPoint()), remove->size())),
                name);
        }
        // The page scrolls instead of squeezing its parts over each other.
        QCOMPARE(shell.window()->height(), 320);
        QWidget *header = page->findChild<QWidget *>(QStringLiteral("rosterHeader"));
        // QRect::bottom() is the last row inside the rectangle, so parts that just touch pass: a
        // header 100 high at y 0 ends at 99, and the card may begin at 100.
        QVERIFY(QRect(header->mapTo(page, QPoint()), header->size()).bottom() < ownCard()->mapTo(page, QPoint()).y());
    }

    void noTeamShowsOnlyTheNotice()
    {
        RosterWorld w;
        // Only the team is removed. The roster stays stored, so the missing cards below come from
        // the missing team and not from an empty roster.
        w.prefs.remove(QStringLiteral("currentTeam"));
        RosterPage &page = w.open();
        QVERIFY(page.findChild<QWidget *>("rosterNoTeam")->isVisible());
        QVERIFY(page.findChildren<MemberCard *>().isEmpty());
    }
};

// Creates the application object before any test runs, which initTestCase() and the pictures
// depend on. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file, not in a header.
QTEST_MAIN(TstRosterPage)
#include "tst_roster_page.moc"
