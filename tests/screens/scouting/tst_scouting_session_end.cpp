// What a member typed into the scouting forms ends with their session: signing out from the
// drawer while the Scouting page is shown, through the real frame, leaves no form and no kept
// draft for the next member on the device.
#include "app/app_frame.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_page.h"
#include "scouting_world.h"
#include "widgets/scouting/match_inputs_editor.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

// The frame is driven only through its widgets, so the test covers the whole path from the
// drawer's button to the scope that holds the drafts.
class TstScoutingSessionEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signOutEndsTheTypedForms()
    {
        ScoutingWorld world;
        AppController &controller = world.restored();
        // Onboarding is completed before the frame is built, because the cast of pageWidget() to
        // Shell below succeeds only once the frame has moved past it.
        controller.completeOnboarding(controller.sessionWork());
        AppFrame frame(controller, world.services());
        frame.resize(900, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto *shell = qobject_cast<Shell *>(frame.pageWidget());
        QVERIFY(shell);
        shell->openDrawer();
        DrawerItem *scouting = nullptr;
        for (int i = 0; i < shell->drawer()->destinationCount(); ++i)
            if (shell->drawer()->destination(i)->label() == QLatin1String("Scouting"))
                scouting = shell->drawer()->destination(i);
        QVERIFY(scouting);
        scouting->click();
        // Looks the page up afresh on each call and keeps no pointer, so the same lambda can poll
        // for the page to appear and, after the sign-out, for it to be gone.
        auto page = [&frame] { return frame.findChild<ScoutingPage *>(); };
        QTRY_VERIFY(page() && page()->matchForm() && page()->pitForm());
        // The editor's whole value is read, changed in one field and set back, so the notes are
        // the only difference from what the form already held.
        MatchInputs typed = page()->matchForm()->editor()->inputs();
        typed.notes = QStringLiteral("slow intake");
        page()->matchForm()->editor()->setInputs(typed);
        typeInto(page()->pitForm()->teamField(), QStringLiteral("1678"));
        QVERIFY(page()->matchForm()->hasTypedContent() && page()->pitForm()->hasTypedContent());
        // The drafts' key is copied while a team is still set. currentTeam() is dereferenced here,
        // and after the sign-out it could no longer be relied on.
        const DraftTeam team{controller.currentTeam()->id, controller.currentTeam()->teamNumber};

        shell->openDrawer();
        shell->drawer()->findChild<QPushButton *>(QStringLiteral("drawerSignOut"))->click();
        // What was typed is asked about first, then the sign-out's own question.
        QDialog *discard = nullptr;
        // The assignment sits inside the condition because QTRY_VERIFY evaluates it again on each
        // poll, so the pointer is looked up anew until the dialog is there and visible.
        QTRY_VERIFY((discard = frame.findChild<QDialog *>(QStringLiteral("confirmDialog"))) && discard->isVisible());
        QCOMPARE(discard->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Discard changes?"));
        // The two questions come one after the other: the sign-out's own dialog must not exist
        // until the discard has been accepted.
        QVERIFY(!frame.findChild<QDialog *>(QStringLiteral("signOutDialog")));
        discard->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = frame.findChild<QDialog *>(QStringLiteral("signOutDialog"))) && dialog->isVisible());
        dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
        QTRY_COMPARE(frame.page(), AppFrame::Page::onboarding);
        QTRY_VERIFY(!page());

        // A page that is gone does not prove its drafts are gone, since those are kept by the
        // frame's scope. Both kinds are asked for under the team key saved above.
        ScoutingDrafts &drafts = ScoutingDrafts::of(*frame.scope());
        QVERIFY(!drafts.takeMatch(team, QStringLiteral("EV")));
        QVERIFY(!drafts.takePit(team, QStringLiteral("EV")));
    }
};

QTEST_MAIN(TstScoutingSessionEnd)
#include "tst_scouting_session_end.moc"
