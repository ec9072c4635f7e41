// What a session's work changes on this device goes through calls that take its session: once
// that session has ended (a sign-out and another member's sign-in, or the server ending it while
// the account stays named), a change asked under it lands nowhere, so work that waited across the
// end and forgot to look cannot touch what the device holds next. Through the real services over
// the keychain stand-in and the stand-in backend.
#include "sessions_world.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Everything of an account's a local change could touch, as the controller shows it.
struct Held {
    QList<ScoutingReport> match;
    QList<PitScoutingReport> pit;
    QList<SavedPrediction> predictions;
    QList<DriveReminder> reminders;
    QList<MatchCorrection> corrections;
    QList<PendingReportOp> outbox;
    bool onboarded = false;
    std::optional<QString> joinCode;
    std::optional<QString> event;

    static Held of(const AppController &c)
    {
        return {c.scoutingReports(),    c.pitReports(),       c.savedPredictions(),
                c.driveReminders(),     c.corrections(),      c.pendingReportOps(),
                c.onboardingComplete(), c.incomingJoinCode(), c.selectedEventCode()};
    }
    bool operator==(const Held &other) const
    {
        const auto ids = [](const auto &list) {
            QStringList out;
            for (const auto &item : list)
                out.append(item.id);
            return out;
        };
        QStringList ops, otherOps;
        for (const PendingReportOp &op : outbox)
            ops.append(op.id);
        for (const PendingReportOp &op : other.outbox)
            otherOps.append(op.id);
        return ids(match) == ids(other.match) && ids(pit) == ids(other.pit)
            && ids(predictions) == ids(other.predictions) && ids(reminders) == ids(other.reminders)
            && corrections.size() == other.corrections.size() && ops == otherOps && onboarded == other.onboarded
            && joinCode == other.joinCode && event == other.event
            && (match.isEmpty() || match.first().notes == other.match.first().notes);
    }
};

using Change = std::function<void(AppController &, const SessionWork &)>;

} // namespace

class TstAppControllerSessionLocal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aChangeUnderAnEndedSessionLandsNowhere_data()
    {
        QTest::addColumn<bool>("signOut"); // else the server ends the session, Ann stays named
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("landsNow"); // the change shows when made under the session held now
        const QList<QPair<const char *, Change>> changes{
            {"add a report",
             [](AppController &c, const SessionWork &s) { runTask(c.addScoutingReport(s, matchReport("x"))); }},
            {"add a pit report",
             [](AppController &c, const SessionWork &s) { runTask(c.addPitReport(s, pitReport("y"))); }},
            {"edit a report",
             [](AppController &c, const SessionWork &s) {
                 ScoutingReport edited = c.scoutingReports().first();
                 edited.notes = QStringLiteral("edited");
                 runTask(c.updateScoutingReport(s, edited));
             }},
            {"delete a report", [](AppController &c, const SessionWork &s) { runTask(c.deleteReport(s, "r1")); }},
            {"generated reports",
             [](AppController &c, const SessionWork &s) {
                 runTask(c.saveScoutingReportsBatch(s, {matchReport("g")}));
             }},
            {"clear the reports",
             [](AppController &c, const SessionWork &s) { runTask(c.clearLocalScoutingReports(s)); }},
            {"save a prediction",
             [](AppController &c, const SessionWork &s) { runTask(c.saveLocalPrediction(s, SavedPrediction{})); }},
            {"add a reminder",
             [](AppController &c, const SessionWork &s) {
                 runTask(c.addDriveReminder(s, DriveReminder{"d", "x", "all", {}}));
             }},
            {"mark a correction",
             [](AppController &c, const SessionWork &s) {
                 c.setCorrections(s, {MatchCorrection{"qm1", "1"}});
             }},
            {"delete all reports", [](AppController &c, const SessionWork &s) { runTask(c.deleteAllMatchReports(s)); }},
            {"select an event", [](AppController &c, const SessionWork &s) { runTask(c.selectEvent(s, "OTHER")); }},
            {"finish onboarding", [](AppController &c, const SessionWork &s) { c.completeOnboarding(s); }},
            {"use the join code", [](AppController &c, const SessionWork &s) { c.clearIncomingJoinCode(s); }},
        };
        for (const auto &[name, change] : changes) {
            // Ann's onboarding is over already while she stays named.
            const bool onboarding = QByteArray(name) == "finish onboarding";
            QTest::addRow("%s, signed out and Bo in", name) << true << change << true;
            QTest::addRow("%s, ended by the server", name) << false << change << !onboarding;
        }
    }
    void aChangeUnderAnEndedSessionLandsNowhere()
    {
        QFETCH(bool, signOut);
        QFETCH(Change, change);
        QFETCH(bool, landsNow);
        Computer computer;
        MemoryPreferencesStore prefs;
        std::unique_ptr<Run> run = signedIn(computer, prefs, kAnn);
        QVERIFY(run);
        const SessionWork asked = run->controller.sessionWork();
        if (signOut) {
            run->signOut();
            QCOMPARE(run->signIn(kBo).type, AuthResultType::success);
        } else {
            computer.server.standIn.endAllSessions();
            QVERIFY(!runTask(run->auth.renewFor(asked)));
            QVERIFY(run->auth.sessionEnded());
        }
        QVERIFY(!asked.current());
        // What the device holds now, made under the session held now.
        AppController &c = run->controller;
        const SessionWork now = c.sessionWork();
        runTask(c.addScoutingReport(now, matchReport("r1")));
        c.handleIncomingJoinCode(QStringLiteral("ABC123"));
        const Held before = Held::of(c);

        change(c, asked);
        QCoreApplication::processEvents();
        QVERIFY(Held::of(c) == before);
        // The same change under the session held now lands.
        change(c, now);
        QCOMPARE(!(Held::of(c) == before), landsNow);
    }
};

QTEST_MAIN(TstAppControllerSessionLocal)
#include "tst_app_controller_session_local.moc"
