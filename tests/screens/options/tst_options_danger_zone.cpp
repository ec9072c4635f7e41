// The danger zone: delete all reports (paced, with progress and a retry), factory reset with and
// without an account, the hold-to-unlock tile, and signing out.
#include "options_world.h"

#include "screens/options/danger_zone.h"
#include "screens/options/hold_to_unlock_tile.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/tab_order.h"

#include <QElapsedTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QList<PitScoutingReport> pitReports(int n)
{
    QList<PitScoutingReport> list;
    for (int i = 0; i < n; ++i)
        list.append(pitReport(QString("p-%1").arg(i)));
    return list;
}

} // namespace

class TstOptionsDangerZone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deleteRowsNeedTheRight()
    {
        OptionsWorld world;
        world.seedMember({"view_settings"});
        DangerZone *zone = world.open().dangerZone();
        QVERIFY(!zone->deleteMatchRow()->isVisibleTo(zone));
        QVERIFY(!zone->deletePitRow()->isVisibleTo(zone));
        QVERIFY(zone->resetTile()->isVisibleTo(zone));
    }

    void deleteAllPitReports()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        world.restored();
        runTask(world.controller->savePitReportsBatch(world.controller->sessionWork(), pitReports(60)));
        world.open();

        // p-7 fails once with 500, p-13 always; p-20 is already gone (404 counts as deleted).
        QHash<QString, int> attempts;
        QList<qint64> arrivals;
        int listSizeAtFirstDelete = -1;
        QElapsedTimer clock;
        world.backend().setHandler("DELETE", "/api/reports/pit/*", [&](const RecordedRequest &request) {
            if (arrivals.isEmpty())
                listSizeAtFirstDelete = int(world.controller->pitReports().size());
            arrivals.append(clock.elapsed());
            const QString id = request.path.section('/', -1);
            const int attempt = ++attempts[id];
            const int status = (id == "p-7" && attempt == 1) || id == "p-13" ? 500 : id == "p-20" ? 404 : 200;
            return ScriptedReply::json(status, QByteArray("{}"));
        });
        QStringList progress;
        connect(&world.loadingTasks, &LoadingTaskController::changed, this, [&] {
            for (const LoadingTask &task : world.loadingTasks.tasks())
                if (task.label == "Deleting Pit Reports" && task.max > 0) {
                    const QString step = QString("%1/%2").arg(task.progress).arg(task.max);
                    if (progress.isEmpty() || progress.last() != step)
                        progress.append(step);
                }
        });

        world.click("deleteAllPitRow");
        QCOMPARE(world.confirmText("confirmTitle"), QStringLiteral("Delete All Pit Reports?"));
        QCOMPARE(world.confirmText("confirmMessage"),
                 QStringLiteral("This will permanently delete all pit reports from the server for your team. "
                                "This cannot be undone."));
        clock.start();
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return !world.windowSnack().isEmpty(); }, 5000));

        QCOMPARE(listSizeAtFirstDelete, 0);
        QCOMPARE(world.storedArray("pitReports"), QJsonArray());
        QCOMPARE(progress, QStringList({"25/60", "50/60", "60/60"}));
        // Waves of 25, each at least the wave time (150 ms here) after the one before.
        QVERIFY2(arrivals.at(25) >= 150, qPrintable(QString::number(arrivals.at(25))));
        QVERIFY2(arrivals.at(50) >= 300, qPrintable(QString::number(arrivals.at(50))));
        // The two 500s once more; only p-13 is left on the server.
        QCOMPARE(arrivals.size(), 62);
        QCOMPARE(attempts.value("p-20"), 1);
        QCOMPARE(world.windowSnack(), QStringLiteral("1 deletion will be sent when the server can be reached."));
        QVERIFY(world.loadingTasks.tasks().isEmpty());
    }

    // What a delete-all of three reports says of those the server did not delete: refused ones as
    // refused, unanswered ones as waiting; nothing when the member's session ended first. Those
    // that wait for the member to sign in again (the server ended the session, before the
    // delete-all or while it ran) are said to.
    void deleteAllSaysWhatIsLeft_data()
    {
        QTest::addColumn<QString>("server"); // per report p-0, p-1, p-2: a status, "-" for no answer
        QTest::addColumn<QString>("end");    // how the session ends, if it does: before, or meanwhile
        QTest::addColumn<QString>("told");
        QTest::newRow("out of reach") << "- - -" << ""
                                      << "3 deletions will be sent when the server can be reached.";
        QTest::newRow("one refused") << "200 403 200" << "" << "1 deletion was refused by the server.";
        QTest::newRow("refused and waiting")
            << "403 503 403" << ""
            << "2 deletions were refused by the server. 1 deletion will be sent when the server can be reached.";
        QTest::newRow("signed out meanwhile") << "- - -" << "sign-out" << "";
        QTest::newRow("session ended by the server before")
            << "200 200 200" << "server before" << "3 deletions will be sent when you sign in again.";
        QTest::newRow("session ended by the server meanwhile")
            << "401 401 401" << "server meanwhile" << "3 deletions will be sent when you sign in again.";
    }
    void deleteAllSaysWhatIsLeft()
    {
        QFETCH(QString, server);
        QFETCH(QString, end);
        QFETCH(QString, told);
        const bool signOut = end == QLatin1String("sign-out");
        OptionsWorld world;
        Timings t = Timings::current();
        t.requestTimeout = std::chrono::milliseconds(200);
        Timings::set(t);
        world.seedMember(kOptionsRights);
        world.restored();
        runTask(world.controller->savePitReportsBatch(world.controller->sessionWork(), pitReports(3)));
        world.open();
        const QStringList answers = server.split(' ');
        int arrived = 0;
        world.backend().setHandler("DELETE", "/api/reports/pit/*", [&](const RecordedRequest &request) {
            // The server forgets every session as the deletions arrive: the renewal is refused.
            if (++arrived == 1 && end == QLatin1String("server meanwhile"))
                world.auth.standIn.endAllSessions();
            const QString answer = answers.value(request.path.section('-', -1).toInt());
            return answer == "-" ? ScriptedReply::silent() : ScriptedReply::json(answer.toInt(), QByteArray("{}"));
        });

        if (end == QLatin1String("server before")) {
            world.auth.standIn.endAllSessions();
            QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
            QVERIFY(world.auth.auth.sessionEnded());
        }
        world.click("deleteAllPitRow");
        QVERIFY(world.answerConfirm(true));
        if (end != QLatin1String("server before")) // that one ends at once
            QTRY_COMPARE(world.loadingTasks.tasks().size(), 1);
        if (signOut) {
            QTRY_COMPARE(arrived, 3);
            runTask(world.controller->factoryReset());
            QTRY_VERIFY_WITH_TIMEOUT(world.loadingTasks.tasks().isEmpty(), 150); // not past the time-out
            QTest::qWait(300); // past the requests' time-out: nothing comes of them
        } else {
            QTRY_VERIFY(world.loadingTasks.tasks().isEmpty());
        }
        QTRY_COMPARE(world.windowSnack(), told);
        const qsizetype waiting = end.startsWith(QLatin1String("server")) ? 3 : server.count('-') + server.count("503");
        QCOMPARE(world.controller->pendingReportOps().size(), signOut ? 0 : waiting);
    }

    // With no match reports, the match row's delete-all sends nothing and leaves the pit reports.
    void deleteAllOfNothingCompletesAtOnce()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        world.restored();
        runTask(world.controller->savePitReportsBatch(world.controller->sessionWork(), pitReports(3)));
        world.open();
        QStringList labels;
        connect(&world.loadingTasks, &LoadingTaskController::changed, this, [&] {
            for (const LoadingTask &task : world.loadingTasks.tasks())
                labels.append(task.label);
        });
        world.click("deleteAllMatchRow");
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return !labels.isEmpty() && world.loadingTasks.tasks().isEmpty(); }, 2000));
        QCOMPARE(labels.first(), QStringLiteral("Deleting Match Reports"));
        QTest::qWait(50);
        for (const RecordedRequest &r : world.backend().requests())
            QVERIFY(r.method != "DELETE");
        QCOMPARE(world.controller->pitReports().size(), 3);
        QVERIFY(world.controller->pendingReportOps().isEmpty());
        QCOMPARE(world.windowSnack(), QString());
    }

    void guestFactoryResetStaysLocal()
    {
        OptionsWorld world;
        world.prefs.setString("username", "Ann");
        world.prefs.setBool("onboardingComplete", true);
        world.open();
        world.click("factoryResetTile");
        QCOMPARE(world.confirmText("confirmMessage"),
                 QStringLiteral("This will clear all local settings and data. This cannot be undone."));
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return world.controller->username().isEmpty(); }, 3000));
        QVERIFY(!world.controller->onboardingComplete());
        QCOMPARE(world.backend().countOf("DELETE", "/auth/account"), 0);
        QVERIFY(QTest::qWaitFor([&] { return world.loadingTasks.tasks().isEmpty(); }, 2000));
    }

    void failedAccountDeletionKeepsEverything()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.prefs.setString("username", "Ann");
        world.prefs.setInt("themeColorIndex", 7);
        world.restored();
        runTask(world.controller->savePitReportsBatch(world.controller->sessionWork(), pitReports(3)));
        world.backend().setReply("DELETE", "/auth/account", sim::Reply::detail(409, "Transfer ownership first"));
        world.open();
        world.click("factoryResetTile");
        QCOMPARE(world.confirmText("confirmMessage"),
                 QStringLiteral("This will permanently delete your account, team membership, and settings on the "
                                "server. This cannot be undone."));
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return !world.windowSnack().isEmpty(); }, 3000));
        QCOMPARE(world.windowSnack(), QStringLiteral("Transfer ownership first"));
        QCOMPARE(world.backend().countOf("DELETE", "/auth/account"), 1);
        QVERIFY(world.auth.auth.isLoggedIn());
        QCOMPARE(world.controller->username(), QStringLiteral("Ann"));
        QCOMPARE(world.controller->themeColorIndex(), 7);
        QVERIFY(world.controller->currentTeam());
        QCOMPARE(world.controller->pitReports().size(), 3);
        QCOMPARE(world.storedArray("pitReports").size(), 3);
        QVERIFY(world.loadingTasks.tasks().isEmpty());
    }

    // The server has ended the session (it lost every session): the deletion is refused with it,
    // or, with the offline credential, was never asked of the server once the session was seen
    // ended. Either way the member hears that the account was not deleted and how to delete it,
    // and nothing on the device is reset.
    void aDeletionRefusedForAnEndedSessionSaysTheAccountStays_data()
    {
        QTest::addColumn<bool>("credential");
        QTest::addColumn<bool>("endedBefore"); // the session was seen ended before the tap
        QTest::addColumn<int>("deletions");
        QTest::newRow("refused at the deletion") << false << false << 1;
        QTest::newRow("refused at the deletion, offline credential") << true << false << 1;
        QTest::newRow("seen ended before, offline credential") << true << true << 0;
    }
    void aDeletionRefusedForAnEndedSessionSaysTheAccountStays()
    {
        QFETCH(bool, credential);
        QFETCH(bool, endedBefore);
        QFETCH(int, deletions);
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.prefs.setString("username", "Ann");
        if (credential)
            world.auth.seedOfflineCredential(QStringLiteral("u1"));
        world.restored();
        world.auth.standIn.endAllSessions();
        if (endedBefore)
            QVERIFY(!runTask(world.auth.auth.renewFor(world.auth.auth.sessionWork())));
        world.open();
        world.click("factoryResetTile");
        QVERIFY(world.answerConfirm(true));
        QTRY_COMPARE(world.windowSnack(), DangerZone::notDeletedText());
        QCOMPARE(world.backend().countOf("DELETE", "/auth/account"), deletions);
        QVERIFY(world.auth.auth.sessionEnded());
        QCOMPARE(world.auth.auth.userId(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(world.controller->username(), QStringLiteral("Ann"));
        QVERIFY(world.controller->currentTeam());
        QVERIFY(world.loadingTasks.tasks().isEmpty());
    }

    void signedInFactoryResetDeletesTheAccount()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        world.prefs.setString("username", "Ann");
        world.open();
        world.click("factoryResetTile");
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return world.controller->username().isEmpty(); }, 3000));
        QCOMPARE(world.backend().countOf("DELETE", "/auth/account"), 1);
        QVERIFY(!world.auth.auth.isLoggedIn());
    }

    // The member confirms; while the deletion's answer is on its way the device signs in again
    // as another member. The answer does not reset the device under that member.
    void aDeletionAnsweredAfterASignInLeavesTheNewSession()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights);
        world.prefs.setString("username", "Ann");
        world.backend().holdAnswers([](const sim::Request &request) { return request.path == "/auth/account"; });
        world.open();
        world.click("factoryResetTile");
        QVERIFY(world.answerConfirm(true));
        QTRY_COMPARE(world.backend().heldAnswers(), 1);
        runTask(world.auth.auth.logout());
        world.auth.standIn.addAccount("bo", "secret-pass", "bo@example.org", "u2");
        QCOMPARE(runTask(world.auth.auth.login("bo", "secret-pass")).type, AuthResultType::success);
        world.backend().releaseAnswers();
        QVERIFY(QTest::qWaitFor([&] { return world.loadingTasks.tasks().isEmpty(); }, 3000));

        QVERIFY(world.auth.auth.isLoggedIn());
        QCOMPARE(world.auth.auth.userId(), std::optional<QString>(QStringLiteral("u2")));
    }

    void holdToUnlock()
    {
        OptionsWorld world;
        HoldToUnlockTile *tile = world.open().dangerZone()->resetTile();
        const QPoint at(30, tile->height() / 2);

        // Let go early: nothing.
        QTest::mousePress(tile, Qt::LeftButton, {}, at);
        QVERIFY(QTest::qWaitFor([&] { return tile->isHolding(); }, 1000));
        QTest::qWait(60);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
        QVERIFY(!tile->isHolding());
        QTest::qWait(250);
        QVERIFY(!world.controller->devToolsEnabled());
        QCOMPARE(world.windowSnack(), QString());
        QVERIFY(!world.find<ConfirmSheet>("confirmSheet"));

        // Held until the bar is full: unlocked once, whatever the hold after it.
        int unlocks = 0;
        connect(world.controller.get(), &AppController::changed, this, [&] { unlocks += world.controller->devToolsEnabled() ? 1 : 0; });
        QTest::mousePress(tile, Qt::LeftButton, {}, at);
        QVERIFY(QTest::qWaitFor([&] { return world.controller->devToolsEnabled(); }, 2000));
        QVERIFY(!tile->isHolding());
        QTest::qWait(300);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
        QCOMPARE(unlocks, 1);
        QCOMPARE(world.prefs.getBool("devToolsEnabled"), std::optional<bool>(true));
        QCOMPARE(world.windowSnack(), QStringLiteral("Developer tools unlocked"));
        QVERIFY(!world.find<ConfirmSheet>("confirmSheet"));

        // A plain click opens the reset confirmation.
        QTest::mouseClick(tile, Qt::LeftButton, {}, at);
        QVERIFY(QTest::qWaitFor([&] { return world.find<ConfirmSheet>("confirmSheet") != nullptr; }, 1000));
        QCOMPARE(world.confirmText("confirmTitle"), QStringLiteral("Factory Reset"));
        QVERIFY(world.answerConfirm(false));
    }

    // The same by the keyboard: Tab reaches the tile and rings it; Space or Enter held until the
    // bar is full unlocks, through the key's own repeats (each a release and a press again, marked
    // as repeats or not, as the system may send them); let go while the bar fills, nothing
    // happens; a short press is the click.
    void holdToUnlockByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("heldMs"); // -1: until unlocked
        QTest::addColumn<bool>("marked"); // the repeats marked as such
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Space held") << int(Qt::Key_Space) << -1 << true << "unlocked";
        QTest::newRow("Enter held") << int(Qt::Key_Return) << -1 << true << "unlocked";
        QTest::newRow("held, repeats not marked") << int(Qt::Key_Space) << -1 << false << "unlocked";
        QTest::newRow("let go while the bar fills") << int(Qt::Key_Space) << 0 << true << "nothing";
        QTest::newRow("let go, repeats not marked") << int(Qt::Key_Space) << 0 << false << "nothing";
        QTest::newRow("short press") << int(Qt::Key_Return) << -2 << true << "Factory Reset";
    }
    void holdToUnlockByKey()
    {
        QFETCH(int, key);
        QFETCH(int, heldMs);
        QFETCH(bool, marked);
        QFETCH(QString, outcome);
        installKeyboardFocus(*qApp);
        OptionsWorld world;
        HoldToUnlockTile *tile = world.open().dangerZone()->resetTile();
        world.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
        QWidget *before = tile->previousInFocusChain();
        while (!takesTabFocus(before) || !before->isVisible())
            before = before->previousInFocusChain();
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tile);
        QCOMPARE(focusRingTarget(), tile);

        const auto k = Qt::Key(key);
        const auto repeat = [tile, k, marked] {
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(), marked);
            QApplication::sendEvent(tile, &release);
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), marked);
            QApplication::sendEvent(tile, &press);
        };
        // Repeats closer together than the long press (none may start the press again), as slow
        // as a slow repeat rate, further apart than a release waits for its press.
        const auto holdUntil = [&repeat](const std::function<bool()> &done) {
            QElapsedTimer held;
            held.start();
            while (!done() && held.elapsed() < 2000) {
                repeat();
                QTest::qWait(55);
            }
            return done();
        };
        QTest::keyPress(tile, k);
        if (heldMs == -1) {
            QVERIFY(holdUntil([&world] { return world.controller->devToolsEnabled(); }));
        } else if (heldMs == 0) {
            QVERIFY(holdUntil([tile] { return tile->isHolding(); }));
            repeat();
            QVERIFY(tile->isHolding());
        }
        QTest::keyRelease(tile, k);
        // A release counts once no press follows it at once.
        QTRY_VERIFY_WITH_TIMEOUT(!tile->isHolding(), 150);
        QTest::qWait(300);
        QStringList seen;
        if (world.controller->devToolsEnabled() && world.windowSnack() == QLatin1String("Developer tools unlocked"))
            seen.append(QStringLiteral("unlocked"));
        if (world.find<ConfirmSheet>("confirmSheet"))
            seen.append(world.confirmText("confirmTitle"));
        QCOMPARE(seen.isEmpty() ? QStringLiteral("nothing") : seen.join(QStringLiteral(", ")), outcome);
    }

    void signOutWithTheServerDown()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.prefs.setString("username", "Ann");
        world.prefs.setBool("onboardingComplete", true);
        world.backend().setReply("POST", "/auth/logout", sim::Reply::silent());
        SettingsPage &page = world.open();
        page.accountCard();
        world.find<QPushButton>("accountAction")->click();
        QCOMPARE(world.confirmText("confirmTitle"), QStringLiteral("Sign Out"));
        QVERIFY(world.answerConfirm(true));
        QVERIFY(QTest::qWaitFor([&] { return !world.auth.auth.isLoggedIn() && !world.controller->onboardingComplete(); },
                                5000));
        QVERIFY(!world.controller->currentTeam());
        QCOMPARE(world.backend().countOf("DELETE", "/auth/account"), 0);
        QVERIFY(QTest::qWaitFor([&] { return world.loadingTasks.tasks().isEmpty(); }, 2000));
    }

    // Reports the server has not got are named before the member agrees to erase them, and the
    // count stays true while the question is open (the report goes meanwhile).
    void signOutNamesUnsentReports()
    {
        OptionsWorld world;
        world.seedMember(kOptionsRights, sampleTeam());
        world.prefs.setString("username", "Ann");
        world.prefs.setBool("onboardingComplete", true);
        world.backend().setReply("POST", "/api/reports/pit", sim::Reply::detail(503, "Busy"));
        SettingsPage &page = world.open();
        runTask(world.controller->addPitReport(world.controller->sessionWork(), pitReport("p-1")));
        QTRY_VERIFY(!world.controller->isFlushingOutbox());
        QCOMPARE(world.controller->unsentReportCount(), 1);
        page.accountCard();
        world.find<QPushButton>("accountAction")->click();
        QVERIFY(QTest::qWaitFor([&] { return world.find<ConfirmSheet>("confirmSheet") != nullptr; }, 5000));
        QVERIFY(world.confirmText("confirmMessage")
                    .endsWith(QStringLiteral("1 report has not reached the server yet and will be erased.")));
        world.backend().setReply("POST", "/api/reports/pit", sim::Reply::json(201, QByteArray("{}")));
        world.controller->retryOutboxNow();
        QTRY_VERIFY(world.confirmText("confirmMessage").endsWith(QStringLiteral("on the server stay.")));
        QVERIFY(world.answerConfirm(false));
        QVERIFY(world.auth.auth.isLoggedIn());
        QCOMPARE(world.controller->pitReports().size(), 1);
        QCOMPARE(world.controller->unsentReportCount(), 0);
    }
};

QTEST_MAIN(TstOptionsDangerZone)
#include "tst_options_danger_zone.moc"
