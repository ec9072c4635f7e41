// The demo team's owner on the stand-in backend program: the dashboard, the roster of the demo
// team, the own profile sheet with a picture uploaded and saved, the whole way through the shell.
#include "app/app_scope.h"
#include "app/navigator.h"
#include "backend_sim/demo_team.h"
#include "dev_backend_app.h"
#include "platform/picture_picker.h"
#include "screens/dashboard/dashboard_page.h"
#include "screens/roster/roster_member_card.h"
#include "screens/roster/roster_page.h"
#include "screens/roster/roster_profile_sheet.h"
#include "screens/shell/shell.h"
#include "screenshots.h"
#include "services/avatar_loader.h"
#include "stand_in_auth.h"
#include "theme/app_theme.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/member_avatar.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Signs in as the demo team's owner and follows a profile picture from the picker to the roster.
// The picker here stands in for a file dialog and hands over a picture drawn in memory, so the run
// needs neither a user nor a file. The sheet uploads that picture, saving stores it in the
// profile, and a later sync returns it with the roster. Sign-in has to come before the shell is
// built, because the first page is expected to be the dashboard of a member who has a team.
class OnePicture : public PicturePicker {
public:
    // Draws a blue disc on an amber square, encodes it as PNG and returns at once, without waiting
    // for anything.
    QCoro::Task<std::optional<PickedPicture>> pickPicture() override
    {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(QColor(0xFF, 0xA0, 0x00));
        QPainter p(&image);
        p.setBrush(QColor(0x1E, 0x88, 0xE5));
        p.drawEllipse(48, 48, 160, 160);
        // Painting has to be finished before the image is read for encoding.
        p.end();
        QByteArray bytes;
        // The buffer writes straight into bytes, which is what the result carries.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return PickedPicture{QStringLiteral("captain.png"), bytes, std::nullopt};
    }
};

} // namespace

class TstDevBackendRoster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDemoTeamsRosterAndAProfilePicture()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        DevBackendProcess server({});
        QVERIFY2(server.ready(), "the stand-in backend did not start");
        ScopedApiBase base(server.base());

        DevBackendApp app;
        AppController &controller = app.controller;
        // The loader and the picker are passed on by address, so they are declared before the
        // scope and the shell and outlive both.
        AvatarLoader avatars{QString()};
        OnePicture picker;
        const QString signedIn = app.signInAsDemoOwner();
        // An empty text means success; otherwise it is the reason, printed on failure.
        QVERIFY2(signedIn.isEmpty(), qPrintable(signedIn));
        QVERIFY(controller.currentTeam());
        QCOMPARE(controller.currentTeam()->teamNumber, QStringLiteral("9042"));
        // The same twelve members must appear as twelve cards on the roster page.
        QCOMPARE(controller.roster().size(), 12);

        AppScope scope(controller, app.services(&avatars, &picker));
        Shell shell(scope);
        shell.resize(1000, 900);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_VERIFY(qobject_cast<DashboardPage *>(shell.currentPage()));
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("dashboard")));

        scope.navigator().navigateToTab(QStringLiteral("roster"));
        QTRY_VERIFY(qobject_cast<RosterPage *>(shell.currentPage()));
        auto *page = qobject_cast<RosterPage *>(shell.currentPage());
        QTRY_COMPARE(page->findChildren<MemberCard *>().size(), 12);
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("roster")));

        page->openProfile();
        ProfileSheet *sheet = nullptr;
        // Searched from the top-level window, since the sheet need not be a child of the roster
        // page.
        QTRY_VERIFY((sheet = shell.window()->findChild<ProfileSheet *>()));
        sheet->pickImage();
        // The address is filled in once the upload has succeeded, which happens before anything is
        // saved.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->pictureAddress().isEmpty(), 20000);
        // Showing the picture is a further step after having its address, so it is waited for
        // separately.
        QTRY_VERIFY(sheet->findChild<MemberAvatar *>(QStringLiteral("profilePicture"))->showsPicture());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("profile_sheet")));
        // Uploading alone does not finish the change; the save button puts the new address into
        // the profile.
        sheet->findChild<QPushButton *>(QStringLiteral("profileSave"))->click();
        QTRY_COMPARE(SnackBarHost::of(&shell)->current()->text(), QStringLiteral("Profile updated"));

        // The next sync brings the picture back with the roster, and the own card shows it.
        runTask(controller.performAuthSync(controller.sessionWork()));
        // The member is tested before its address is read, so a poll without a current member
        // simply tries again.
        QTRY_VERIFY(controller.currentMember() && !controller.currentMember()->profilePicUrl.isEmpty());
        // The page is asked for again instead of relying on the pointer taken before the save and
        // the sync.
        page = qobject_cast<RosterPage *>(shell.currentPage());
        QTRY_VERIFY([&] {
            // The avatars are collected anew at each poll, so cards rebuilt after the sync count
            // too. One avatar with a picture is enough.
            for (MemberAvatar *a : page->findChildren<MemberAvatar *>())
                if (a->showsPicture())
                    return true;
            return false;
        }());
        QVERIFY(saveScreenshot(&shell, QStringLiteral("dev-backend"), QStringLiteral("roster_with_picture")));
        // The sync must be over before the controller and its services go out of scope.
        QVERIFY(QTest::qWaitFor([&] { return !controller.syncRun().isRunning(); }, 20000));
    }
};

// Sets up the QApplication that the shell's widgets need.
QTEST_MAIN(TstDevBackendRoster)
#include "tst_dev_backend_roster.moc"
